// The goods receipt without a window: its batch, line prices and VAT, the
// planned sale prices and the prices it stores.
#include "core/documents/ReceiptRecord.h"

#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Prices.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// Noon keeps the day clear of midnight and gives the dates a time of day, which the batch test
// expects to be dropped.
QDateTime daysAgo(int n) {
    return QDateTime(QDate::currentDate().addDays(-n), QTime(12, 0));
}

// The fixture has goods with different VAT rates, each with a purchase and a retail price. Tests
// take a receipt from newReceipt(), add goods, and then read the lines back from the temporary
// table, which is where the record keeps them while it is open.
class ReceiptRecordTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, supplier = 0, other = 0, project = 0, purchase = 0, retail = 0, nails = 0, paint = 0;

    ReceiptRecordTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        supplier = b.counterparty(QStringLiteral("Поставщик"));
        other = b.counterparty(QStringLiteral("Другой поставщик"));
        project = b.project(QStringLiteral("Основной"));
        purchase = b.priceType(QStringLiteral("Закупочная"));
        retail = b.priceType(QStringLiteral("Розничная"));
        // The rates differ, 20 and 10, so a VAT sum worked out with the wrong goods' rate would
        // show.
        nails = b.goods(QStringLiteral("Гвозди"), {{"ndsStavka", 20.0}});
        paint = b.goods(QStringLiteral("Краска"), {{"ndsStavka", 10.0}});
        // The prices are a month old and so in force on each date the tests use. The retail ones
        // are not a plain markup on the purchase ones, so the source of a planned price can be
        // told from its value.
        b.price(nails, purchase, daysAgo(30), 47.30);
        b.price(nails, retail, daysAgo(30), 60.00);
        b.price(paint, purchase, daysAgo(30), 200.00);
        b.price(paint, retail, daysAgo(30), 250.00);
        // The rights to receipts are a global that outlives the fixture, so each test sets them
        // anew.
        gRightsPost = TRights{true, true, true, true, true, true};
    }

    // A new receipt of the supplier, priced by the purchase price type, the
    // planned prices by the retail one.
    std::unique_ptr<ReceiptRecord> newReceipt(int vatMode = 0) {
        auto r = std::make_unique<ReceiptRecord>();
        // startNew() comes first, since the fields set below belong to the new receipt.
        r->startNew();
        r->setRef(QStringLiteral("id_kontra"), supplier, QStringLiteral("Поставщик"));
        r->setRef(QStringLiteral("id_sklad"), sklad, QStringLiteral("Склад"));
        r->setRef(QStringLiteral("id_proect"), project, QStringLiteral("Основной"));
        // The price type and the date must be set before goods are added, because addGoods() takes
        // the line's price from them.
        r->setRef(QStringLiteral("id_typeCena"), purchase, QStringLiteral("Закупочная"));
        r->setVatMode(vatMode);
        r->setDate(daysAgo(2));
        // The sale price type belongs to the planning settings and not to the receipt's fields.
        // Without it there is no price list to take the planned prices from.
        r->planning().saleType = {retail, QStringLiteral("Розничная")};
        return r;
    }
    // Finds the line under r.id(), which works before the first save too. The goods must be on the
    // receipt once, as only the first row found is returned. EXPECT is used because ASSERT cannot
    // return from a function with a result.
    static QSqlRecord lineOf(ReceiptRecord& r, int goods) {
        db::Query q(
            QStringLiteral("SELECT * FROM tTabPrichodTMP WHERE id_doc=%1 AND id_tovar=%2").arg(r.id()).arg(goods));
        q.exec();
        EXPECT_TRUE(q.next());
        return q.record();
    }
    static double planned(ReceiptRecord& r, int goods) { return lineOf(r, goods).value("cenaR").toDouble(); }
    // The ID of the line's temporary row, by which editLine() finds it.
    static int key(ReceiptRecord& r, int goods) { return lineOf(r, goods).value("ID").toInt(); }
};

TEST_F(ReceiptRecordTest, AGoodsLineIsPricedWithItsVatFromTheStart) {
    auto r = newReceipt(1);
    ASSERT_EQ(r->addGoods(nails), QString());
    const QSqlRecord l = lineOf(*r, nails);
    EXPECT_DOUBLE_EQ(l.value("kolvo").toDouble(), 1);
    EXPECT_DOUBLE_EQ(l.value("cena").toDouble(), 47.30);
    // A quantity of 1 at 47.30. The VAT on top is 47.30 * 20 / 100 = 9.46 and is kept in its own
    // column, so the sum stays 47.30.
    EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), 47.30);
    EXPECT_DOUBLE_EQ(l.value("ndsStavka").toDouble(), 20);
    EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), 9.46); // on top
    EXPECT_DOUBLE_EQ(l.value("cenaR").toDouble(), 60.00);
    EXPECT_DOUBLE_EQ(r->totals().ndsSumma, 9.46);

    // Goods without a price of the type come without quantity and price.
    const int bolts = b.goods(QStringLiteral("Болты"));
    ASSERT_EQ(r->addGoods(bolts), QString());
    const QSqlRecord empty = lineOf(*r, bolts);
    // The columns are NULL and not 0, which tells a missing price from a price of nothing.
    EXPECT_TRUE(empty.value("kolvo").isNull());
    EXPECT_TRUE(empty.value("cena").isNull());

    // A product is never a line of a receipt.
    const int stool = b.goods(QStringLiteral("Табурет"), {{"vid_nom", 2}});
    EXPECT_EQ(r->addGoods(stool), ReceiptRecord::kProductRefused);
    // The nails and the bolts; the refused stool left no line behind.
    EXPECT_EQ(r->lineCount(), 2);
}

TEST_F(ReceiptRecordTest, TheInGridEditorWritesPricesSumsAndVat) {
    auto r = newReceipt(1);
    // Moves the VAT from on top of the sum to inside it, so it is now sum * rate / (100 + rate).
    r->setValue(QStringLiteral("ndsInSumma"), 1);
    ASSERT_EQ(r->addGoods(paint), QString());
    const int k = key(*r, paint);
    // The cases run in order on one line, each starting from what the last one left. A typed
    // quantity or price recounts the sum, a typed sum recounts the price: 100 / 3 = 33.3333, with
    // VAT of 100 * 10 / 110 = 9.09. A price of 10 then gives 3 * 10 = 30 and 2.73.
    struct Case {
        const char* field;
        double typed;
        double kolvo, cena, summa, nds;
    } cases[] = {
        {"kolvo", 3, 3, 200, 600, 54.55}, // VAT inside: 600 * 10 / 110
        {"kolvo", 0, 1, 200, 200, 18.18}, // 0 counts as 1
        {"kolvo", 3, 3, 200, 600, 54.55}, {"summa", 100, 3, 33.3333, 100, 9.09}, {"cena", 10, 3, 10, 30, 2.73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.typed);
        ASSERT_EQ(r->editLine(k, QString::fromLatin1(c.field), c.typed), QString());
        const QSqlRecord l = lineOf(*r, paint);
        EXPECT_DOUBLE_EQ(l.value("kolvo").toDouble(), c.kolvo);
        EXPECT_DOUBLE_EQ(l.value("cena").toDouble(), c.cena);
        EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), c.summa);
        EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), c.nds);
    }
    // The planned sale price is simply written, whatever the price list says.
    ASSERT_EQ(r->editLine(k, QStringLiteral("cenaR"), 12.5), QString());
    EXPECT_DOUBLE_EQ(planned(*r, paint), 12.5);

    // A sum typed on a line without quantity is refused, not divided by zero.
    const int bolts = b.goods(QStringLiteral("Болты"));
    ASSERT_EQ(r->addGoods(bolts), QString());
    // The bolts have no price, so their quantity is NULL and a price cannot be worked out from the
    // sum. The next check shows that the typed sum was not kept either.
    EXPECT_EQ(r->editLine(key(*r, bolts), QStringLiteral("summa"), 100), ReceiptRecord::kNoQuantity);
    EXPECT_TRUE(lineOf(*r, bolts).value("summa").isNull());
}

TEST_F(ReceiptRecordTest, PlannedPrices) {
    auto r = newReceipt();
    ASSERT_EQ(r->addGoods(nails), QString());
    EXPECT_DOUBLE_EQ(planned(*r, nails), 60.00); // the retail price list

    // 20 % over 47.30 is 56.76: to tenths 56.80
    r->planning().markup = 20;
    // The argument sets the rounding: -1 is to tenths, -2 to hundredths. 47.30 * 1.2 = 56.76
    // becomes 56.80 here.
    r->CalcCenaR(-1);
    EXPECT_DOUBLE_EQ(planned(*r, nails), 56.80);
    // the next save fills them again at kopecks, the markup still in force
    ASSERT_TRUE(r->save().ok());
    EXPECT_DOUBLE_EQ(planned(*r, nails), 56.76);

    // markup 0 confirmed in the dialog: the purchase prices, once
    r->planning().markup = 0;
    r->planning().purchaseOnce = true;
    // With no markup the planned price would come from the sale price list. purchaseOnce makes
    // this one call take the purchase price of 47.30 instead, and is then cleared.
    r->CalcCenaR(-2);
    EXPECT_DOUBLE_EQ(planned(*r, nails), 47.30);
    EXPECT_FALSE(r->planning().purchaseOnce);
    // The save fills the planned prices again. The flag is spent and the markup is 0, so the price
    // list's 60.00 returns.
    ASSERT_TRUE(r->save().ok());
    EXPECT_DOUBLE_EQ(planned(*r, nails), 60.00);
    const int id = r->id();
    r->close();

    // A new opening starts without markup: the sale prices.
    ReceiptRecord again;
    ASSERT_TRUE(again.load(id));
    // The planning settings are not loaded with the receipt, so the sale type is given again. Its
    // name may be empty, as the price is found by the ID.
    again.planning().saleType = {retail, QString()};
    again.CalcCenaR(-2);
    EXPECT_DOUBLE_EQ(planned(again, nails), 60.00);
    again.close();
}

TEST_F(ReceiptRecordTest, PlannedPricesAreStoredOnlyWhereTheyDiffer) {
    auto r = newReceipt();
    ASSERT_EQ(r->addGoods(nails), QString());
    ASSERT_EQ(r->addGoods(paint), QString());
    // The day from which the new prices apply. It lies between the two dates checked below, so the
    // price three days ago must still be the old one.
    r->planning().date = daysAgo(1);
    // SetNewCenaR() returns the number of prices it stored: 0 when none differ, and -1 when there
    // is no sale price type to store them under.
    EXPECT_EQ(r->SetNewCenaR(), 0); // both equal the price list
    r->editLine(key(*r, nails), QStringLiteral("cenaR"), 65.0);
    const int before = rowCount("tCena");
    EXPECT_EQ(r->SetNewCenaR(), 1);
    // The new price is a row of its own and the old one stays, which keeps the price history
    // readable by date.
    EXPECT_EQ(rowCount("tCena"), before + 1);
    EXPECT_DOUBLE_EQ(GetPrice(nails, retail, daysAgo(0)), 65.0);
    EXPECT_DOUBLE_EQ(GetPrice(nails, retail, daysAgo(3)), 60.0);

    // Without a sale price type nothing is stored under type 0.
    r->planning().saleType = {};
    EXPECT_EQ(r->SetNewCenaR(), -1);
    EXPECT_EQ(rowCount("tCena", "Id_TypeCen=0"), 0);
}

TEST_F(ReceiptRecordTest, PurchasePricesGoToThePriceListOfTheDocumentsType) {
    auto r = newReceipt();
    ASSERT_EQ(r->addGoods(nails), QString());
    ASSERT_EQ(r->addGoods(paint), QString());
    EXPECT_EQ(r->setPurchasePrices(), 0); // unchanged prices write nothing
    // The paint's price differs from the list's 200, so one price is written, and it is in the
    // list to the kopeck: 210.004 as 210.00.
    r->editLine(key(*r, paint), QStringLiteral("cena"), 210.004);
    EXPECT_EQ(r->setPurchasePrices(), 1);
    // Asked for at the receipt's own date, so the price has to be in force from then and not from
    // today.
    EXPECT_DOUBLE_EQ(GetPrice(paint, purchase, r->date()), 210.00);
    r->setRef(QStringLiteral("id_typeCena"), 0, QString());
    // Without a price type the answer is -1, not the 0 of unchanged prices, and no row appears
    // under type 0.
    EXPECT_EQ(r->setPurchasePrices(), -1);
    EXPECT_EQ(rowCount("tCena", "Id_TypeCen=0"), 0);
}

TEST_F(ReceiptRecordTest, TheBatchIsCreatedWithTheFirstSaveAndFollowsTheReceipt) {
    auto r = newReceipt();
    ASSERT_EQ(r->addGoods(nails), QString());
    // No batch number is taken before the first save, so a receipt that is given up uses none.
    EXPECT_EQ(r->batch(), 0);
    ASSERT_TRUE(r->save().ok());
    const int part = r->batch();
    ASSERT_GT(part, 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT NumPart FROM tDocPrichod WHERE ID=%1").arg(r->id())).toInt(), part);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_ka FROM tPart WHERE NumPart=%1").arg(part)).toInt(), supplier);

    // Changes the supplier and the date of a stored receipt. The batch must take over both while
    // keeping its number, or goods already tied to that number would lose their batch.
    r->setRef(QStringLiteral("id_kontra"), other, QStringLiteral("Другой поставщик"));
    r->setDate(daysAgo(4));
    ASSERT_TRUE(r->save().ok());
    EXPECT_EQ(r->batch(), part);
    // Still one row, so the second save updated the batch and did not make another.
    EXPECT_EQ(rowCount("tPart"), 1);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_ka FROM tPart WHERE NumPart=%1").arg(part)).toInt(), other);
    // The batch holds the day alone: noon of the receipt's date becomes the start of that day.
    EXPECT_EQ(db::fromDbDateTime(db::scalar(QStringLiteral("SELECT DatePart FROM tPart WHERE NumPart=%1").arg(part))),
              db::dayStart(daysAgo(4).date()));
    r->close();
}

TEST_F(ReceiptRecordTest, RepricingFollowsTheVatModeAndMarksTheReceiptChanged) {
    auto r = newReceipt(1);
    ASSERT_EQ(r->addGoods(nails), QString());
    // Two at 47.30 make a sum of 94.60, the base of the VAT figures below.
    r->editLine(key(*r, nails), QStringLiteral("kolvo"), 2);
    ASSERT_TRUE(r->save().ok());
    // The save has cleared the mark, so a change reported further down must come from the steps
    // after it.
    EXPECT_FALSE(r->isChanged());
    r->setVatMode(0);
    // The new mode reaches the stored lines through this call. VAT becomes 0, but the rate stays
    // on the line, which is what lets the switch back work it out again.
    r->ReCalcTablCena();
    EXPECT_TRUE(r->isChanged());
    QSqlRecord l = lineOf(*r, nails);
    EXPECT_DOUBLE_EQ(l.value("ndsStavka").toDouble(), 20); // the rate stays
    EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), 0);
    EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), 94.60);
    r->setVatMode(1);
    r->ReCalcTablCena();
    // Back on top of the sum: 94.60 * 20 / 100 = 18.92.
    EXPECT_DOUBLE_EQ(lineOf(*r, nails).value("ndsSumma").toDouble(), 18.92);
    EXPECT_EQ(r->vatText(), QStringLiteral("НДС - сверху"));
    r->close();
}

TEST_F(ReceiptRecordTest, AStoredReceiptWithoutVatReopensWithoutVat) {
    auto r = newReceipt(1);
    // The rate is 0, so the line carries no VAT although the receipt was made with VAT on top.
    const int bolts = b.goods(QStringLiteral("Болты"), {{"ndsStavka", 0.0}});
    b.price(bolts, purchase, daysAgo(30), 3.0);
    ASSERT_EQ(r->addGoods(bolts), QString());
    ASSERT_TRUE(r->save().ok());
    const int id = r->id();
    r->close();
    ReceiptRecord again;
    ASSERT_TRUE(again.load(id));
    // The receipt was saved in mode 1 but comes back in mode 0, so the mode on opening does not
    // simply repeat the one last set.
    EXPECT_EQ(again.vatMode(), 0);
    EXPECT_EQ(again.vatText(), QStringLiteral("без НДС"));
    EXPECT_EQ(again.cashDesk(), gDefKassa);
    again.close();
}

} // namespace
} // namespace lv::test
