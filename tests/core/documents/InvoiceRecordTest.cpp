// The invoice for payment without a window: made products and goods priced
// with their VAT, the fill from a production order, the base it names, and
// what a stored invoice opens with.
#include "core/documents/InvoiceRecord.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/services/Rights.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"
#include "tests/fixtures/Users.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// Dates count back from today and sit at noon, so the fixture's order in time holds on whatever
// day it runs: prices 30 days back, the order 5, the invoice 1.
QDateTime daysAgo(int n) {
    return QDateTime(QDate::currentDate().addDays(-n), QTime(12, 0));
}

// GoogleTest builds a new fixture for each test, so one test's edits to these fields don't reach
// the next. Members are built in the order they are declared: the folder comes before the builder
// and outlives it.
class InvoiceRecordTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, skladGP = 0, buyer = 0, customer = 0, project = 0, retail = 0;
    int nails = 0, table = 0, chair = 0, order = 0;
    // IDs of the order's lines, in the order they were added. A made product on an invoice points
    // to one of these, not to its goods.
    int item[3] = {};

    InvoiceRecordTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        skladGP = b.warehouse(QStringLiteral("Склад ГП"));
        buyer = b.counterparty(QStringLiteral("Покупатель"));
        customer = b.counterparty(QStringLiteral("Заказчик"));
        project = b.project(QStringLiteral("Основной"));
        retail = b.priceType(QStringLiteral("Розничная"));
        nails = b.goods(QStringLiteral("Гвозди"), {{"ndsStavka", 18.0}});
        // Products (vid_nom 2): a table priced for the type, a chair not.
        table = b.goods(QStringLiteral("Стол"), {{"vid_nom", 2}, {"ndsStavka", 20.0}});
        chair = b.goods(QStringLiteral("Стул"), {{"vid_nom", 2}, {"ndsStavka", 20.0}});
        b.price(nails, retail, daysAgo(30), 50.0);
        b.price(table, retail, daysAgo(30), 1000.0);
        order = b.productionOrder(daysAgo(5), sklad, skladGP, {{"id_proect", project}});
        // The tables' own prices, 900 and 700, differ from the retail 1000 on purpose: the price
        // on an invoice line then shows which source was used.
        item[0] = b.orderItem(order, table, QStringLiteral("Стол дубовый"), 2, {{"cena", 900.0}});
        item[1] = b.orderItem(order, chair, QStringLiteral("Стул к столу"), 6, {{"cena", 150.0}});
        item[2] = b.orderItem(order, table, QStringLiteral("Стол малый"), 1, {{"cena", 700.0}});
        // The defaults have to be stored before startNew(), which takes the buyer and the other
        // references from them.
        setUserDefault(gUser.ID, defopt::KontraRaschod, buyer);
        setUserDefault(gUser.ID, defopt::SkladRaschod, sklad);
        setUserDefault(gUser.ID, defopt::ProectRaschod, project);
        setUserDefault(gUser.ID, defopt::TypeCenaRaschod, retail);
    }

    // A new invoice of the buyer's defaults, priced by the retail type.
    std::unique_ptr<InvoiceRecord> newInvoice(int vatMode = 0, int vatInside = 0) {
        auto r = std::make_unique<InvoiceRecord>();
        r->startNew();
        r->setVatMode(vatMode);
        r->setValue(QStringLiteral("ndsInSumma"), vatInside);
        // Yesterday is later than each price date used here, 30 and 10 days back, so those prices
        // are already in force for the invoice.
        r->setDate(daysAgo(1));
        return r;
    }
    // Reads the rows straight from the database, past the record's own view of them. An unsaved
    // invoice has its rows in tTabSchetTMP, a saved one in tTabSchet. Sorting by ID gives the
    // order of adding, which the tests rely on when they index the result.
    static std::vector<QSqlRecord> lines(const QString& table, int id) {
        db::Query q(QStringLiteral("SELECT * FROM %1 WHERE id_doc=%2 ORDER BY ID").arg(table).arg(id));
        q.exec();
        std::vector<QSqlRecord> out;
        while (q.next())
            out.push_back(q.record());
        return out;
    }
};

TEST_F(InvoiceRecordTest, FilledFromAProductionOrder) {
    auto r = newInvoice(1);
    ASSERT_TRUE(r->FillFromBaseDoc(kind::ZakPro, order));
    EXPECT_TRUE(r->isChanged());

    // One made product per order line, with the order's quantity; priced by
    // the type where its goods have a price, else at the line's own price.
    const auto l = lines(QStringLiteral("tTabSchetTMP"), r->id());
    // An ASSERT, because the loop below indexes three rows and would run past the end of a shorter
    // result.
    ASSERT_EQ(l.size(), 3u);
    const double kolvo[3] = {2, 6, 1};
    // Both tables take the retail 1000 over their own 900 and 700; the chair has no retail price
    // and keeps 150.
    const double cena[3] = {1000, 150, 1000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(l[i].value("id_tovar").toInt(), item[i]);
        EXPECT_EQ(l[i].value("vid_tov").toInt(), 1);
        EXPECT_DOUBLE_EQ(l[i].value("kolvo").toDouble(), kolvo[i]);
        EXPECT_DOUBLE_EQ(l[i].value("cena").toDouble(), cena[i]);
        EXPECT_DOUBLE_EQ(l[i].value("summa").toDouble(), kolvo[i] * cena[i]);
        // VAT comes on top of the sum here, so it is a plain 20 %: two tables make 2000 and carry
        // 400, six chairs make 900 and carry 180.
        EXPECT_DOUBLE_EQ(l[i].value("ndsSumma").toDouble(), kolvo[i] * cena[i] * 0.2);
    }
    // The order has no customer: the buyer stays; the warehouse is the
    // order's finished-goods one.
    EXPECT_EQ(r->refId("id_kontra"), buyer);
    EXPECT_EQ(r->refId("id_sklad"), skladGP);
    EXPECT_EQ(r->refName("id_sklad"), QStringLiteral("Склад ГП"));
    const QString base = QStringLiteral(" ЗАКАЗ № 1 от ") + formatDate(daysAgo(5)) + QStringLiteral(" г.");
    EXPECT_EQ(r->baseText(), base);

    ASSERT_TRUE(r->save().ok());
    const int id = r->id();
    EXPECT_EQ(lines(QStringLiteral("tTabSchet"), id).size(), 3u);
    // The base is stored as a pair, its type and its ID; load() needs both to find the order
    // again.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT typeDocOsn FROM tDocSchet WHERE ID=%1").arg(id)).toInt(), 12);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_DocOsn FROM tDocSchet WHERE ID=%1").arg(id)).toInt(), order);
    r->close();

    // Opened again, it names its order; once the order is gone, it names none.
    InvoiceRecord again;
    ASSERT_TRUE(again.load(id));
    EXPECT_EQ(again.baseText(), base);
    again.close();
    // Deleted behind the record's back, so the stored invoice still holds the ID of an order that
    // is gone.
    db::exec(QStringLiteral("DELETE FROM tPRMDocSakaz WHERE ID=%1").arg(order));
    InvoiceRecord orphan;
    ASSERT_TRUE(orphan.load(id));
    EXPECT_EQ(orphan.baseText(), QString());
    // Loading succeeds all the same and drops the dead reference, without marking the invoice as
    // changed.
    EXPECT_EQ(orphan.baseId(), 0);
    EXPECT_FALSE(orphan.isChanged());
}

TEST_F(InvoiceRecordTest, TheOrdersCustomerBecomesTheBuyerAndAMissingOrderFillsNothing) {
    // The fixture's order has no customer, so one is written in before the fill.
    db::exec(QStringLiteral("UPDATE tPRMDocSakaz SET id_ka=%1 WHERE ID=%2").arg(customer).arg(order));
    auto r = newInvoice();
    ASSERT_TRUE(r->FillFromProdOrder(order));
    EXPECT_EQ(r->refId("id_kontra"), customer);
    EXPECT_EQ(r->refName("id_kontra"), QStringLiteral("Заказчик"));

    InvoiceRecord none;
    none.startNew();
    EXPECT_FALSE(none.FillFromBaseDoc(kind::ZakPro, order + 100));
    // The ID is that of a real order, but the kind is another one, so the fill must refuse it.
    EXPECT_FALSE(none.FillFromBaseDoc(kind::Reserv, order));
    EXPECT_EQ(none.lineCount(), 0);
    // A refused fill leaves the new invoice as startNew() made it: no lines, no change mark, the
    // default buyer.
    EXPECT_FALSE(none.isChanged());
    EXPECT_EQ(none.refId("id_kontra"), buyer);
}

TEST_F(InvoiceRecordTest, GoodsCarryTheirVatFromTheStartAndTheBuyerPaysItOnTop) {
    auto r = newInvoice(1, 0);
    ASSERT_EQ(r->addGoods(nails), QString());
    // addGoods() answers with the refusal's text, empty on success. The table is a product
    // (vid_nom 2), so it is turned away and adds no row.
    EXPECT_EQ(r->addGoods(table), doctext::kProductRefused);
    const auto l = lines(QStringLiteral("tTabSchetTMP"), r->id());
    ASSERT_EQ(l.size(), 1u);
    EXPECT_DOUBLE_EQ(l[0].value("ndsStavka").toDouble(), 18);
    EXPECT_DOUBLE_EQ(l[0].value("ndsSumma").toDouble(), 9);
    EXPECT_DOUBLE_EQ(r->totals().ndsSumma, 9);
    // One piece at 50 with 18 % on top: 50 + 9 = 59.
    EXPECT_DOUBLE_EQ(r->payable(), 59);

    // A quantity, then a price: the sum and its VAT follow; 0 stays 0.
    const int key = l[0].value("ID").toInt();
    r->editLine(key, QStringLiteral("kolvo"), 3);
    r->editLine(key, QStringLiteral("cena"), 100);
    // Each edit recalculates the line: 3 × 50 = 150 after the quantity, then 3 × 100 = 300 after
    // the price, with 54 of VAT.
    EXPECT_DOUBLE_EQ(r->totals().summa, 300);
    EXPECT_DOUBLE_EQ(r->totals().ndsSumma, 54);
    r->editLine(key, QStringLiteral("kolvo"), 0);
    EXPECT_DOUBLE_EQ(r->line(key)->value("kolvo").toDouble(), 0);
    EXPECT_DOUBLE_EQ(r->payable(), 0);
}

TEST_F(InvoiceRecordTest, WithoutAPriceTypeGoodsComeWithoutQuantityOrPrice) {
    auto r = newInvoice();
    // Cleared before the goods are added, since a line takes its price at that moment.
    r->setRef(QStringLiteral("id_typeCena"), 0, QString());
    ASSERT_EQ(r->addGoods(nails), QString());
    const auto l = lines(QStringLiteral("tTabSchetTMP"), r->id());
    ASSERT_EQ(l.size(), 1u);
    // Null, not 0: the cells stay empty until someone fills them.
    EXPECT_TRUE(l[0].value("kolvo").isNull());
    EXPECT_TRUE(l[0].value("cena").isNull());
    // A quantity alone gives a sum of 0 until a price is typed.
    r->editLine(l[0].value("ID").toInt(), QStringLiteral("kolvo"), 4);
    EXPECT_DOUBLE_EQ(r->totals().summa, 0);
}

TEST_F(InvoiceRecordTest, RepricingTakesAMadeProductsOwnPriceWhereItsGoodsHaveNone) {
    auto r = newInvoice(1, 1);
    r->addProduct(item[1], 2);
    r->addGoods(nails);
    // The chair gets a retail price later; the nails lose theirs.
    b.price(chair, retail, daysAgo(10), 180.0);
    db::exec(QStringLiteral("DELETE FROM tCena WHERE Id_Tovar=%1").arg(nails));
    // Repricing looks up each line anew. The chair leaves its order price of 150 for the retail
    // 180, two pieces making 360.
    r->ReCalcTablCena();
    const auto l = lines(QStringLiteral("tTabSchetTMP"), r->id());
    EXPECT_DOUBLE_EQ(l[0].value("cena").toDouble(), 180);
    EXPECT_DOUBLE_EQ(l[0].value("summa").toDouble(), 360);
    EXPECT_DOUBLE_EQ(l[0].value("ndsSumma").toDouble(), 60); // 360 × 20 / 120, VAT inside
    // Plain goods have no order line to fall back on, so the price drops to 0 and the old 50 is
    // not kept.
    EXPECT_DOUBLE_EQ(l[1].value("cena").toDouble(), 0);

    db::exec(QStringLiteral("DELETE FROM tCena WHERE Id_Tovar=%1").arg(chair));
    r->ReCalcTablCena();
    // With the retail price gone, the chair returns to its order line's 150, not to the 180 it had
    // last.
    EXPECT_DOUBLE_EQ(lines(QStringLiteral("tTabSchetTMP"), r->id())[0].value("cena").toDouble(), 150);
}

TEST_F(InvoiceRecordTest, AStoredInvoiceOpensWithItsVatAsItsLinesCarryIt) {
    // Zero-rate goods in VAT mode: the invoice opens again without VAT.
    const int free = b.goods(QStringLiteral("Без НДС"), {{"ndsStavka", 0.0}});
    b.price(free, retail, daysAgo(30), 10.0);
    auto zero = newInvoice(1, 0);
    zero->addGoods(free);
    ASSERT_TRUE(zero->save().ok());
    zero->close();
    InvoiceRecord z;
    // The ID can still be read from a record after close().
    ASSERT_TRUE(z.load(zero->id()));
    // Saved in mode 1 but opened in mode 0: the mode follows the lines' VAT, and here that is nil.
    EXPECT_EQ(z.vatMode(), 0);
    EXPECT_EQ(z.vatText(), QStringLiteral("без НДС"));
    z.close();

    // VAT inside the prices survives the table's own spelling of the column.
    auto inside = newInvoice(1, 1);
    inside->addGoods(nails);
    ASSERT_TRUE(inside->save().ok());
    inside->close();
    InvoiceRecord in;
    ASSERT_TRUE(in.load(inside->id()));
    EXPECT_EQ(in.vatMode(), 1);
    EXPECT_EQ(in.vatInSum(), 1);
    EXPECT_EQ(in.vatText(), QStringLiteral("НДС - в сумме"));
    // An unrelated edit makes the loaded invoice worth saving again; the second save must keep the
    // VAT flag it was loaded with.
    in.setValue(QStringLiteral("koment"), QStringLiteral("ещё раз"));
    ASSERT_TRUE(in.save().ok());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT NDSinSumma FROM tDocSchet WHERE ID=%1").arg(in.id())).toInt(), 1);
    // VAT inside a price of 50 at 18 % is 50 × 18 / 118 = 7.627…, stored in the header as 7.63.
    EXPECT_DOUBLE_EQ(
        db::scalar(QStringLiteral("SELECT ndsSummaDoc FROM tDocSchet WHERE ID=%1").arg(in.id())).toDouble(),
        roundTo(50.0 * 18 / 118, 2));
}

} // namespace
} // namespace lv::test
