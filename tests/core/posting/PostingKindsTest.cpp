// The rows each kind writes, on the worked examples of the posting rules.
#include "tests/fixtures/PostingFixture.h"

#include "core/app/AplConf.h"
#include "core/params/ParApl.h"

namespace lv::test {
namespace {

// Follows VAT from receipt to sale. The batch holds 1.80 for 10 units, or 0.18 a unit, so selling
// 3 units carries 0.54 of purchase VAT, while the sale's own VAT of 6.86 is taken from its line as
// it stands.
TEST_F(PostingTest, SaleFromBatchFiveRecordsCostAndSalePrice) {
    // Batch 5: 10 units at 10 with 1.80 VAT in it.
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10, 1.80}}, {{"NumPart", 5}}));
    // ndsInSumma on the header has to come out as NDSinSumma_R in the sales row, checked below.
    const int sale = b.sale(day(5), w1, buyer, {{goods, 3, 15, 6.86}}, {{"ndsInSumma", 1}});
    mustPost(kind::Raschod, sale);

    // The sales register keeps both sides of the deal in one row: fields ending in P hold the
    // batch's cost and VAT, those ending in R the price and VAT of the sale. The quantity is
    // positive here although the goods leave.
    const auto real = select(QStringLiteral("SELECT * FROM tRegRealTov WHERE id_doc=%1").arg(sale));
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(real[0]["num_part"].toInt(), 5);
    EXPECT_EQ(real[0]["id_KA"].toInt(), buyer);
    EXPECT_EQ(real[0]["id_sklad"].toInt(), w1);
    EXPECT_DOUBLE_EQ(real[0]["kolvo"].toDouble(), 3);
    EXPECT_DOUBLE_EQ(real[0]["cena_P"].toDouble(), 10);
    EXPECT_NEAR(real[0]["NDS_summa_P"].toDouble(), 0.54, 1e-12);
    EXPECT_DOUBLE_EQ(real[0]["cena_R"].toDouble(), 15);
    EXPECT_NEAR(real[0]["NDS_summa_R"].toDouble(), 6.86, 1e-12);
    EXPECT_EQ(real[0]["NDSinSumma_R"].toInt(), 1);
    EXPECT_EQ(real[0]["kod_vid_doc"].toInt(), 4);

    // In the stock register the same sale is an outgoing movement, so quantity, sum and VAT are
    // all negative: -3 units at cost 10 give -30, not the sale value of 45.
    const auto move = select(QStringLiteral("SELECT * FROM tRegDvigTMC WHERE kod_vid_doc=4 AND id_doc=%1").arg(sale));
    ASSERT_EQ(move.size(), 1u);
    EXPECT_DOUBLE_EQ(move[0]["kolvo"].toDouble(), -3);
    EXPECT_DOUBLE_EQ(move[0]["summa"].toDouble(), -30);
    EXPECT_NEAR(move[0]["NDS_summa"].toDouble(), -0.54, 1e-12);
    // The row is dated with the document's own moment, not with the time of posting.
    EXPECT_EQ(db::fromDbDateTime(move[0]["dt_record"]), day(5));
}

// 7 units are taken as 5 from batch 3, which empties it, and 2 from batch 4. Each portion keeps
// its batch number and cost, so the goods arrive in the second warehouse as two batches, worth 50
// and 24, and not as one at an average price.
TEST_F(PostingTest, TransferMovesEachPortionBetweenWarehouses) {
    openingStock(3, w1, goods, 5, 10);
    openingStock(4, w1, goods, 10, 12);
    const int id = b.transfer(day(5), w1, w2, {{goods, 7}});
    mustPost(kind::Perem, id);
    // Both goods registers must receive the same rows, or the stock they show would drift apart.
    for (const char* reg : {"tRegDvigTMC", "tRegDvigToROL"}) {
        const auto rows = select(QStringLiteral("SELECT id_sklad, num_part, kolvo, cena, summa FROM %1 WHERE "
                                                "kod_vid_doc=2 AND id_doc=%2 ORDER BY ID")
                                     .arg(QLatin1String(reg))
                                     .arg(id));
        // For each portion the outgoing row is written first and the incoming one right after it,
        // and the pairs follow the order in which the batches are used up.
        const std::vector<std::vector<double>> expected = {{double(w1), 3, -5, 10, -50},
                                                           {double(w2), 3, 5, 10, 50},
                                                           {double(w1), 4, -2, 12, -24},
                                                           {double(w2), 4, 2, 12, 24}};
        ASSERT_EQ(rows.size(), expected.size()) << reg;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ((std::vector<double>{rows[i]["id_sklad"].toDouble(), rows[i]["num_part"].toDouble(),
                                           rows[i]["kolvo"].toDouble(), rows[i]["cena"].toDouble(),
                                           rows[i]["summa"].toDouble()}),
                      expected[i])
                << reg << " row " << i;
    }
}

// Goods lines enter stock under the batch number given in the header; the service line does not,
// but it still counts in the debt: 2 x 10 + 30 + 100 = 150. The payment of 100 is a second row
// with the opposite sign, leaving 50 owed.
TEST_F(PostingTest, ReceiptEntersItsBatchAndOwesTheSupplier) {
    // The default cash desk shows up as type_mhd of the payment row, while the debt row has 0
    // there.
    gDefKassa = 3;
    const int id = b.receipt(day(5), w1, supplier, {{goods, 2, 10}, {productBase, 1, 30}, {service, 1, 100}},
                             {{"NumPart", 8}, {"SumOplata", 100.0}, {"id_proect", 2}});
    mustPost(kind::Prichod, id);
    EXPECT_EQ(
        select(QStringLiteral("SELECT num_part, id_sklad, id_tovar, kolvo FROM tRegDvigToROL ORDER BY ID")),
        (std::vector<QVariantMap>{{{"num_part", 8}, {"id_sklad", w1}, {"id_tovar", goods}, {"kolvo", 2.0}},
                                  {{"num_part", 8}, {"id_sklad", w1}, {"id_tovar", productBase}, {"kolvo", 1.0}}}));
    EXPECT_EQ(select(QStringLiteral("SELECT type_mhd, id_ka, summa, id_user_doc, id_proj_doc FROM tRegDvigBabos "
                                    "ORDER BY ID")),
              (std::vector<QVariantMap>{
                  {{"type_mhd", 0}, {"id_ka", supplier}, {"summa", 150.0}, {"id_user_doc", 1}, {"id_proj_doc", 2}},
                  {{"type_mhd", 3}, {"id_ka", supplier}, {"summa", -100.0}, {"id_user_doc", 1}, {"id_proj_doc", 2}}}));
    // The last-error text also carries a notice after success, so a text that is not empty does
    // not mean the posting failed.
    EXPECT_EQ(lastError(), QStringLiteral("Оплата по документу зачислена"));

    // Without lines nothing is received and nothing is owed.
    const int empty = b.receipt(day(5), w1, supplier, {}, {{"summadoc", 500.0}});
    mustPost(kind::Prichod, empty);
    EXPECT_TRUE(written(kind::Prichod, empty).empty());
    EXPECT_TRUE(isPosted(kind::Prichod, empty));
}

// With VAT on top (vatInSum 0) a line of 100 with 20 of VAT makes a debt of 120; with VAT inside
// the sum it stays 100. The sign depends on the kind: positive for a receipt, negative for a sale
// or a return to the supplier.
TEST_F(PostingTest, TheDebtIsWhatTheDocumentAsksToBePaidVatOnTopIncluded) {
    struct Case {
        int kind;
        int vatInSum;
        double debt; // the counterparty's row of the debt
    };
    // Gives the sales and the return to the supplier goods to take; the later cases need one unit
    // each.
    mustPost(kind::Prichod, b.receipt(day(1), w1, supplier, {{goods, 10, 10}}));
    // Inside this loop c is the case and hides the fixture's c(), so the connection cannot be
    // reached by that name here; helpers such as select() still use it themselves.
    for (const Case c : {Case{kind::Raschod, 0, -120}, Case{kind::Raschod, 1, -100}, Case{kind::Prichod, 0, 120},
                         Case{kind::VzrPost, 0, -120}}) {
        // The payment equals the debt without its sign, so the settlement rows of each document
        // must add up to zero if the payment gets the opposite sign.
        const ColumnValues head{{"ndsInSumma", c.vatInSum}, {"ndsSummaDoc", 20.0}, {"SumOplata", std::abs(c.debt)}};
        const std::vector<Line> lines{{goods, 1, 100, 20}};
        const int id = c.kind == kind::Raschod   ? b.sale(day(2), w1, buyer, lines, head)
                       : c.kind == kind::Prichod ? b.receipt(day(2), w1, supplier, lines, head)
                                                 : b.returnToSupplier(day(2), w1, supplier, lines, head);
        mustPost(c.kind, id);
        const auto rows = select(QStringLiteral("SELECT type_mhd, summa FROM tRegDvigBabos WHERE kod_vid_doc=%1 AND "
                                                "id_doc=%2 ORDER BY ID")
                                     .arg(c.kind)
                                     .arg(id));
        // Stops the test before rows[1] is read if the payment row was not written.
        ASSERT_EQ(rows.size(), 2u) << c.kind;
        EXPECT_DOUBLE_EQ(rows[0]["summa"].toDouble(), c.debt) << c.kind << " " << c.vatInSum;
        // Paid in full, the document leaves nothing owed either way.
        EXPECT_DOUBLE_EQ(rows[0]["summa"].toDouble() + rows[1]["summa"].toDouble(), 0) << c.kind;
    }
}

// Checks which cash desk a payment goes to. The bank line is marked -1, a cash order uses the desk
// it names (2), and one with desk 0 falls back to the default set here, 4.
TEST_F(PostingTest, MoneyDocumentsWriteOneSettlementRow) {
    gDefKassa = 4;
    const int bank = b.bankLine(day(5), buyer, 500);
    mustPost(kind::VipBank, bank);
    EXPECT_EQ(lastError(), QStringLiteral("Оплата по документу зачислена"));
    const int out = b.cashOrder(day(5), supplier, 200, 1, 2);
    const int outDefault = b.cashOrder(day(5), supplier, 200, 1, 0);
    // An order for a sum of 0 posts without writing a settlement row, which is why four documents
    // give three rows below.
    const int nothing = b.cashOrder(day(5), supplier, 0, 0, 2);
    for (int id : {out, outDefault, nothing})
        mustPost(kind::KasOrder, id);
    // The text still standing is the one from the bank line, as none of the three cash orders
    // posted after it replaces or clears it.
    EXPECT_EQ(lastError(), QStringLiteral("Оплата по документу зачислена")); // a cash order leaves the text alone
    EXPECT_EQ(
        select(QStringLiteral("SELECT kod_vid_doc, type_mhd, id_ka, summa FROM tRegDvigBabos ORDER BY ID")),
        (std::vector<QVariantMap>{{{"kod_vid_doc", 6}, {"type_mhd", -1}, {"id_ka", buyer}, {"summa", 500.0}},
                                  {{"kod_vid_doc", 7}, {"type_mhd", 2}, {"id_ka", supplier}, {"summa", -200.0}},
                                  {{"kod_vid_doc", 7}, {"type_mhd", 4}, {"id_ka", supplier}, {"summa", -200.0}}}));
    EXPECT_TRUE(isPosted(kind::KasOrder, nothing));
}

// 2 items need 1.5 units each, 3 in all: 2 from batch 1 at 10 and 1 from batch 2 at 12. That costs
// 32, so each item is entered at 16.
TEST_F(PostingTest, ProductionOrderCostsItsItemsByTheMaterialsTaken) {
    openingStock(1, w1, goods, 2, 10);
    openingStock(2, w1, goods, 5, 12);
    // Materials come out of the first warehouse given and the finished items go into the second.
    const int order = b.productionOrder(day(5), w1, w2);
    const int item = b.orderItem(order, productBase, QStringLiteral("Табурет"), 2);
    b.orderMaterial(order, item, goods, 1.5);
    mustPost(kind::ZakPro, order);

    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("kolvo"), kind::ZakPro, order),
              (std::vector<double>{-2, -1}));
    // The product registers get one row for the item line, not one per batch of material, and both
    // hold the same figures.
    for (const char* reg : {"tPRMRegDvigProd", "tPRMRegDvigToROL"})
        EXPECT_EQ(
            select(QStringLiteral("SELECT id_sklad, id_produkt, kolvo, cena, summa FROM %1").arg(QLatin1String(reg))),
            (std::vector<QVariantMap>{
                {{"id_sklad", w2}, {"id_produkt", item}, {"kolvo", 2.0}, {"cena", 16.0}, {"summa", 32.0}}}));
}

// Each item bears the cost of its own materials alone. The first takes 3 units at 10, so 30 or 10
// apiece; the second takes 2 x 1.25 = 2.5 hinges at 7, so 17.5 or 8.75 apiece. The service used on
// the first item goes to tRegUslug and does not raise its cost.
TEST_F(PostingTest, ProductionOrderCostsEachItemAndPricesServiceMaterials) {
    const int hinge = b.goods(QStringLiteral("Петля"));
    openingStock(1, w1, goods, 10, 10);
    openingStock(2, w1, hinge, 10, 7);
    const int type = b.priceType(QStringLiteral("Розница"));
    // Three prices from three dates: the order of 5 March must use the latest one already in
    // force, 7 from 4 March, and neither the older 5 nor the 9 that starts a day later.
    b.price(service, type, day(1), 5);
    b.price(service, type, day(4), 7);
    b.price(service, type, day(6), 9);
    const int order = b.productionOrder(day(5), w1, w2);
    // The price type is set on the item line, and the service material attached to this item is
    // priced by it.
    const int first = b.orderItem(order, productBase, QStringLiteral("Табурет"), 3, {{"id_type_cena", type}});
    const int second = b.orderItem(order, productBase, QStringLiteral("Стул"), 2);
    b.orderMaterial(order, first, goods, 1);
    b.orderMaterial(order, second, hinge, 1.25);
    // 3 x 0.33333 is 0.99999, and the register is expected to hold 1, so the quantity is rounded
    // before it is written.
    b.orderMaterial(order, first, service, 0.33333);
    mustPost(kind::ZakPro, order);

    EXPECT_EQ(select(QStringLiteral("SELECT id_produkt, kolvo, cena, summa FROM tPRMRegDvigProd ORDER BY ID")),
              (std::vector<QVariantMap>{{{"id_produkt", first}, {"kolvo", 3.0}, {"cena", 10.0}, {"summa", 30.0}},
                                        {{"id_produkt", second}, {"kolvo", 2.0}, {"cena", 8.75}, {"summa", 17.5}}}));
    EXPECT_EQ(select(QStringLiteral("SELECT id_tovar, kolvo, cena FROM tRegUslug")),
              (std::vector<QVariantMap>{{{"id_tovar", service}, {"kolvo", 1.0}, {"cena", 7.0}}}));
}

// The cost of one item is the cost of materials divided by the number of items, so a quantity of 0
// has no meaningful cost. Stock is plentiful here, which leaves the quantity as the one reason for
// refusal.
TEST_F(PostingTest, ProductionOrderWithoutItemQuantityIsRefused) {
    openingStock(1, w1, goods, 10, 10);
    const int order = b.productionOrder(day(5), w1, w2);
    b.orderMaterial(order, b.orderItem(order, productBase, QStringLiteral("Табурет"), 0), goods, 1);
    EXPECT_FALSE(post(kind::ZakPro, order));
    EXPECT_EQ(lastError(), QStringLiteral("Не указано количество изделия!\rИзделие: Табурет\rЗаказ на производство №1 "
                                          "от 05.03.2024 не проведен!"));
    EXPECT_TRUE(written(kind::ZakPro, order).empty());
}

// A production order made 2 items of 2 units of goods and 0.5 of a second
// material each, into warehouse 1.
class DisassemblyTest : public PostingTest {
protected:
    // The order uses 4 units of goods at 10 and 1 hinge at 6. Both items together cost 46, or 23
    // each, and lie in warehouse 1; the tests below rely on these figures.
    int hinge = 0, order = 0, item = 0;
    DisassemblyTest() {
        hinge = b.goods(QStringLiteral("Петля"));
        openingStock(3, w1, goods, 10, 10);
        openingStock(4, w1, hinge, 10, 6);
        order = b.productionOrder(day(2), w1, w1);
        item = b.orderItem(order, productBase, QStringLiteral("Табурет"), 2);
        b.orderMaterial(order, item, goods, 2);
        b.orderMaterial(order, item, hinge, 0.5);
        mustPost(kind::ZakPro, order);
    }
};

// Taking one item apart gives back what one item used, 2 units of goods and 0.5 of a hinge, into
// the batches they came from and at those batches' cost. With two rows in the item's history,
// counting materials once per row would return 4 and 1 instead.
TEST_F(DisassemblyTest, ReturnsMaterialsByTheirExactQuantity) {
    // One sale first, so the item's history has two rows.
    mustPost(kind::Raschod, b.sale(day(3), w1, buyer, {{item, 1, 50, 0, 1}}));
    const int dis = b.disassembly(day(5), {{item, 1}});
    mustPost(kind::DisasPRM, dis);
    EXPECT_EQ(values(QStringLiteral("tPRMRegDvigProd"), QStringLiteral("kolvo"), kind::DisasPRM, dis),
              (std::vector<double>{-1}));
    EXPECT_EQ(
        select(QStringLiteral("SELECT num_part, id_sklad, id_tovar, kolvo, cena, summa FROM tRegDvigToROL WHERE "
                              "kod_vid_doc=14 ORDER BY ID")),
        (std::vector<QVariantMap>{
            {{"num_part", 3}, {"id_sklad", w1}, {"id_tovar", goods}, {"kolvo", 2.0}, {"cena", 10.0}, {"summa", 20.0}},
            {{"num_part", 4}, {"id_sklad", w1}, {"id_tovar", hinge}, {"kolvo", 0.5}, {"cena", 6.0}, {"summa", 3.0}}}));
    // 2 made, 1 sold and 1 taken apart leave none of the item in the register.
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT SUM(kolvo) FROM tPRMRegDvigToROL")).toDouble(), 0);
}

// 3 items are asked for, with 2 in warehouse 1 and 1 in warehouse 2, so the document writes one
// outgoing row per warehouse, each at the cost found there: 23 and 11.
TEST_F(DisassemblyTest, TakesTheItemFromEveryWarehouseItLies) {
    // The second unit went to warehouse 2 (a return there), at the same cost.
    db::exec(
        QStringLiteral("INSERT INTO tPRMRegDvigToROL (dt_record, id_sklad, id_produkt, kod_vid_doc, id_doc, kolvo, "
                       "cena, summa, NDS_summa, NDSinSumma) VALUES (:d, %1, %2, 0, 0, 1, 11, 11, 0, 0)")
            .arg(w2)
            .arg(item),
        {{":d", day(3)}});
    const int dis = b.disassembly(day(5), {{item, 3}});
    mustPost(kind::DisasPRM, dis);
    EXPECT_EQ(
        select(QStringLiteral("SELECT id_sklad, kolvo, cena FROM tPRMRegDvigProd WHERE kod_vid_doc=14 ORDER BY ID")),
        (std::vector<QVariantMap>{{{"id_sklad", w1}, {"kolvo", -2.0}, {"cena", 23.0}},
                                  {{"id_sklad", w2}, {"kolvo", -1.0}, {"cena", 11.0}}}));
}

// 2 of the 2.5 items exist. The message names the missing part, 0.5 with a decimal comma, and not
// the quantity asked for, and the 2 that could be taken stay where they are.
TEST_F(DisassemblyTest, MissingItemsAreAShortage) {
    const int dis = b.disassembly(day(5), {{item, 2.5}});
    EXPECT_FALSE(post(kind::DisasPRM, dis));
    EXPECT_EQ(lastError(), QStringLiteral("На складе нет 0,5 Табурет!\rРазборка изделия  №1 от 05.03.2024 не "
                                          "проведен!\rКОД ОШИБКИ: 001"));
    EXPECT_TRUE(written(kind::DisasPRM, dis).empty());
}

// A reserve of 4 units and a sale made from it.
class BaseReserveTest : public PostingTest {
protected:
    // The reserve posts although the fixture has no stock at all, so reserving does not check what
    // is in the warehouse. Tests that need the sale to post add stock themselves.
    int reserve = 0;
    BaseReserveTest() {
        reserve = b.reserve(day(3), w1, buyer, {{goods, 4, 15}});
        mustPost(kind::Reserv, reserve);
    }
    // The sale asks for exactly what was reserved. The base id is the same in every test and
    // baseKind alone varies, so any difference in the outcome comes from the kind.
    int saleFrom(int baseKind) {
        return b.sale(day(5), w1, buyer, {{goods, 4, 15}}, {{"id_DocOsn", reserve}, {"typeDocOsn", baseKind}});
    }
    // Rows in this register carry no document kind, so they are counted by the reserve's id alone.
    int reserveRows() {
        return scalarInt(QStringLiteral("SELECT COUNT(*) FROM tRegReservTov WHERE id_doc=%1").arg(reserve));
    }
    // Returns the id of the sale that used up the reserve, or 0 while none has.
    int consumedBy() { return scalarInt(QStringLiteral("SELECT id_DocReal FROM tDocReserv WHERE ID=%1").arg(reserve)); }
};

// The same sale is tried twice, first without stock and then with it. Consuming the reserve is
// therefore part of the posting and is undone with it: a release made ahead of the stock check and
// kept would lose the buyer's reserve on a failed sale.
TEST_F(BaseReserveTest, ReleasedOnlyWhenTheSalePosts) {
    const int sale = saleFrom(kind::Reserv);
    EXPECT_FALSE(post(kind::Raschod, sale)); // no stock yet
    EXPECT_TRUE(isPosted(kind::Reserv, reserve));
    EXPECT_EQ(reserveRows(), 1);
    EXPECT_EQ(consumedBy(), 0);

    openingStock(1, w1, goods, 10, 10);
    mustPost(kind::Raschod, sale);
    // A successful sale changes three things in the reserve: the posted flag is cleared, its
    // register rows are removed and id_DocReal records the sale. That last mark is what blocks
    // posting it again below.
    EXPECT_FALSE(isPosted(kind::Reserv, reserve));
    EXPECT_EQ(reserveRows(), 0);
    EXPECT_EQ(consumedBy(), sale);

    // A consumed reserve cannot be posted again, and unposting the sale does
    // not give it back.
    EXPECT_FALSE(post(kind::Reserv, reserve));
    EXPECT_EQ(lastError(), QStringLiteral("Имеются документы владельцы!\rИзменение запрещено!"));
    ASSERT_TRUE(unpost(kind::Raschod, sale));
    EXPECT_EQ(reserveRows(), 0);
    EXPECT_EQ(consumedBy(), sale);
}

// A base kind of 0 is treated as a reserve, so a sale that names a base id without a kind still
// releases it.
TEST_F(BaseReserveTest, SalesStoredBeforeBaseKindsConsumeTheirReserve) {
    openingStock(1, w1, goods, 10, 10);
    mustPost(kind::Raschod, saleFrom(0));
    EXPECT_EQ(reserveRows(), 0);
}

// Each document table numbers its own rows, so an invoice or an order may have the same id as a
// reserve. The kind has to be looked at before the id is used, or an unrelated reserve would be
// released.
TEST_F(BaseReserveTest, InvoiceOrOrderAsBaseTouchesNoReserve) {
    openingStock(1, w1, goods, 10, 10);
    // Two sales of 4 units each fit into the stock of 10, and the reserve of 4, still standing,
    // does not stop the second one.
    for (int baseKind : {int(kind::Schet), int(kind::ZakPro)})
        mustPost(kind::Raschod, saleFrom(baseKind));
    EXPECT_TRUE(isPosted(kind::Reserv, reserve));
    EXPECT_EQ(reserveRows(), 1);
    EXPECT_EQ(consumedBy(), 0);
}

class ProductSaleTest : public PostingTest {
protected:
    // One item made from 3 units of goods at 10, so its cost is 30. The goods come from warehouse
    // 1 while the item lies in warehouse 2, which lets the tests tell the two warehouses apart.
    int item = 0;
    ProductSaleTest() {
        openingStock(1, w1, goods, 10, 10);
        const int order = b.productionOrder(day(2), w1, w2);
        item = b.orderItem(order, productBase, QStringLiteral("Табурет дубовый"), 1);
        b.orderMaterial(order, item, goods, 3);
        mustPost(kind::ZakPro, order);
    }
};

// One sale draws on two warehouses: goods from its own, items from the one in id_sklad_gp.
TEST_F(ProductSaleTest, ItemsLeaveTheFinishedGoodsWarehouse) {
    const int sale = b.sale(day(5), w1, buyer, {{goods, 1, 20}, {item, 1, 90, 0, 1}}, {{"id_sklad_gp", w2}});
    mustPost(kind::Raschod, sale);
    EXPECT_EQ(select(QStringLiteral("SELECT id_sklad, kolvo, cena, summa FROM tPRMRegDvigToROL WHERE kod_vid_doc=4")),
              (std::vector<QVariantMap>{{{"id_sklad", w2}, {"kolvo", -1.0}, {"cena", 30.0}, {"summa", -30.0}}}));
    // Cost and sale price stand side by side in the product sales row, 30 against 90, with a
    // positive quantity, while the movement row above is negative and at cost.
    EXPECT_EQ(select(QStringLiteral("SELECT id_KA, id_sklad, kolvo, cena_sebest, cena_realiz FROM tPRMRegRealProd")),
              (std::vector<QVariantMap>{
                  {{"id_KA", buyer}, {"id_sklad", w2}, {"kolvo", 1.0}, {"cena_sebest", 30.0}, {"cena_realiz", 90.0}}}));
    // The single value shows two things: goods left warehouse 1, and the item wrote no row in the
    // goods register.
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("id_sklad"), kind::Raschod, sale),
              (std::vector<double>{double(w1)}));
}

// Two different refusals. Where some items are found but too few, the text gives the shortfall (2
// asked, 1 there, so 1) with code 001; where the warehouse holds none, it names the item and the
// warehouse with code 002.
TEST_F(ProductSaleTest, MissingItemsAreShortages) {
    const int tooMany = b.sale(day(5), w1, buyer, {{item, 2, 90, 0, 1}}, {{"id_sklad_gp", w2}});
    EXPECT_FALSE(post(kind::Raschod, tooMany));
    EXPECT_EQ(lastError(), QStringLiteral("На складе нет 1 Табурет дубовый!\rРЕАЛИЗАЦИЯ ТМЦ №1 от 05.03.2024 не "
                                          "проведен!\rКОД ОШИБКИ: 001"));
    // Without id_sklad_gp the items are looked for in the sale's own warehouse, where none were
    // ever entered.
    const int elsewhere = b.sale(day(5), w1, buyer, {{item, 1, 90, 0, 1}});
    EXPECT_FALSE(post(kind::Raschod, elsewhere));
    // The warehouse looked in is named: the sale's own, not the finished-goods
    // warehouse the item lies in.
    EXPECT_EQ(lastError(), QStringLiteral("На складе нет запрошенного изделия!\rИзделие: Табурет дубовый\rСклад: "
                                          "Основной склад\rРеализация №2 от 05.03.2024 не проведен!\rКОД ОШИБКИ: 002"));
    EXPECT_TRUE(written(kind::Raschod, tooMany).empty());
    EXPECT_TRUE(written(kind::Raschod, elsewhere).empty());
}

class ReturnFromBuyerTest : public PostingTest {
protected:
    // The sale of 2 units spans two batches: the single unit of batch 7 at 10 and one unit of
    // batch 9 at 12. Returns can therefore show which batch they choose.
    int sale = 0;
    ReturnFromBuyerTest() {
        openingStock(7, w1, goods, 1, 10, 2);
        openingStock(9, w1, goods, 5, 12);
        sale = b.sale(day(2), w1, buyer, {{goods, 2, 20}});
        mustPost(kind::Raschod, sale);
    }
};

// Both units go back into batch 7, although it supplied one of them, at its cost of 10, so 20 in
// all. A return is not split over the batches of the sale.
TEST_F(ReturnFromBuyerTest, GoodsGoBackIntoTheFirstBatchOfTheSale) {
    const int ret =
        b.returnFromBuyer(day(5), w2, buyer, {{goods, 2, 20, 4}}, {{"id_doc_real", sale}, {"dt_doc_real", day(2)}});
    mustPost(kind::Vozwrat, ret);
    EXPECT_EQ(
        select(QStringLiteral("SELECT num_part, id_sklad, kolvo, cena, summa, NDS_summa FROM tRegDvigToROL WHERE "
                              "kod_vid_doc=10")),
        (std::vector<QVariantMap>{
            {{"num_part", 7}, {"id_sklad", w2}, {"kolvo", 2.0}, {"cena", 10.0}, {"summa", 20.0}, {"NDS_summa", 4.0}}}));
    // In the sales register a return is a negative sale: quantity and VAT sums turn negative,
    // while the prices per unit stay positive.
    EXPECT_EQ(select(QStringLiteral("SELECT num_part, kolvo, cena_P, NDS_summa_P, cena_R, NDS_summa_R FROM tRegRealTov "
                                    "WHERE kod_vid_doc=10")),
              (std::vector<QVariantMap>{{{"num_part", 7},
                                         {"kolvo", -2.0},
                                         {"cena_P", 10.0},
                                         {"NDS_summa_P", -4.0},
                                         {"cena_R", 20.0},
                                         {"NDS_summa_R", -4.0}}}));
    // The debt is valued at the return price, 2 x 20 = 40, not at cost, and is positive where a
    // sale's is negative.
    EXPECT_EQ(values(QStringLiteral("tRegDvigBabos"), QStringLiteral("summa"), kind::Vozwrat, ret),
              (std::vector<double>{40}));
}

// A return that names no sale searches by goods and date. From 5 March it finds the sale of 2
// March and its first batch, 7.
TEST_F(ReturnFromBuyerTest, WithoutASaleTheLatestSaleUpToTheReturnCounts) {
    const int ret = b.returnFromBuyer(day(5), w1, buyer, {{goods, 1, 20}});
    mustPost(kind::Vozwrat, ret);
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("num_part"), kind::Vozwrat, ret),
              (std::vector<double>{7}));

    // Dated a day before the sale, this return has nothing to match and is refused, so a later
    // sale is never picked for an earlier return.
    const int early = b.returnFromBuyer(day(1), w1, buyer, {{goods, 1, 20}});
    EXPECT_FALSE(post(kind::Vozwrat, early));
    EXPECT_EQ(lastError(), QStringLiteral("Не обнаружена реализация товара!\rТовар: Гвозди\rВозврат от покупателя №2 "
                                          "от 01.03.2024 не проведен!\rКОД ОШИБКИ: 003"));
}

// Posting a document that is already posted replaces its rows and does not add to them. Three
// rounds would otherwise leave three rows in place of one in every register.
TEST_F(PostingTest, RepostingLeavesOneSetOfRows) {
    openingStock(1, w1, goods, 10, 10);
    const int receipt = b.receipt(day(2), w1, supplier, {{goods, 5, 10}});
    const int sale = b.sale(day(5), w1, buyer, {{goods, 3, 15}, {service, 1, 10}}, {{"SumOplata", 5.0}});
    for (int round = 0; round < 3; ++round) {
        mustPost(kind::Prichod, receipt);
        mustPost(kind::Raschod, sale);
    }
    EXPECT_EQ(written(kind::Prichod, receipt),
              (std::map<QString, std::vector<double>>{
                  {"tRegDvigTMC", {5}}, {"tRegDvigToROL", {5}}, {"tRegDvigBabos", {50}}}));
    // The debt covers goods and service, 3 x 15 + 10 = 55, written as -55 and followed by the
    // payment of 5.
    EXPECT_EQ(written(kind::Raschod, sale), (std::map<QString, std::vector<double>>{{"tRegDvigTMC", {-3}},
                                                                                    {"tRegDvigToROL", {-3}},
                                                                                    {"tRegRealTov", {3}},
                                                                                    {"tRegUslug", {1}},
                                                                                    {"tRegDvigBabos", {-55, 5}}}));
}

// The zero line comes first and carries VAT of 3, so working out VAT per unit would divide by
// zero. It must be skipped without stopping the line after it, whose own VAT of 3 is the single
// value expected.
TEST_F(PostingTest, ZeroQuantityLinesTakeNothingAndNeverDivide) {
    openingStock(1, w1, goods, 10, 10);
    const int sale = b.sale(day(5), w1, buyer, {{goods, 0, 15, 3}, {goods, 2, 15, 3}});
    mustPost(kind::Raschod, sale);
    EXPECT_EQ(values(QStringLiteral("tRegRealTov"), QStringLiteral("NDS_summa_R"), kind::Raschod, sale),
              (std::vector<double>{3}));
}

// The logged sum is that of all the lines, 5 x 10 + 100.50 = 150.50, printed with a decimal comma.
TEST_F(PostingTest, EventLogLineUnlessAGroupPostingRuns) {
    const int receipt = b.receipt(day(5), w1, supplier, {{goods, 5, 10}, {service, 1, 100.5}});
    mustPost(kind::Prichod, receipt);
    EXPECT_EQ(select(QStringLiteral("SELECT kod_action, kod_INT, ActionStr, kod_STR FROM tListActionUsers")),
              (std::vector<QVariantMap>{
                  {{"kod_action", 1},
                   {"kod_INT", 1},
                   {"ActionStr", QStringLiteral("Документ поступление № 1 от 05.03.2024 проведен (150,50)")},
                   {"kod_STR", QString()}}}));

    // While the group flag is set, posting the receipt again logs nothing, but the reserve still
    // gets its line. The final count of 2 is the receipt's first line plus that one.
    gGroupPosting = true;
    mustPost(kind::Prichod, receipt);
    const int reserve = b.reserve(day(5), w1, buyer, {{goods, 1, 15}});
    mustPost(kind::Reserv, reserve);
    EXPECT_EQ(select(QStringLiteral("SELECT kod_action, ActionStr FROM tListActionUsers ORDER BY ID")).back(),
              (QVariantMap{{"kod_action", 5},
                           {"ActionStr", QStringLiteral("Документ резерв № 1 от 05.03.2024 проведен (15,00)")}}));
    EXPECT_EQ(scalarInt(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers")), 2);
}

// The ban covers whole days: the parameter says midnight of 4 March, yet a document of 18:00 that
// day is refused. Comparing the moments themselves would let it through.
TEST_F(PostingTest, NothingChangesOnOrBeforeTheBanDate) {
    openingStock(1, w1, goods, 10, 10);
    const int onBan = b.writeOff(QDateTime(QDate(2024, 3, 4), QTime(18, 0)), w1, {{goods, 1}});
    const int after = b.writeOff(day(5, 9), w1, {{goods, 1}});
    // Both documents are posted before the ban is set, so that there are rows and a posted flag
    // for the refused calls to leave alone.
    mustPost(kind::Spisan, onBan);
    mustPost(kind::Spisan, after);
    SetParApl(par::DateZapret, QDateTime(QDate(2024, 3, 4), QTime(0, 0)), c());

    EXPECT_FALSE(unpost(kind::Spisan, onBan));
    EXPECT_EQ(lastError(), QStringLiteral("Изменение документа запрещено!"));
    // Reposting is refused before the old rows are removed, so the document stays posted with its
    // row of -1. A reposting that fails later, at a write, ends unposted instead.
    EXPECT_FALSE(post(kind::Spisan, onBan));
    EXPECT_EQ(lastError(), QStringLiteral("Изменение документа запрещено!"));
    EXPECT_TRUE(isPosted(kind::Spisan, onBan));
    EXPECT_EQ(values(QStringLiteral("tRegDvigTMC"), QStringLiteral("kolvo"), kind::Spisan, onBan),
              (std::vector<double>{-1}));

    EXPECT_TRUE(unpost(kind::Spisan, after));
    // The ban text left by the refused calls must be gone after a successful unposting, so a
    // caller does not show an old reason.
    EXPECT_EQ(lastError(), QString());
    EXPECT_FALSE(isPosted(kind::Spisan, after));
}

} // namespace
} // namespace lv::test
