// The return from a buyer without a window: its two kinds of lines and their
// prices and VAT, the fill from a sale, the sale date, the save and the
// posting back into the batches the goods were sold from.
#include "core/documents/ReturnRecord.h"

#include "core/app/AplConf.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostDocument.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// A larger n is an earlier day, and every call without a time gives noon. Tests order prices and
// documents by these distances from today, so a price of 30 days ago is in force for a sale of 6
// days ago.
QDateTime daysAgo(int n, QTime t = QTime(12, 0)) {
    return QDateTime(QDate::currentDate().addDays(-n), t);
}

// Each test gets a fresh fixture: the constructor fills the database through the builder,
// newReturn gives an unsaved return with its header set, and lastKey finds the working line that a
// test has just added. The ids start at 0 and are valid once the constructor body has run.
class ReturnRecordTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the folder exists before the
    // builder and outlives it.
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, buyer = 0, supplier = 0, project = 0, retail = 0, nails = 0, paint = 0;

    ReturnRecordTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        buyer = b.counterparty(QStringLiteral("Покупатель"));
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        project = b.project(QStringLiteral("Основной"));
        retail = b.priceType(QStringLiteral("Розничная"));
        // The two goods differ on purpose: nails carry a rate of 20 for the VAT cases, paint is
        // given none.
        nails = b.goods(QStringLiteral("Гвозди"), {{"ndsStavka", 20.0}});
        paint = b.goods(QStringLiteral("Краска"));
        b.price(nails, retail, daysAgo(30), 120.0);
        // Three decimals make the rounding visible: 3 * 0.333 is 0.999, which a line sum has to
        // show as 1.00.
        b.price(paint, retail, daysAgo(30), 0.333);
        gRightsVozwrat = TRights{true, true, true, true, true, true};
    }

    // The header names the retail price type before any line is added, because addGoods prices a
    // line by it. The date is yesterday, so prices set two days ago already apply to the return.
    // Nothing is saved here; a test that needs stored rows calls save itself.
    std::unique_ptr<ReturnRecord> newReturn(int vatMode = 0, int inSum = 0) {
        auto r = std::make_unique<ReturnRecord>();
        r->startNew();
        r->setRef(QStringLiteral("id_kontra"), buyer, QStringLiteral("Покупатель"));
        r->setRef(QStringLiteral("id_sklad"), sklad, QStringLiteral("Склад"));
        r->setRef(QStringLiteral("id_proect"), project, QStringLiteral("Основной"));
        r->setRef(QStringLiteral("id_typeCena"), retail, QStringLiteral("Розничная"));
        r->setValue(QStringLiteral("ndsInSumma"), inSum);
        r->setVatMode(vatMode);
        r->setDate(daysAgo(1));
        return r;
    }
    // Reads the working table, not the stored one, and takes the highest ID of this document as
    // the line added last. Call it straight after the add: once another line follows, it returns
    // that one instead.
    static int lastKey(const ReturnRecord& r) {
        return db::scalar(QStringLiteral("SELECT MAX(ID) FROM tTabVozwratTMP WHERE id_doc=%1").arg(r.id())).toInt();
    }
    static double stored(const QString& sql) { return db::scalar(sql).toDouble(); }
};

TEST_F(ReturnRecordTest, LinePricesAndVatInsideOrOnTop) {
    struct Case {
        int vatMode, inSum;
        double nds;
    };
    // The sum is 120 at a rate of 20. With VAT inside, 120 * 20 / 120 = 20; on top, 120 * 20 / 100
    // = 24; with mode 0 there is none. The line sum stays 120 in all three cases, so VAT on top is
    // kept beside it and not added to it.
    for (const Case c : {Case{1, 1, 20.0}, Case{1, 0, 24.0}, Case{0, 0, 0.0}}) {
        auto r = newReturn(c.vatMode, c.inSum);
        // A refusal comes back as text and success as an empty string. The test stops here on a
        // refusal, since lastKey would have no line to find.
        ASSERT_EQ(r->addGoods(nails), QString());
        const auto l = r->line(lastKey(*r));
        EXPECT_DOUBLE_EQ(l->value("summa").toDouble(), 120.0);
        EXPECT_DOUBLE_EQ(l->value("ndsSumma").toDouble(), c.nds) << c.vatMode << c.inSum;
        // With mode 0 the text does not depend on inSum, so the mode is tested first.
        EXPECT_EQ(r->vatText(), c.vatMode == 0 ? QStringLiteral("без НДС")
                                : c.inSum == 1 ? QStringLiteral("НДС - в сумме")
                                               : QStringLiteral("НДС - сверху"));
    }

    // 3 at 0.333 is 1.00; a quantity of 0 counts as 1; none below 0.
    auto r = newReturn();
    r->addGoods(paint);
    const int key = lastKey(*r);
    EXPECT_EQ(r->editLine(key, "kolvo", 3), QString());
    EXPECT_DOUBLE_EQ(r->line(key)->value("summa").toDouble(), 1.0);
    r->editLine(key, "kolvo", 0);
    EXPECT_DOUBLE_EQ(r->line(key)->value("kolvo").toDouble(), 1.0);
    EXPECT_EQ(r->editLine(key, "kolvo", -2), ReturnRecord::kNegativeQuantity);
    // This edit also proves that the refused -2 changed nothing: the quantity is still 1, so the
    // sum is 1 * 2.5.
    r->editLine(key, "cena", 2.5);
    EXPECT_DOUBLE_EQ(r->line(key)->value("summa").toDouble(), 2.5);

    // Without a price the line has no quantity, price or sum; a quantity then gives 0.
    const int glue = b.goods(QStringLiteral("Клей"));
    r->addGoods(glue);
    const int bare = lastKey(*r);
    EXPECT_TRUE(r->line(bare)->value("kolvo").isNull());
    // The price is still null and counts as 0, so 4 pieces give a sum of 0 and not a null.
    r->editLine(bare, "kolvo", 4);
    EXPECT_DOUBLE_EQ(r->line(bare)->value("summa").toDouble(), 0.0);

    // A product is returned as a made product, never as goods.
    EXPECT_EQ(r->addGoods(b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}})), doctext::kProductRefused);
}

TEST_F(ReturnRecordTest, MadeProductsArePricedByTheirGoodsOrAtTheirOwnPrice) {
    const int order = b.productionOrder(daysAgo(20), sklad, sklad);
    const int stoolBase = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
    const int tableBase = b.goods(QStringLiteral("Стол"), {{"vid_nom", 2}});
    b.price(stoolBase, retail, daysAgo(30), 700.0);
    // The order item has its own price of 500 while its goods cost 700 in the retail type, so the
    // two sources can be told apart. The table below has only its own 2500.
    const int stool = b.orderItem(order, stoolBase, QStringLiteral("Табурет дубовый"), 1, {{"cena", 500.0}});
    const int table = b.orderItem(order, tableBase, QStringLiteral("Стол обеденный"), 1, {{"cena", 2500.0}});
    auto r = newReturn();
    // addProduct takes the id of the order item, not of the goods behind it; the line keeps that
    // id in id_tovar.
    ASSERT_EQ(r->addProduct(stool), QString());
    const int k1 = lastKey(*r);
    r->addProduct(table);
    const int k2 = lastKey(*r);
    EXPECT_TRUE(r->isProductLine(k1));
    EXPECT_DOUBLE_EQ(r->line(k1)->value("cena").toDouble(), 700.0);  // the goods' price of the type
    EXPECT_DOUBLE_EQ(r->line(k2)->value("cena").toDouble(), 2500.0); // its own: the goods has none
    // Its name stays: other goods never replace a made product.
    r->replaceGoods(k1, nails);
    EXPECT_EQ(r->line(k1)->value("id_tovar").toInt(), stool);

    // Re-pricing on the sale date: the price before the later change.
    b.price(stoolBase, retail, daysAgo(2), 900.0);
    b.price(nails, retail, daysAgo(2), 150.0);
    r->addGoods(nails);
    const int k3 = lastKey(*r);
    // Five days ago lies between the prices of 30 days ago and those of two days ago, so the older
    // 700 and 120 apply.
    r->setSaleDay(daysAgo(5).date());
    r->ReCalcTablCena();
    EXPECT_DOUBLE_EQ(r->line(k1)->value("cena").toDouble(), 700.0);
    EXPECT_DOUBLE_EQ(r->line(k3)->value("cena").toDouble(), 120.0);
    // An empty date takes the sale day away again. The return is dated yesterday, after the change
    // of two days ago, so the recalculation now finds 900 and 150.
    r->setSaleDate({});
    r->ReCalcTablCena();
    EXPECT_DOUBLE_EQ(r->line(k1)->value("cena").toDouble(), 900.0);
    EXPECT_DOUBLE_EQ(r->line(k3)->value("cena").toDouble(), 150.0);
}

TEST_F(ReturnRecordTest, FilledFromASaleWithItsLinesAndHeader) {
    const int otherSklad = b.warehouse(QStringLiteral("Магазин"));
    const int order = b.productionOrder(daysAgo(20), sklad, sklad);
    const int stool = b.orderItem(order, b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}}),
                                  QStringLiteral("Табурет дубовый"), 1, {{"cena", 500.0}});
    // A line gives goods, quantity, price and VAT; the fifth number of the stool's line marks a
    // made product and is read back below as vid_tov 1. The 40 of VAT is the part inside 2 * 120
    // at a rate of 20.
    const int sale =
        b.sale(daysAgo(6, QTime(15, 20)), otherSklad, buyer, {{nails, 2, 120, 40}, Line{stool, 1, 800, 0, 1}},
               {{"id_typeCena", retail}, {"ndsInSumma", 1}, {"ndsSummaDoc", 40.0}, {"id_proect", project}});
    const int saleNumber = db::scalar(QStringLiteral("SELECT numdoc FROM tDocRaschod WHERE ID=%1").arg(sale)).toInt();

    // A stored return whose own line the fill replaces.
    auto r = newReturn();
    r->addGoods(paint);
    ASSERT_TRUE(r->save().ok());
    const int id = r->id();
    // A different counterparty is set first, so that finding the buyer afterwards shows that the
    // fill overwrote the header.
    r->setRef(QStringLiteral("id_kontra"), supplier, QStringLiteral("Поставщик"));
    ASSERT_TRUE(r->fillFromSale(sale));
    EXPECT_EQ(r->refId("id_kontra"), buyer);
    EXPECT_EQ(r->refId("id_sklad"), otherSklad);
    EXPECT_EQ(r->refName("id_sklad"), QStringLiteral("Магазин"));
    EXPECT_EQ(r->priceType(), retail);
    EXPECT_EQ(r->vatInSum(), 1);
    // The return began with mode 0; the 1 comes from the fill, as the sale carries VAT of 40.
    EXPECT_EQ(r->vatMode(), 1);
    EXPECT_EQ(r->baseSale(), sale);
    EXPECT_EQ(r->baseSaleTitle(), QStringLiteral(" РЕАЛИЗАЦИЯ № %1").arg(saleNumber));
    EXPECT_EQ(r->saleDate(), daysAgo(6, QTime(15, 20)));
    // The paint line had been saved, so the fill has to remember it for deletion.
    EXPECT_EQ(r->deletedLines().size(), 1);
    // The stored line goes only with the save.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTabVozwrat WHERE id_doc=%1").arg(id)).toInt(), 1);

    ASSERT_TRUE(r->save().ok());
    // Ordering by ID makes the comparison below depend on the lines being written in the order of
    // the sale.
    db::Query q(QStringLiteral("SELECT id_tovar, kolvo, cena, ndsSumma, vid_tov FROM tTabVozwrat WHERE id_doc=%1 "
                               "ORDER BY ID")
                    .arg(id));
    q.exec();
    std::vector<std::tuple<int, double, double, double, int>> lines;
    while (q.next())
        lines.emplace_back(q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                           q.value(4).toInt());
    const std::vector<std::tuple<int, double, double, double, int>> expected{{nails, 2, 120, 40, 0},
                                                                             {stool, 1, 800, 0, 1}};
    EXPECT_EQ(lines, expected);
    // 2 * 120 + 1 * 800 = 1040. The VAT of 40 is already inside and is not added.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT summadoc FROM tDocVozwrat WHERE ID=%1").arg(id)), 1040.0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_doc_real FROM tDocVozwrat WHERE ID=%1").arg(id)).toInt(), sale);

    // Reopened, it shows the same base and date.
    ReturnRecord again;
    // The first record is closed before a second one opens the same document, since lastKey shows
    // that working rows are found by the document's id.
    r->close();
    ASSERT_TRUE(again.load(id));
    EXPECT_EQ(again.baseSale(), sale);
    EXPECT_EQ(again.saleDate(), daysAgo(6, QTime(15, 20)));
    EXPECT_EQ(again.vatMode(), 1);
}

TEST_F(ReturnRecordTest, WithoutASaleDateNullIsStoredAndEachLineOnce) {
    auto r = newReturn();
    r->addGoods(nails);
    ASSERT_TRUE(r->save().ok());
    const int id = r->id();
    // Saved again with a change in between: still one line each.
    r->editLine(lastKey(*r), "kolvo", 2);
    r->addGoods(paint);
    ASSERT_TRUE(r->save().ok());
    // The second save has no change before it and must not write the lines again: two rows stay
    // two.
    ASSERT_TRUE(r->save().ok());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTabVozwrat WHERE id_doc=%1").arg(id)).toInt(), 2);
    EXPECT_DOUBLE_EQ(
        stored(QStringLiteral("SELECT kolvo FROM tTabVozwrat WHERE id_doc=%1 AND id_tovar=%2").arg(id).arg(nails)),
        2.0);
    db::Query q(QStringLiteral("SELECT dt_doc_real, id_doc_real, SumOplata FROM tDocVozwrat WHERE ID=%1").arg(id));
    q.exec();
    ASSERT_TRUE(q.next());
    // Without a sale the date is stored as NULL and not as some default day. The two numbers below
    // are read as 0.
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toDouble(), 0.0);

    // A day named by hand counts to its end.
    r->setSaleDay(QDate(2024, 3, 5));
    EXPECT_EQ(r->saleDate(), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)));
}

TEST_F(ReturnRecordTest, PostingPutsTheGoodsBackIntoTheSalesFirstBatch) {
    // Batches: 3 at 10, then 10 at 12; the sale of 5 takes 3 + 2.
    const int first = b.receipt(daysAgo(20), sklad, supplier, {{nails, 3, 10}});
    const int second = b.receipt(daysAgo(19), sklad, supplier, {{nails, 10, 12}});
    // Both receipts are posted before the sale, as the sale's posting takes its goods from the
    // batches they create.
    ASSERT_TRUE(PostDocument(kind::Prichod, first, true));
    ASSERT_TRUE(PostDocument(kind::Prichod, second, true));
    const int sale =
        b.sale(daysAgo(10), sklad, buyer, {{nails, 5, 120}}, {{"id_typeCena", retail}, {"id_proect", project}});
    ASSERT_TRUE(PostDocument(kind::Raschod, sale, true));
    // The sale took from two batches, so it has more than one movement row; the lowest batch
    // number is the one it used first. Movements are found by document kind and id together: 4 for
    // the sale, 10 for the return below.
    const int firstBatch =
        db::scalar(QStringLiteral("SELECT MIN(num_part) FROM tRegDvigTMC WHERE kod_vid_doc=4 AND id_doc=%1").arg(sale))
            .toInt();

    auto r = newReturn();
    ASSERT_TRUE(r->fillFromSale(sale));
    // Four is less than the 5 sold but more than the 3 taken from the first batch, which makes the
    // choice of batch visible.
    r->editLine(lastKey(*r), "kolvo", 4);
    ASSERT_TRUE(r->save().ok());
    const PostOutcome p = r->post();
    ASSERT_TRUE(p.ok) << p.message.toStdString();
    db::Query q(QStringLiteral("SELECT num_part, kolvo, cena FROM tRegDvigTMC WHERE kod_vid_doc=10 AND id_doc=%1")
                    .arg(r->id()));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), firstBatch);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 10.0);
    // A single row means that the 4 were not split into 3 at 10 and 1 at 12: all go back to the
    // first batch at its price of 10.
    EXPECT_FALSE(q.next());
}

} // namespace
} // namespace lv::test
