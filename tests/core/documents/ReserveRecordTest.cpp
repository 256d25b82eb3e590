// The reserve without a window: its lines at sale prices (sums never
// rounded, VAT to the kopeck), and the sale that owns it once it realised
// the reserve, which no save of the reserve may take away.
#include "core/documents/ReserveRecord.h"

#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/posting/PostDocument.h"
#include "core/util/Format.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// Every date is pinned to noon, so two calls with different offsets land on different calendar
// days whatever hour the test runs. The tests lean on that order: prices 30 days back, reserves 3
// or 2 days back, the sale 1 day back.
QDateTime daysAgo(int n) {
    return QDateTime(QDate::currentDate().addDays(-n), QTime(12, 0));
}

class ReserveRecordTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
    int sklad = 0, buyer = 0, project = 0, retail = 0, nails = 0, paint = 0, delivery = 0;

    // The price of 33.335 has a third decimal on purpose: a sum rounded to the kopeck anywhere
    // would show at once in the expected values. Both prices are dated well before any document
    // here, so they are already in force on each document's date.
    ReserveRecordTest() {
        sklad = b.warehouse(QStringLiteral("Склад"));
        buyer = b.counterparty(QStringLiteral("Покупатель"));
        project = b.project(QStringLiteral("Основной"));
        retail = b.priceType(QStringLiteral("Розничная"));
        nails = b.goods(QStringLiteral("Гвозди"), {{"ndsStavka", 18.0}});
        paint = b.goods(QStringLiteral("Краска"), {{"ndsStavka", 10.0}});
        delivery = b.service(QStringLiteral("Доставка"));
        b.price(nails, retail, daysAgo(30), 33.335);
        b.price(paint, retail, daysAgo(30), 250.00);
        // The rights are a global, not part of the database folder, so they are set again for each
        // test.
        gRightsReal = TRights{true, true, true, true, true, true};
    }

    // A negative price type stands for the retail one; 0 is passed on as it is and means a reserve
    // with no price type. The header is filled before any line exists, because adding goods reads
    // the price type and the VAT mode from it.
    std::unique_ptr<ReserveRecord> newReserve(int vatMode = 1, int priceType = -1) {
        auto r = std::make_unique<ReserveRecord>();
        r->startNew();
        r->setRef(QStringLiteral("id_kontra"), buyer, QStringLiteral("Покупатель"));
        r->setRef(QStringLiteral("id_sklad"), sklad, QStringLiteral("Склад"));
        r->setRef(QStringLiteral("id_proect"), project, QStringLiteral("Основной"));
        r->setRef(QStringLiteral("id_typeCena"), priceType < 0 ? retail : priceType, QStringLiteral("Розничная"));
        r->setVatMode(vatMode);
        r->setDate(daysAgo(2));
        return r;
    }
    // Reads the line with the highest ID in the working copy, so it is the only line just while a
    // test adds one. Call it after a line was added: with no rows MAX(ID) is null, the key becomes
    // 0 and there is no line to dereference.
    static QSqlRecord onlyLine(const ReserveRecord& r) {
        const int key =
            db::scalar(QStringLiteral("SELECT MAX(ID) FROM tTabReservTMP WHERE id_doc=%1").arg(r.id())).toInt();
        return *r.line(key);
    }
    static int onlyKey(const ReserveRecord& r) {
        return db::scalar(QStringLiteral("SELECT MAX(ID) FROM tTabReservTMP WHERE id_doc=%1").arg(r.id())).toInt();
    }
    // A posted sale made from the reserve, stored with the base kind given
    // (0 as sales stored before they kept it).
    int saleFrom(int reserve, int baseKind) {
        // The sale has no lines of its own; what ties it to the reserve is id_DocOsn, and posting
        // it is what writes the sale's ID into the reserve's id_DocReal.
        const int sale = b.document(kind::Raschod, daysAgo(1),
                                    {{"id_kontra", buyer},
                                     {"id_sklad", sklad},
                                     {"id_proect", project},
                                     {"id_DocOsn", reserve},
                                     {"typeDocOsn", baseKind},
                                     {"summadoc", 0.0},
                                     {"ndsInSumma", 0}});
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(PostDocument(kind::Raschod, sale, true)) << lastError().toStdString();
        return sale;
    }
};

TEST_F(ReserveRecordTest, LineSumsAreNeverRoundedButTheirVatIs) {
    // Each sum is kolvo × 33.335 kept whole: 3 gives 100.005 and 0.125 gives 4.166875. VAT inside
    // comes to exactly 15.255, half a kopeck, and is expected to go up to 15.26.
    struct Case {
        const char* what;
        int vatMode;
        int vatInSum;
        double kolvo;
        double summa;
        double nds;
    } cases[] = {
        {"VAT on top", 1, 0, 3, 100.005, 18.0},      // 100.005 × 18 / 100 = 18.0009
        {"VAT inside", 1, 1, 3, 100.005, 15.26},     // 100.005 × 18 / 118 = 15.2550...
        {"without VAT", 0, 0, 3, 100.005, 0.0},      // the rate is not even taken
        {"a fraction", 1, 0, 0.125, 4.166875, 0.75}, // 4.166875 × 0.18 = 0.750...
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = newReserve(c.vatMode);
        // Chosen before the line is added, so that the VAT worked out when the quantity is edited
        // already follows it.
        r->setValue(QStringLiteral("ndsInSumma"), c.vatInSum);
        ASSERT_EQ(r->addGoods(nails), QString());
        const QSqlRecord added = onlyLine(*r);
        EXPECT_DOUBLE_EQ(added.value("cena").toDouble(), 33.335);
        EXPECT_DOUBLE_EQ(added.value("kolvo").toDouble(), 1); // one at the price, until typed
        EXPECT_DOUBLE_EQ(added.value("ndsStavka").toDouble(), c.vatMode == 1 ? 18 : 0);
        // Editing the quantity alone must recompute both the sum and the VAT in the working row,
        // which is then read afresh.
        ASSERT_EQ(r->editLine(onlyKey(*r), QStringLiteral("kolvo"), c.kolvo), QString());
        const QSqlRecord l = onlyLine(*r);
        EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), c.summa);
        EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), c.nds);
        EXPECT_EQ(l.value("Modific").toInt(), 1);
        EXPECT_DOUBLE_EQ(r->totals().summa, c.summa);
    }
}

TEST_F(ReserveRecordTest, ServicesAreNeverReservedAndGoodsWithoutAPriceTypeHaveNoPrice) {
    auto r = newReserve(1, 0);
    EXPECT_EQ(r->addGoods(delivery), ReserveRecord::kServiceRefused);
    EXPECT_EQ(r->lineCount(), 0);
    ASSERT_EQ(r->addGoods(paint), QString());
    // With no price type the price is 0, so 4 × 0 leaves the sum at 0 until a price is typed.
    r->editLine(onlyKey(*r), QStringLiteral("kolvo"), 4);
    EXPECT_DOUBLE_EQ(onlyLine(*r).value("summa").toDouble(), 0);
    // A price typed in makes the sum.
    r->editLine(onlyKey(*r), QStringLiteral("cena"), 12.5);
    // 4 × 12.5 = 50, and the paint's 10 % on top of it is 5.
    EXPECT_DOUBLE_EQ(onlyLine(*r).value("summa").toDouble(), 50);
    EXPECT_DOUBLE_EQ(onlyLine(*r).value("ndsSumma").toDouble(), 5);
    // Other goods on the line keep its quantity; a service is refused there too.
    EXPECT_EQ(r->replaceGoods(onlyKey(*r), delivery), ReserveRecord::kServiceRefused);
    r->setRef(QStringLiteral("id_typeCena"), retail, QStringLiteral("Розничная"));
    // New goods bring their own price and rate in place of the typed 12.5: 4 × 33.335 = 133.34,
    // and 18 % of that is 24.0012, kept as 24.00.
    ASSERT_EQ(r->replaceGoods(onlyKey(*r), nails), QString());
    EXPECT_EQ(onlyLine(*r).value("id_tovar").toInt(), nails);
    EXPECT_DOUBLE_EQ(onlyLine(*r).value("summa").toDouble(), 133.34);
    EXPECT_DOUBLE_EQ(onlyLine(*r).value("ndsSumma").toDouble(), 24.0);
}

TEST_F(ReserveRecordTest, RepricingFollowsThePriceTypeAndTheVatSettings) {
    // Starts with neither VAT nor a price type, so the line first gets no price and no rate; both
    // must come from the repricing below.
    auto r = newReserve(0, 0);
    r->addGoods(nails);
    r->editLine(onlyKey(*r), QStringLiteral("kolvo"), 3);
    r->setRef(QStringLiteral("id_typeCena"), retail, QStringLiteral("Розничная"));
    r->setVatMode(1);
    // Runs after both settings are changed, as it takes the price and the rate from the header's
    // current state. The quantity of 3 stays, giving 3 × 33.335 = 100.005.
    r->ReCalcTablCena();
    const QSqlRecord l = onlyLine(*r);
    EXPECT_DOUBLE_EQ(l.value("cena").toDouble(), 33.335);
    EXPECT_DOUBLE_EQ(l.value("summa").toDouble(), 100.005);
    EXPECT_DOUBLE_EQ(l.value("ndsStavka").toDouble(), 18);
    EXPECT_DOUBLE_EQ(l.value("ndsSumma").toDouble(), 18);
    EXPECT_TRUE(r->isChanged());

    // Saved, the header keeps the totals unrounded and the settings chosen.
    ASSERT_TRUE(r->save().ok());
    db::Query q(QStringLiteral("SELECT summadoc, ndsSummaDoc, id_typeCena, id_DocReal FROM tDocReserv WHERE ID=%1")
                    .arg(r->id()));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 100.005);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 18);
    EXPECT_EQ(q.value(2).toInt(), retail);
    // Zero means no sale has realised this reserve yet.
    EXPECT_EQ(q.value(3).toInt(), 0);
    r->close();
}

class ReserveOwnerTest : public ReserveRecordTest, public ::testing::WithParamInterface<int> {};

// Whichever base kind the sale stored, the reserve it realised belongs to it:
// read-only, no lock taken, never posted again, and a save made before the
// sale posted keeps the sale it names.
TEST_P(ReserveOwnerTest, TheSaleThatRealisedTheReserveOwnsIt) {
    const int reserve = b.reserve(daysAgo(3), sklad, buyer, {{nails, 2, 33.335}}, {{"id_proect", project}});
    ASSERT_TRUE(PostDocument(kind::Reserv, reserve, true)) << lastError().toStdString();

    // A window had it open before the sale posted.
    ReserveRecord early;
    ASSERT_TRUE(early.load(reserve));
    ASSERT_FALSE(early.isReadOnly());
    const int sale = saleFrom(reserve, GetParam());
    ASSERT_EQ(db::scalar(QStringLiteral("SELECT id_DocReal FROM tDocReserv WHERE ID=%1").arg(reserve)).toInt(), sale);

    // This record was loaded while the reserve had no owner, so its own copy is out of date; the
    // save has to find the sale in the database to refuse.
    early.setValue(QStringLiteral("koment"), QStringLiteral("позже"));
    const SaveOutcome o = early.save();
    EXPECT_EQ(o.status, SaveOutcome::Status::Refused);
    EXPECT_EQ(o.message, ReserveRecord::kOwned);
    // Closed before the next load, because the lock count below covers the whole table and a row
    // held by this record would spoil it.
    early.close();

    ReserveRecord r;
    ASSERT_TRUE(r.load(reserve));
    ASSERT_TRUE(r.owner());
    EXPECT_EQ(r.owner()->id, sale);
    EXPECT_EQ(r.readOnlyReason(), ReadOnlyReason::Owned);
    EXPECT_TRUE(r.ownerText().startsWith(QStringLiteral("ВЛАДЕЛЕЦ:  РЕАЛИЗАЦИЯ № ")));
    // The date shown is the sale's, one day back, not the reserve's, three days back.
    EXPECT_TRUE(r.ownerText().endsWith(formatDate(daysAgo(1)) + QStringLiteral(" г.")));
    EXPECT_EQ(rowCount("tBlockingSprDoc"), 0);
    EXPECT_FALSE(PostDocument(kind::Reserv, reserve, true));
    // The reserve was posted at the start, so zero rows show both that the sale's posting cleared
    // its movements and that the refused posting put none back.
    EXPECT_EQ(rowCount("tRegReservTov", QStringLiteral("id_doc=%1").arg(reserve)), 0);
    r.close();
}

INSTANTIATE_TEST_SUITE_P(BaseKinds, ReserveOwnerTest, ::testing::Values(0, int(kind::Reserv)));

TEST_F(ReserveRecordTest, AReserveWhoseSaleIsGoneKeepsNamingIt) {
    const int reserve =
        b.reserve(daysAgo(3), sklad, buyer, {{nails, 2, 33.335}}, {{"id_proect", project}, {"id_DocReal", 9999}});
    // A sale based on an invoice never owns a reserve either.
    const int invoiceSale = b.document(kind::Raschod, daysAgo(1), {{"typeDocOsn", int(kind::Schet)}});
    // The sale exists, but its base kind is an invoice, so it is not taken for an owner.
    EXPECT_FALSE(findReserveOwner(invoiceSale));

    ReserveRecord r;
    ASSERT_TRUE(r.load(reserve));
    EXPECT_FALSE(r.owner());
    EXPECT_EQ(r.ownerText(), QStringLiteral("ВЛАДЕЛЕЦ:  Документ владелец не обнаружен!"));
    // A sale ID that leads to no document does not lock the reserve: it can still be edited and
    // saved.
    EXPECT_FALSE(r.isReadOnly());
    r.setValue(QStringLiteral("koment"), QStringLiteral("правка"));
    ASSERT_TRUE(r.save().ok());
    // The save carries id_DocReal through unchanged, even though nothing answers to 9999.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT id_DocReal FROM tDocReserv WHERE ID=%1").arg(reserve)).toInt(), 9999);
    // Posting is stricter than saving: the sale named in the reserve is enough to refuse it, found
    // or not.
    const PostOutcome p = r.post();
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.message, ReserveRecord::kOwned);
    r.close();
}

} // namespace
} // namespace lv::test
