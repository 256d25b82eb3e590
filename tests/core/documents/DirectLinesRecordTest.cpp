// The documents whose lines go straight into the line table, without a
// window: the purchase order (goods in their units, the fill by minimum
// stock) and the disassembly (made products; a posted one whose lines change).
#include "core/app/Globals.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/documents/DisassemblyRecord.h"
#include "core/documents/PurchaseOrderRecord.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostDocument.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <vector>

namespace lv::test {
namespace {

QDateTime march(int d, int h = 10) {
    return QDateTime(QDate(2024, 3, d), QTime(h, 0));
}

// Lines of a purchase order as "name=quantity", in line order.
QStringList orderLines(int order) {
    db::Query q(QStringLiteral("SELECT tTovar.name, T1.kolvo FROM tTabSakPost T1 INNER JOIN tTovar ON "
                               "T1.id_tovar=tTovar.ID WHERE T1.id_doc=%1 ORDER BY T1.ID")
                    .arg(order));
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + QString::number(q.value(1).toDouble());
    return out;
}

// Goods of two suppliers with their minimum stock, in two warehouses, some
// in groups and sale seasons; a purchase order to the first supplier dated
// 10 March.
class PurchaseOrderRecordTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int w1 = 0, w2 = 0, alpha = 0, beta = 0, project = 0;
    int top = 0, middle = 0, bottom = 0, other = 0, spring = 0, april = 0, piece = 0;

    PurchaseOrderRecordTest() {
        w1 = b.warehouse(QStringLiteral("Склад"));
        w2 = b.warehouse(QStringLiteral("Магазин"));
        alpha = b.counterparty(QStringLiteral("Альфа"));
        beta = b.counterparty(QStringLiteral("Бета"));
        project = b.project(QStringLiteral("Торговля"));
        top = b.goodsGroup(QStringLiteral("Крепеж"));
        middle = b.goodsGroup(QStringLiteral("Винты"), top);
        bottom = b.goodsGroup(QStringLiteral("Мелкие"), middle);
        other = b.goodsGroup(QStringLiteral("Краски"));
        spring = b.insert(QStringLiteral("tSezon"), {{"name", QStringLiteral("Весна")}});
        april = b.insert(QStringLiteral("tSezon"), {{"name", QStringLiteral("Апрель")}});
        // March is listed twice: the stock must not count twice for it.
        for (int m : {3, 3, 4, 5})
            b.insert(QStringLiteral("tSezonList"), {{"id_sezon", spring}, {"num_mount", m}});
        b.insert(QStringLiteral("tSezonList"), {{"id_sezon", april}, {"num_mount", 4}});

        // At its minimum: a line of 0.
        const int atMin = goods("А: на минимуме", 5, {{"ParentID", bottom}, {"id_sezon", spring}});
        stock(atMin, alpha, w1, 2);
        stock(atMin, alpha, w1, 3);
        // Below: 4 + 3 of 10 in the two warehouses.
        piece = b.unit(QStringLiteral("шт"));
        const int below = goods("Б: ниже минимума", 10, {{"ParentID", top}, {"id_sezon", april}, {"id_bas_ei", piece}});
        stock(below, alpha, w1, 4);
        stock(below, alpha, w2, 3);
        // Above its minimum: none.
        stock(goods("В: выше минимума", 3, {{"ParentID", middle}}), alpha, w1, 7);
        // Only the other supplier's batches: none.
        stock(goods("Г: другой поставщик", 10), beta, w1, 2);
        // Both suppliers: only this supplier's batches count.
        const int mixed = goods("Д: два поставщика", 5, {{"ParentID", other}});
        stock(mixed, alpha, w1, 4);
        stock(mixed, beta, w1, 20);
        // Excluded from automatic ordering.
        stock(goods("Е: не заказывать", 10, {{"no_auto_sakaz", 1}}), alpha, w1, 1);
        // No minimum at all.
        const int noMin = b.goods(QStringLiteral("Ж: без минимума"));
        stock(noMin, alpha, w1, 0);
        // What came after the order's date is not counted.
        const int later = goods("З: приход позже", 10);
        stock(later, alpha, w1, 4);
        stock(later, alpha, w1, 10, march(20));
    }

    int goods(const char* name, double minimum, const ColumnValues& extra = {}) {
        ColumnValues v = extra;
        v.emplace_back("min_ost", minimum);
        return b.goods(QString::fromUtf8(name), v);
    }
    void stock(int goods, int supplier, int sklad, double kolvo, const QDateTime& at = march(1)) {
        const int part = b.batch(supplier, at);
        for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL"})
            b.insert(QString::fromLatin1(reg), {{"dt_record", at},
                                                {"num_part", part},
                                                {"id_sklad", sklad},
                                                {"id_tovar", goods},
                                                {"kod_vid_doc", 0},
                                                {"id_doc", 0},
                                                {"kolvo", kolvo},
                                                {"cena", 1.0},
                                                {"summa", kolvo},
                                                {"NDS_summa", 0.0},
                                                {"NDSinSumma", 0}});
    }
    // A stored order to Alpha dated 10 March.
    void store(PurchaseOrderRecord& r, const QDateTime& date = march(10)) {
        r.startNew();
        r.setRef(QStringLiteral("id_kontra"), alpha, QStringLiteral("Альфа"));
        r.setRef(QStringLiteral("id_proect"), project, QStringLiteral("Торговля"));
        r.setDate(date);
        const SaveOutcome o = r.save();
        ASSERT_TRUE(o.ok()) << o.message.toStdString();
    }
};

TEST_F(PurchaseOrderRecordTest, FillTakesTheSuppliersGoodsAtOrBelowTheirMinimum) {
    PurchaseOrderRecord r;
    store(r);
    EXPECT_EQ(r.fillByCondition({}, false), 4);
    EXPECT_EQ(orderLines(r.id()),
              (QStringList{QStringLiteral("А: на минимуме=0"), QStringLiteral("Б: ниже минимума=3"),
                           QStringLiteral("Д: два поставщика=1"), QStringLiteral("З: приход позже=6")}));
    // Each in its base unit.
    EXPECT_EQ(rowCount("tTabSakPost", QStringLiteral("id_okei=%1").arg(piece)), 1);
    r.close();
}

struct FillCase {
    const char* name;
    int sklad;   // 1 first, 2 second warehouse
    int group;   // the fixture's group: 1 top, 2 middle, 3 bottom
    bool season; // with the order dated in March, or in April when `april`
    bool april;
    QStringList expected;
};

class PurchaseOrderFillTest : public PurchaseOrderRecordTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(PurchaseOrderFillTest, NarrowedByWarehouseGroupAndSeason) {
    const FillCase& c = GetParam();
    PurchaseOrderRecord r;
    store(r, c.april ? QDateTime(QDate(2024, 4, 2), QTime(9, 0)) : march(10));
    OrderFillCondition f;
    f.sklad = c.sklad == 1 ? w1 : c.sklad == 2 ? w2 : 0;
    f.goods = c.group == 1 ? -top : c.group == 2 ? -middle : c.group == 3 ? -bottom : 0;
    f.season = c.season;
    r.fillByCondition(f, false);
    EXPECT_EQ(orderLines(r.id()), c.expected);
    r.close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseOrderFillTest,
    ::testing::Values(
        FillCase{"FirstWarehouse",
                 1,
                 0,
                 false,
                 false,
                 {QStringLiteral("А: на минимуме=0"), QStringLiteral("Б: ниже минимума=6"),
                  QStringLiteral("Д: два поставщика=1"), QStringLiteral("З: приход позже=6")}},
        FillCase{"SecondWarehouse", 2, 0, false, false, {QStringLiteral("Б: ниже минимума=7")}},
        // A group takes the goods of every group below it, at any depth.
        FillCase{
            "TopGroup", 0, 1, false, false, {QStringLiteral("А: на минимуме=0"), QStringLiteral("Б: ниже минимума=3")}},
        FillCase{"MiddleGroup", 0, 2, false, false, {QStringLiteral("А: на минимуме=0")}},
        FillCase{"BottomGroup", 0, 3, false, false, {QStringLiteral("А: на минимуме=0")}},
        FillCase{"SeasonOfMarch", 0, 0, true, false, {QStringLiteral("А: на минимуме=0")}},
        FillCase{"SeasonOfApril",
                 0,
                 0,
                 true,
                 true,
                 {QStringLiteral("А: на минимуме=0"), QStringLiteral("Б: ниже минимума=3")}},
        FillCase{"EverythingAtOnce",
                 1,
                 1,
                 true,
                 true,
                 {QStringLiteral("А: на минимуме=0"), QStringLiteral("Б: ниже минимума=6")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurchaseOrderRecordTest, FillAppendsOrReplacesAndAMissingGroupChangesNothing) {
    PurchaseOrderRecord r;
    store(r);
    OrderFillCondition one;
    one.goods = db::scalar(QStringLiteral("SELECT ID FROM tTovar WHERE name='Б: ниже минимума'")).toInt();
    EXPECT_EQ(r.fillByCondition(one, false), 1);
    EXPECT_EQ(r.fillByCondition(one, false), 1); // appended: the goods twice
    EXPECT_EQ(r.lineCount(), 2);
    EXPECT_EQ(r.fillByCondition({}, true), 4); // in their place
    EXPECT_EQ(r.lineCount(), 4);

    OrderFillCondition gone;
    gone.goods = -9999;
    try {
        r.fillByCondition(gone, true);
        FAIL() << "a group that does not exist was taken";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.text(), PurchaseOrderRecord::kGroupMissing);
    }
    EXPECT_EQ(r.lineCount(), 4);

    // A new order must be stored first.
    PurchaseOrderRecord fresh;
    fresh.startNew();
    EXPECT_THROW(fresh.fillByCondition({}, false), db::DbError);
    r.close();
}

TEST_F(PurchaseOrderRecordTest, LinesInTheirUnitsWithoutProductsOrNegativeQuantities) {
    const int pack = b.unit(QStringLiteral("уп"));
    const int twoUnits = b.goods(QStringLiteral("Саморезы"), {{"id_bas_ei", piece}, {"id_osn_ei", pack}});
    const int oneUnit = b.goods(QStringLiteral("Гвозди"), {{"id_bas_ei", piece}, {"id_osn_ei", piece}});
    const int product = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}, {"id_bas_ei", piece}});
    PurchaseOrderRecord r;
    store(r);
    EXPECT_EQ(r.addGoods(product), doctext::kProductRefused);
    EXPECT_EQ(r.lineCount(), 0);
    ASSERT_EQ(r.addGoods(twoUnits), QString());
    ASSERT_EQ(r.addGoods(oneUnit), QString());
    const int first = db::scalar(QStringLiteral("SELECT MIN(ID) FROM tTabSakPost")).toInt();
    const int second = first + 1;
    const auto unitOf = [](int key) {
        return db::scalar(QStringLiteral("SELECT id_okei FROM tTabSakPost WHERE ID=%1").arg(key)).toInt();
    };
    EXPECT_EQ(unitOf(first), piece);

    EXPECT_EQ(r.editLine(first, QStringLiteral("kolvo"), 3.5), QString());
    EXPECT_EQ(r.switchUnit(first), QString());
    EXPECT_EQ(unitOf(first), pack);
    r.switchUnit(first);
    EXPECT_EQ(unitOf(first), piece); // two switches: back to the first unit
    r.switchUnit(second);
    EXPECT_EQ(unitOf(second), piece); // one unit: nothing to switch to
    EXPECT_DOUBLE_EQ(r.line(first)->value(QStringLiteral("kolvo")).toDouble(), 3.5);

    EXPECT_EQ(r.editLine(first, QStringLiteral("kolvo"), -1), doctext::kNegativeQuantity);
    EXPECT_EQ(r.editLine(first, QStringLiteral("kolvo"), 0), QString());
    EXPECT_DOUBLE_EQ(r.line(first)->value(QStringLiteral("kolvo")).toDouble(), 0);

    // Other goods on the line: their base unit, the quantity kept.
    r.switchUnit(first);
    EXPECT_EQ(r.replaceGoods(first, product), doctext::kProductRefused);
    EXPECT_EQ(r.replaceGoods(first, oneUnit), QString());
    EXPECT_EQ(unitOf(first), piece);
    // Lines are stored as they change: nothing waits for a save.
    EXPECT_FALSE(r.isChanged());
    r.close();
}

// A production order made two stools in the first warehouse, each of 2 units
// of planks; one is taken apart.
class DisassemblyRecordTest : public PurchaseOrderRecordTest {
protected:
    int planks = 0, stool = 0, item = 0;
    DisassemblyRecordTest() {
        planks = b.goods(QStringLiteral("Доска"));
        stool = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
        stock(planks, alpha, w1, 10);
        const int order = b.productionOrder(march(2), w1, w1);
        item = b.orderItem(order, stool, QStringLiteral("Табурет дубовый"), 2);
        b.orderMaterial(order, item, planks, 2);
        EXPECT_TRUE(PostDocument(kind::ZakPro, order, true)) << lastError().toStdString();
    }
    double planksBack(int dis) {
        return db::scalar(
                   QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigTMC WHERE kod_vid_doc=14 AND id_doc=%1").arg(dis))
            .toDouble();
    }
    static QString lastLog() {
        return db::scalar(QStringLiteral("SELECT ActionStr FROM tListActionUsers ORDER BY ID DESC LIMIT 1")).toString();
    }
};

TEST_F(DisassemblyRecordTest, APostedDisassemblyWhoseLinesChangeIsNoLongerCurrent) {
    DisassemblyRecord r;
    r.startNew();
    r.setDate(march(5));
    EXPECT_EQ(r.save().message, doctext::kRequired); // no project
    r.setRef(QStringLiteral("id_proect"), project, QStringLiteral("Торговля"));
    ASSERT_TRUE(r.save().ok());
    EXPECT_EQ(lastLog(), QStringLiteral("Документ Разборка изделия №1 от 05.03.2024 СОЗДАН"));
    EXPECT_EQ(r.addProduct(9999), DisassemblyRecord::kNoProduct);
    ASSERT_EQ(r.addProduct(item), QString());
    EXPECT_FALSE(r.isChanged()); // stored at once
    ASSERT_TRUE(r.post().ok);
    EXPECT_DOUBLE_EQ(planksBack(r.id()), 2);

    const int key = db::scalar(QStringLiteral("SELECT ID FROM tTabDisasPRM WHERE id_doc=%1").arg(r.id())).toInt();
    EXPECT_EQ(r.editLine(key, QStringLiteral("kolvo"), -2), doctext::kNegativeQuantity);
    EXPECT_EQ(r.editLine(key, QStringLiteral("kolvo"), 2), QString());
    EXPECT_TRUE(r.isChanged());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT fl_actual FROM tDocDisasPRM WHERE ID=%1").arg(r.id())).toInt(), 0);

    // The save unposts it and asks its window to post it again.
    const SaveOutcome o = r.save();
    ASSERT_TRUE(o.ok());
    EXPECT_TRUE(o.offerRepost);
    EXPECT_FALSE(r.isPosted());
    EXPECT_DOUBLE_EQ(planksBack(r.id()), 0);
    EXPECT_EQ(lastLog(), QStringLiteral("Документ РАЗБОРКА ИЗДЕЛИЯ №1 от 05.03.2024 сохранен"));
    ASSERT_TRUE(r.post().ok);
    EXPECT_DOUBLE_EQ(planksBack(r.id()), 4);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT fl_actual FROM tDocDisasPRM WHERE ID=%1").arg(r.id())).toInt(), 1);
    r.close();
}

} // namespace
} // namespace lv::test
