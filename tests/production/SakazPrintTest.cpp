// The printed forms of a production order, read as rendered text.
#include "production/SakazPrint.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "datakit/Builders.h"
#include "tests/fixtures/ReportHook.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

using namespace lv;
using namespace lv::production;

namespace {

// A wardrobe of two (variables a=200, b=300, colour "Дуб") and four shelves,
// of boards (unit "шт") and hinges that have no unit; a 10 % discount.
class SakazPrintTest : public ::testing::Test {
protected:
    // Declared before the builder, so it is constructed first and destroyed after it.
    test::TestProgramFolder folder;
    test::Builder b;
    int order = 0, wardrobe = 0, shelf = 0, colour = 0, hinge = 0, board = 0;
    // A fixed date, because the forms print it and the material prices are chosen by it.
    const QDateTime date{QDate(2024, 3, 5), QTime(10, 0)};

    void SetUp() override {
        test::installReportProject(QStringLiteral("SakazRep.html"));
        const int sht = b.unit(QStringLiteral("шт"));
        board = b.goods(QStringLiteral("Доска"), {{"id_bas_ei", sht}});
        hinge = b.goods(QStringLiteral("Петля"), {{"id_bas_ei", 0}});
        const int type = b.priceType(QStringLiteral("Оптовая"));
        b.price(board, type, date.addDays(-1), 100);
        b.price(hinge, type, date.addDays(-1), 10);
        b.price(hinge, type, date.addDays(1), 99); // after the order: not its price

        const int groupA = b.insert(QStringLiteral("tPRMGroupA"), {{"name", "Размеры"}});
        const int a =
            b.insert(QStringLiteral("tPRMperemA"), {{"id_group", groupA}, {"name", "Ширина"}, {"bukva", "a"}});
        const int bb =
            b.insert(QStringLiteral("tPRMperemA"), {{"id_group", groupA}, {"name", "Высота"}, {"bukva", "b"}});
        const int groupB = b.insert(QStringLiteral("tPRMGroupB"), {{"name", "Отделка"}});
        colour = b.insert(QStringLiteral("tPRMNameBB"), {{"id_group", groupB}, {"name", "Цвет"}});
        const int oak =
            b.insert(QStringLiteral("tPRMVarSelect"), {{"id_group", groupB}, {"id_Name", colour}, {"name", "Дуб"}});
        // The wardrobe has both a group of variables and a group of choices; the shelf below has
        // neither, which gives form 2 a line whose calculated columns have no values to read.
        const int product =
            b.goods(QStringLiteral("Шкаф"), {{"vid_nom", 2}, {"groupIDpA", groupA}, {"groupIDpB", groupB}});
        const int shelfProduct = b.goods(QStringLiteral("Полка"), {{"vid_nom", 2}});

        const int buyer = b.counterparty(QStringLiteral("Иванов"));
        db::exec(QStringLiteral("UPDATE tKontra SET fulName=:n, adres=:a, phone=:p WHERE ID=%1").arg(buyer),
                 {{":n", QStringLiteral("Иванов Иван Иванович")},
                  {":a", QStringLiteral("ул. Ленина, 1")},
                  {":p", QStringLiteral("555-12-34")}});
        // The total is written as given and not computed: 2 x 1000 for the wardrobes and 4 x 150
        // for the shelves make the 2600.
        order = b.productionOrder(date, 0, 0,
                                  {{"skidka", 10.0},
                                   {"id_ka", buyer},
                                   {"summadoc", 2600.0},
                                   {"pometka", "Срочно"},
                                   {"koment", "Доставить к обеду"},
                                   {"predoplata", 500.0}});
        wardrobe = b.orderItem(
            order, product, QStringLiteral("Шкаф угловой"), 2,
            {{"cena", 1000.0}, {"summa", 2000.0}, {"id_type_cena", type}, {"str_dop_info", "200 x 300 | Дуб"}});
        // Quantities are for one piece of the line: two wardrobes need 2 x 0,5 boards and 2 x 4
        // hinges.
        b.orderMaterial(order, wardrobe, board, 0.5);
        b.orderMaterial(order, wardrobe, hinge, 4);
        // The values hang on the order line, not on the product, so id_produkt takes the id
        // returned by orderItem().
        b.insert(QStringLiteral("tZnPerAADoc"), {{"id_produkt", wardrobe}, {"id_perem", a}, {"znach", 200.0}});
        b.insert(QStringLiteral("tZnPerAADoc"), {{"id_produkt", wardrobe}, {"id_perem", bb}, {"znach", 300.0}});
        b.insert(QStringLiteral("tZnPerBBDoc"),
                 {{"id_produkt", wardrobe}, {"id_NameBB", colour}, {"id_VarSelect", oak}});
        shelf = b.orderItem(order, shelfProduct, QStringLiteral("Полка"), 4,
                            {{"cena", 150.0}, {"summa", 600.0}, {"id_type_cena", type}});
        b.orderMaterial(order, shelf, board, 0.5);

        SetParApl(par::OrgName, QStringLiteral("ООО Мебельщик"));
        SetParApl(par::F2Col1Caption, QStringLiteral("Площадь"));
        // Form 2's first calculated column has a caption, an expression and a rounding; the
        // expression reads the line's variables by their letters.
        SetParApl(par::F2Col1Expr, QStringLiteral("a*b/1000"));
        SetParApl(par::F2Col1Round, QStringLiteral("0"));
        SetParApl(par::F2Col2Expr, QStringLiteral("5"));
        SetParApl(par::F2ChoiceCaption, QStringLiteral("Цвет"));
        SetParApl(par::F2ChoiceParam, QString::number(colour));
        SetParApl(par::F2ExtraSumCaption, QStringLiteral("Фурнитура"));
        // The goods whose cost makes up the Фурнитура column, as a list of codes divided by
        // commas. The x matches no goods here and adds nothing to the sum.
        SetParApl(par::MaterialCostCodes,
                  db::scalar(QStringLiteral("SELECT kod FROM tTovar WHERE ID=%1").arg(hinge)).toString() +
                      QStringLiteral(", x"));
    }

    static QString text(const ui::ReportProject& rep) { return rep.render()->plainText(); }
    // The reference points into the report's own data, so the report has to outlive it; where a
    // temporary is passed, the row must be copied in the same statement.
    static const ui::ReportData::Connection& rowsOf(const ui::ReportProject& rep, const char* c) {
        return *rep.data().connection(QString::fromLatin1(c));
    }
};

TEST_F(SakazPrintTest, MaterialFormsListEveryMaterialForTheLinesQuantity) {
    const SakazPrintHeader h = SakazPrintHeader::stored(order);
    // Both forms list the same three rows; the one with prices adds the price column and the
    // totals checked under priced.
    for (const bool priced : {false, true}) {
        SCOPED_TRACE(priced ? "with prices" : "materials");
        const ui::ReportProject rep = priced ? sakazMaterialsPriceForm(h) : sakazMaterialsForm(h);
        EXPECT_EQ(rep.reportName(), priced ? QStringLiteral("MaterialCenaF4") : QStringLiteral("Material_F2"));
        const QString t = text(rep);
        EXPECT_TRUE(t.contains(QStringLiteral("ЗАКАЗ №") + h.number + QStringLiteral(" от 05.03.2024 г.")));
        // The hinges have no unit and are listed all the same: 2 × 4.
        const auto& m = rowsOf(rep, "RvDSSlave");
        ASSERT_EQ(m.rows.size(), 3);
        EXPECT_EQ(m.rows[0][2].toString(), QStringLiteral("Доска"));
        EXPECT_DOUBLE_EQ(m.rows[0][3].toDouble(), 1); // 0,5 × 2
        EXPECT_EQ(m.rows[1][2].toString(), QStringLiteral("Петля"));
        EXPECT_DOUBLE_EQ(m.rows[1][3].toDouble(), 8);
        EXPECT_DOUBLE_EQ(m.rows[2][3].toDouble(), 2); // 0,5 × 4 shelves
        EXPECT_TRUE(t.contains(QStringLiteral("Петля")));
        if (priced) {
            // At the prices of the order's date: 100 + 80 for the wardrobes, 200 for the shelves.
            EXPECT_DOUBLE_EQ(m.rows[1][5].toDouble(), 10);
            EXPECT_TRUE(t.contains(QStringLiteral("Итого по изделию\n180,00")) &&
                        t.contains(QStringLiteral("Итого по изделию\n200,00")))
                << t.toStdString();
            // 100 + 80 + 200. The order's 10 % discount is not taken off here, unlike in the
            // Фурнитура column of form 2.
            EXPECT_TRUE(t.contains(QStringLiteral("Всего материалов на сумму: 380,00")));
        }
    }
}

TEST_F(SakazPrintTest, OrderFormsCarryTheirLinesTotalsAndHeader) {
    SakazPrintHeader h = SakazPrintHeader::stored(order);
    ui::ReportProject f1 = sakazForm1(h);
    QString t = text(f1);
    // The line sums are printed with a gap between the thousands, the order total without one, so
    // the strings are spelled as each place prints them.
    for (const char* s :
         {"ООО Мебельщик", "Иванов Иван Иванович", "ул. Ленина, 1", "Срочно", "Шкаф угловой", "200 x 300 | Дуб",
          "Полка", "2 000,00", "600,00", "Всего по заказу: 2600,00", "Предоплата: 500"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    // The comment only when asked for.
    EXPECT_FALSE(t.contains(QStringLiteral("Доставить к обеду")));
    // The flag belongs to the header handed to the form and is off in the one read by stored().
    h.printKoment = true;
    EXPECT_TRUE(text(sakazForm1(h)).contains(QStringLiteral("Доставить к обеду")));

    // Form 2: the area a×b/1000 rounded to units; a plain number as an
    // expression prints nothing; the colour chosen; the hinges at this
    // order's 10 % discount: 2 × (4 × 10 − 4).
    ui::ReportProject f2 = sakazForm2(h);
    EXPECT_EQ(f2.reportName(), QStringLiteral("Sakaz_F3"));
    const auto& rows = rowsOf(f2, "RvFreeList");
    // Columns 4 and 5 are the calculated ones, 7 the choice and 8 the cost of the listed
    // materials.
    ASSERT_EQ(rows.columns.size(), 9);
    ASSERT_EQ(rows.rows.size(), 2);
    const QVariantList& w = rows.rows[0];
    EXPECT_EQ(w[0].toString(), QStringLiteral("Шкаф угловой"));
    // 200 x 300 / 1000 = 60, printed without decimals at a rounding of 0.
    EXPECT_EQ(w[4].toString(), QStringLiteral("60"));
    EXPECT_EQ(w[5].toString(), QString());
    EXPECT_EQ(w[7].toString(), QStringLiteral("Дуб"));
    // One wardrobe has 4 hinges at 10; 40 less 10 % is 36, and the line is for two.
    EXPECT_EQ(w[8].toString(), QStringLiteral("72"));
    const QVariantList& s = rows.rows[1];
    EXPECT_EQ(s[4].toString(), QStringLiteral("0")); // no values: a and b read 0
    EXPECT_EQ(s[7].toString(), QString());
    // The shelves contain boards alone, none of the listed goods.
    EXPECT_EQ(s[8].toString(), QStringLiteral("0"));
    t = text(f2);
    for (const char* x : {"Площадь", "Цвет", "Фурнитура", "Дуб", "2 600,00"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(x))) << x << "\n" << t.toStdString();

    // Each column is cut to its width.
    db::exec(QStringLiteral("UPDATE tPRMVarSelect SET name=:n"), {{":n", QString(40, QChar(u'Я'))}});
    // 200 / 7 is 28,571428..., and at a rounding of -12 the text is long enough to be cut to 10
    // characters; the choice, renamed to 40 letters, is cut to 30.
    SetParApl(par::F2Col1Round, QStringLiteral("-12"));
    SetParApl(par::F2Col1Expr, QStringLiteral("a/7"));
    // The report is a temporary that ends with this statement, so the row is copied by value.
    const QVariantList cut = rowsOf(sakazForm2(h), "RvFreeList").rows[0];
    EXPECT_EQ(cut[7].toString().size(), 30);
    EXPECT_EQ(cut[4].toString().size(), 10);
}

} // namespace
