/*
 * Checks how calculateLines turns the rows of a product into the materials, price and sum of an
 * order line, using a real database. A test describes a product with product(), puts it into an
 * order with order() and line(), runs calc(), and reads the stored result back through mats() and
 * priceSum(). Anything that steers the calculation, such as variable values, substitutions or a
 * parameter, has to be in the tables before calc() runs. The last tests stop a run halfway, by
 * cancelling or by a database error, and check that each line is either finished or untouched.
 */
#include "core/production/ProdCalc.h"

#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "datakit/Builders.h"
#include "tests/fixtures/DbTest.h"
#include "tests/fixtures/MessageHook.h"

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::production;

namespace {

// One small product: materials A (100), B (50, never discounted) and C (10)
// at one price type, a simple variable "a", and an order to put lines in.
class ProdCalc : public test::DbTest {
protected:
    // The members below are initialised in declaration order and use one another: material() needs
    // b, type and day, and varA needs group. Moving one above what it uses would read an
    // uninitialised member.
    test::Builder b;
    QDateTime day{QDate(2026, 3, 2), QTime(10, 0)};
    int type = b.priceType(QStringLiteral("Закупочная"));
    int a = material("A", 101, 100);
    int bb = material("B", 102, 50, {{"no_skidka", 1}});
    int cc = material("C", 103, 10);
    int group = b.insert(QStringLiteral("tPRMGroupA"), {{"name", QStringLiteral("Размеры")}});
    int varA = b.insert(QStringLiteral("tPRMperemA"), {{"id_group", group}, {"name", "Длина"}, {"bukva", "a"}});
    int sklad = b.warehouse(QStringLiteral("Склад"));

    // The price is dated ten days before the orders, so it is already in force on their day. The
    // codes 101 to 103 are what the test of the cost codes selects by.
    int material(const char* name, int kod, double cena, const test::ColumnValues& extra = {}) {
        test::ColumnValues f = extra;
        f.emplace_back("kod", kod);
        const int id = b.goods(QString::fromUtf8(name), f);
        b.price(id, type, day.addDays(-10), cena);
        return id;
    }

    // A product with its rows: {goods, quantity text, letter, tochnost}.
    struct Row {
        int goods;
        // Text, because a quantity may be a formula over variables and the letters of other rows,
        // with a decimal comma allowed.
        QString kolvo;
        QString bukva = {};
        QVariant tochnost = {};
    };
    int product(const std::vector<Row>& rows, const test::ColumnValues& extra = {}) {
        test::ColumnValues f = extra;
        f.emplace_back("vid_nom", 2);
        // Ties the product to the group that holds the variable "a", so its formulas can use that
        // letter.
        f.emplace_back("groupIDpA", group);
        const int p = b.goods(QStringLiteral("Изделие"), f);
        int n = 0;
        for (const Row& r : rows) {
            test::ColumnValues row{{"id_product_bas", p}, {"numPP", ++n}, {"id_tovar", r.goods}, {"kolvoSTR", r.kolvo}};
            if (!r.bukva.isEmpty())
                row.emplace_back("bukva", r.bukva);
            // An unset tochnost is left out of the insert, so the column keeps the table's own
            // default instead of a rounding chosen here.
            if (r.tochnost.isValid())
                row.emplace_back("tochnost", r.tochnost);
            b.insert(QStringLiteral("tPRMProdTab"), row);
        }
        return p;
    }
    int order(double skidka = 0) {
        test::ColumnValues extra;
        if (skidka != 0)
            extra.emplace_back("skidka", skidka);
        return b.productionOrder(day, sklad, sklad, extra);
    }
    // mode goes into fl_auto and cena is the price the line starts with. The sum is stored to
    // match, so a line whose price is kept can be checked for both values.
    int line(int orderId, int productId, double kolvo = 1, int mode = 0, double cena = 0) {
        return b.orderItem(orderId, productId, QStringLiteral("Изделие"), kolvo,
                           {{"id_type_cena", type}, {"fl_auto", mode}, {"cena", cena}, {"summa", cena * kolvo}});
    }
    CalcOutcome calc(const QList<int>& ids, const CalcProgress& p = {}) {
        return calculateLines(ids, db::current(), p);
    }

    // "goods:quantity:kind" of the line's materials, by goods.
    QStringList mats(int lineId) {
        // Sorting by goods and then by type_calc makes the list comparable as a whole. The
        // quantity is formatted with six significant digits, which hides tiny floating-point
        // differences.
        db::Query q(QStringLiteral("SELECT id_tovar, kolvo, type_calc FROM tPRMDocSakMat WHERE id_product=%1 "
                                   "ORDER BY id_tovar, type_calc")
                        .arg(lineId));
        q.exec();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1:%2:%3")
                       .arg(name(q.value(0).toInt()))
                       .arg(q.value(1).toDouble())
                       .arg(q.value(2).toInt());
        return out;
    }
    QString name(int goods) { return goods == a ? "A" : goods == bb ? "B" : goods == cc ? "C" : "?"; }
    std::pair<double, double> priceSum(int lineId) {
        db::Query q(QStringLiteral("SELECT cena, summa FROM tPRMDocSakTab WHERE ID=%1").arg(lineId));
        q.exec();
        q.next();
        return {q.value(0).toDouble(), q.value(1).toDouble()};
    }
};

TEST_F(ProdCalc, MaterialsPricedAtTheLinesTypeGiveThePriceAndTheQuantityTheSum) {
    const int p = product({{a, "2"}, {bb, "1"}});
    const int l = line(order(), p, 3);
    const CalcOutcome o = calc({l});
    EXPECT_TRUE(o.ok());
    EXPECT_EQ(o.calculated, 1);
    // Materials are kept per unit of the product, 2 and 1 rather than 6 and 3. The price is 2*100
    // + 1*50 = 250, and only the sum takes in the quantity: 250*3 = 750.
    EXPECT_EQ(mats(l), (QStringList{"A:2:0", "B:1:0"}));
    EXPECT_DOUBLE_EQ(priceSum(l).first, 250);
    EXPECT_DOUBLE_EQ(priceSum(l).second, 750);
}

TEST_F(ProdCalc, VariablesLettersAndRoundingOfQuantities) {
    // x = a*2 (a = 3), a zero row still names its letter, C = x + z + 0,236
    // rounded to hundredths.
    const int p = product({{a, "a*2", "x"}, {bb, "0", "z"}, {cc, "x+z+0,236", "", -2}});
    const int l = line(order(), p);
    b.insert(QStringLiteral("tZnPerAADoc"), {{"id_produkt", l}, {"id_perem", varA}, {"znach", 3.0}});
    calc({l});
    // x = 3*2 = 6 and z = 0, so C is 6.236, stored as 6.24. B comes to zero and gets no material
    // row.
    EXPECT_EQ(mats(l), (QStringList{"A:6:0", "C:6.24:0"}));
    // Without a value the variable reads 0: no A at all, and C only the rest.
    db::exec(QStringLiteral("DELETE FROM tZnPerAADoc"));
    // Calculating the same line again replaces its computed materials, otherwise the A of the
    // first run would still be listed.
    calc({l});
    EXPECT_EQ(mats(l), (QStringList{"C:0.24:0"}));
}

// With mode 0 both materials and price are computed, with 1 the materials are rebuilt but the
// price of 7 stays, and with 2 the materials and the price both stay. The sums are for two units.
TEST_F(ProdCalc, ModesOfALine) {
    const int p = product({{a, "1"}});
    const int o = order();
    const int automatic = line(o, p, 2);
    const int byHand = line(o, p, 2, 1, 7);
    const int composed = line(o, p, 2, 2, 9);
    b.orderMaterial(o, byHand, cc, 5); // an old computed material: rebuilt
    b.orderMaterial(o, composed, cc, 5);
    calc({automatic, byHand, composed});
    EXPECT_EQ(priceSum(automatic), std::make_pair(100.0, 200.0));
    EXPECT_EQ(mats(byHand), (QStringList{"A:1:0"}));
    EXPECT_EQ(priceSum(byHand), std::make_pair(7.0, 14.0));
    EXPECT_EQ(mats(composed), (QStringList{"C:5:0"}));
    EXPECT_EQ(priceSum(composed), std::make_pair(9.0, 18.0));
}

TEST_F(ProdCalc, SubstitutionsSpareMaterialsAddedByHand) {
    const int p = product({{a, "1"}, {bb, "2"}});
    const int o = order();
    const int l = line(o, p);
    // type_calc 2 marks a material added by hand. It must survive both the rebuild and the
    // substitution of the same goods below.
    b.insert(QStringLiteral("tPRMDocSakMat"),
             {{"id_doc", o}, {"id_product", l}, {"id_tovar", bb}, {"kolvo", 4.0}, {"type_calc", 2}});
    b.insert(QStringLiteral("tPRMDocSakTZ"), {{"id_doc", o}, {"id_product", l}, {"id_mat_old", a}, {"id_mat_new", cc}});
    // A new material of 0 removes the old one: the computed 2 of B disappears, while the 4 added
    // by hand remain.
    b.insert(QStringLiteral("tPRMDocSakTZ"), {{"id_doc", o}, {"id_product", l}, {"id_mat_old", bb}, {"id_mat_new", 0}});
    calc({l});
    EXPECT_EQ(mats(l), (QStringList{"B:4:2", "C:1:0"}));
    // Priced after the substitution, the hand-added material too: 4*50 + 10.
    EXPECT_DOUBLE_EQ(priceSum(l).first, 210);
}

TEST_F(ProdCalc, DiscountSparesGoodsMarkedNoDiscount) {
    const int p = product({{a, "1"}, {bb, "1"}});
    const int l = line(order(10), p);
    calc({l});
    // A loses 10 %, 100 to 90, and B stays at 50.
    EXPECT_DOUBLE_EQ(priceSum(l).first, 140);
}

TEST_F(ProdCalc, PriceFormulasAndRounding) {
    struct Case {
        const char* formula;
        // The power of ten to round to: -2 is hundredths, 0 units, 1 tens.
        int roundCena;
        const char* extraConditions;
        double price;
    };
    const Case cases[] = {
        {"", -2, "", 100},         // empty: the materials
        {"0", -2, "", 100},        // "0": the materials too
        {"0,0", -2, "", 0},        // a number: zero
        {"10,256", -2, "", 10.26}, // hundredths
        {"10,256", 0, "", 10},     // units
        {"15", 1, "", 20},         // tens, the half to the even neighbour
        {"25", 1, "", 20},         //
        {"x*3+1", -2, "", 4},      // a row's letter
        {"x*3", -2, "w+0,5", 3.5}, // the extra conditions see the price as w
        {"abc+", -2, "", 0},       // no number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const int p = product({{a, "1", "x"}}, {{"fCena", QString::fromUtf8(c.formula)},
                                                {"roundCena", c.roundCena},
                                                {"CenaDopUSL", QString::fromUtf8(c.extraConditions)}});
        const int l = line(order(), p, 2);
        calc({l});
        EXPECT_DOUBLE_EQ(priceSum(l).first, c.price);
        // The line has two units, so the sum is twice the price after rounding and extra
        // conditions.
        EXPECT_DOUBLE_EQ(priceSum(l).second, c.price * 2);
    }
}

TEST_F(ProdCalc, FormulaPriceTakesTheDiscountAndTheCostOfTheCodesOfParameter64) {
    // Codes trimmed, what is no whole number ignored (and never pasted into
    // the statement).
    SetParApl(par::MaterialCostCodes, QStringLiteral(" 102 , x'); DROP TABLE tTovar; --, 103"));
    // A has code 101, which is not in the parameter, so its cost is not added to the formula
    // price.
    const int p = product({{a, "1"}, {bb, "2"}, {cc, "3"}}, {{"fCena", QStringLiteral("200")}});
    const int l = line(order(10), p);
    calc({l});
    // 200 - 10 % + B 2*50 (no discount) + C 3*10 - 10 %.
    EXPECT_DOUBLE_EQ(priceSum(l).first, 180 + 100 + 27);
    // Prices the materials the run above stored for the line. With discount 0 the single A gives
    // 100, and a list with no usable code gives 0.
    EXPECT_DOUBLE_EQ(CalcMaterialsPrice(l, type, QStringLiteral("101"), day, 0), 100);
    EXPECT_DOUBLE_EQ(CalcMaterialsPrice(l, type, QStringLiteral(" , "), day, 0), 0);
}

TEST_F(ProdCalc, ProductWithoutRowsKeepsItsPrice) {
    const int p = product({});
    const int l = line(order(), p, 4, 0, 12.5);
    calc({l});
    // With no rows and no formula there is nothing to compute from, so 12.5 stays and the sum is
    // 12.5*4 = 50.
    EXPECT_EQ(priceSum(l), std::make_pair(12.5, 50.0));
    // An id with no line behind it is counted as missing and does not make the run fail.
    const CalcOutcome o = calc({l, 999999});
    EXPECT_EQ(o.missing, 1);
    EXPECT_TRUE(o.ok());
}

TEST_F(ProdCalc, CancelInTheMiddleLeavesEveryLineWhole) {
    std::vector<Row> rows;
    // Goods alternate, four rows of C and three of A. Rows with the same goods are not merged,
    // which is why the first line ends with 7 materials.
    for (int i = 0; i < 7; ++i)
        rows.push_back({i % 2 ? a : cc, "1"});
    const int p = product(rows);
    const int o = order();
    const int first = line(o, p), second = line(o, p), third = line(o, p);
    for (int l : {first, second, third})
        b.orderMaterial(o, l, bb, 9); // what each line had before
    // Stop at the second line's first report inside its material rows (the
    // first line reports "0 из 7" twice: its rows and their cost).
    int reports = 0;
    int stopAt = 0;
    CalcProgress progress;
    progress.report = [&](int, const QString& status, const QString&) {
        ++reports;
        // The counter moves only on a matching status. Two matches belong to the first line, so
        // the third is the second line's first, and returning false there cancels the run.
        if (status == QStringLiteral("0 из 7") && ++stopAt == 3)
            return false;
        return true;
    };
    const CalcOutcome out = calc({first, second, third}, progress);
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.calculated, 1);
    EXPECT_EQ(mats(first).size(), 7);
    // The second line was already being worked on, yet it shows its old material again, so its
    // partial changes must be undone as a whole.
    EXPECT_EQ(mats(second), (QStringList{"B:9:0"}));
    EXPECT_EQ(mats(third), (QStringList{"B:9:0"}));
    EXPECT_EQ(priceSum(second).first, 0);
}

TEST_F(ProdCalc, DatabaseErrorEndsTheRunLeavingTheLineAsItWas) {
    const int p = product({{a, "1"}, {cc, "2"}});
    const int broken = product({{a, "1"}, {bb, "1"}});
    const int o = order();
    const int good = line(o, p), bad = line(o, broken), after = line(o, p);
    b.orderMaterial(o, bad, cc, 9);
    // Only inserts of B into the materials are refused, so the line "good" passes and "bad" fails
    // partway through its own rows.
    test::refuseWrites("fail_b", "tPRMDocSakMat", "INSERT", QStringLiteral("сбой записи"),
                       QStringLiteral("NEW.id_tovar=%1").arg(bb));
    const CalcOutcome out = calc({good, bad, after});
    EXPECT_FALSE(out.dbError.isEmpty());
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(mats(good), (QStringList{"A:1:0", "C:2:0"}));
    EXPECT_EQ(mats(bad), (QStringList{"C:9:0"}));
    // The run ends at the failing line, so the one after it is never calculated, while the line
    // finished before it keeps its result.
    EXPECT_TRUE(mats(after).isEmpty());

    // Under the progress window's job the error is shown, never taken for a
    // normal end.
    test::MessageHook hook;
    // The refusal of B is still in force, so the same line fails again. The hook has to exist
    // before this call to catch the message.
    const CalcOutcome shown = runProductionCalc({bad});
    EXPECT_FALSE(shown.dbError.isEmpty());
    EXPECT_TRUE(hook.contains(QStringLiteral("сбой записи")));
}

} // namespace
