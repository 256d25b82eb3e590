/*
 * Checks how a discount card number is cut from a reader's record, how the card is looked up, and
 * when the cashier is reminded of a higher discount level. The lookup tests use two databases: the
 * main one from the fixture, and a shared one in a temporary folder, passed to findDiscountCard as
 * a connection that may be null.
 */
#include "cashdesk/fiscal/DiscountCard.h"
#include "core/db/Query.h"
#include "core/services/SharedDiscounts.h"
#include "datakit/Builders.h"
#include "tests/fixtures/DbTest.h"

#include <gtest/gtest.h>

using namespace lv::fiscal;

namespace {

TEST(CardNumber, CutFromTheReadersRecordByDigitsAndOffset) {
    // The offset is dropped from the end first, then up to the given digits are kept from the
    // right. "ABCDEFGHIJ" with 6 and 1 becomes "ABCDEFGHI", then "DEFGHI"; "12345" becomes "1234",
    // which is under six characters and is kept whole.
    const struct {
        const char* record;
        int digits;
        int offset;
        const char* number;
    } cases[] = {
        {"ABCDEFGHIJ", 6, 1, "DEFGHI"}, // the fourth to ninth characters
        {"A", 6, 1, ""},                // nothing left before the offset
        {"12345", 6, 1, "1234"},        // shorter than the layout: all of it before the offset
        {"0012345678", 8, 0, "12345678"},
        {"", 6, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardNumberFromRecord(QString::fromLatin1(c.record), c.digits, c.offset), QLatin1String(c.number))
            << c.record;
}

class CardLookup : public lv::test::DbTest {
protected:
    // Declared before the connection so that it is destroyed after it: the database is closed
    // before its folder is removed.
    QTemporaryDir sharedDir;
    std::unique_ptr<lv::db::Connection> shared;
    lv::test::Builder b;
    int holder = 0;

    void SetUp() override {
        const QString path = sharedDir.path() + QStringLiteral("/skd.db");
        lv::createSharedDiscountDb(path);
        shared = lv::db::openSeparate(path);
        holder = b.counterparty(QStringLiteral("Сидоров П.П."));
    }
    void mainCard(const QString& number, double percent, const lv::db::ColumnValues& extra = {}) {
        lv::db::ColumnValues v{{"NumCard", number}, {"idKA", holder}, {"Procent", percent}};
        v.insert(v.end(), extra.begin(), extra.end());
        b.insert(QStringLiteral("tDiskont"), v);
    }
    // Written through the shared connection; the holder is stored here as plain text, while a main
    // card points to a counterparty by idKA.
    void sharedCard(const QString& number, double percent) {
        lv::db::exec(QStringLiteral("INSERT INTO tDiskont (NumCard, Procent, KontraName) VALUES (:n, :p, :k)"),
                     {{":n", number}, {":p", percent}, {":k", QStringLiteral("Клуб покупателей")}}, *shared);
    }
};

TEST_F(CardLookup, TheSharedDatabaseComesFirstAndNamesNoCounterparty) {
    mainCard(QStringLiteral("777"), 3);
    sharedCard(QStringLiteral("777"), 5);
    const FoundCard c = findDiscountCard(QStringLiteral("777"), shared.get());
    EXPECT_DOUBLE_EQ(c.percent, 5);
    EXPECT_EQ(c.holder, QStringLiteral("Клуб покупателей"));
    EXPECT_EQ(c.counterparty, 0);
    EXPECT_FALSE(c.data) << "no purchases are kept for it";
    EXPECT_FALSE(purchaseLevelReminder(c, 5, QDateTime::currentDateTime()));

    // With no shared connection the same number falls through to the main card, at 3 instead of 5
    // percent.
    const FoundCard m = findDiscountCard(QStringLiteral("777"), nullptr);
    EXPECT_DOUBLE_EQ(m.percent, 3);
    EXPECT_EQ(m.counterparty, holder);
    EXPECT_EQ(m.holder, QStringLiteral("Сидоров П.П."));
}

TEST_F(CardLookup, ACardAtNoPercentOrUnknownIsNotFound) {
    mainCard(QStringLiteral("100"), 0);
    sharedCard(QStringLiteral("200"), 0);
    // Not found is told by a percent of 0, so a stored card at 0 and a number with no row look
    // alike to the caller.
    for (const char* n : {"100", "200", "300", ""})
        EXPECT_DOUBLE_EQ(findDiscountCard(QString::fromLatin1(n), shared.get()).percent, 0) << n;
}

TEST_F(CardLookup, TheReminderComesWhenPurchasesReachTheNextLevel) {
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    mainCard(QStringLiteral("555"), 5, {{"dt_card", start}, {"sum_start", 4000.0}, {"napominanie", 1}});
    b.insert(QStringLiteral("tDiskontParam"), {{"summa", 5000.0}, {"skidka", 7.0}});
    b.insert(QStringLiteral("tDiskontParam"), {{"summa", 20000.0}, {"skidka", 10.0}});
    const QDateTime now(QDate(2026, 12, 12), QTime(12, 0));
    // Dated one day before dt_card. If it counted, 4000 + 5000 would pass the 5000 level; without
    // it the sum stays at 4000.
    b.sale(QDateTime(QDate(2025, 12, 31), QTime(12, 0)), 1, holder, {{b.goods(QStringLiteral("А")), 1, 5000}});
    FoundCard c = findDiscountCard(QStringLiteral("555"), nullptr);
    EXPECT_FALSE(purchaseLevelReminder(c, 5, now)) << "a sale before the card's start does not count";

    // Brings the sum to 4000 + 1000 = 5000, exactly the level, which is enough for the 7 percent
    // reminder. The card is not looked up again, so purchases are summed when the reminder is
    // asked for.
    b.sale(QDateTime(QDate(2026, 6, 1), QTime(12, 0)), 1, holder, {{b.goods(QStringLiteral("Б")), 1, 1000}});
    const auto text = purchaseLevelReminder(c, 5, now);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->endsWith(QStringLiteral("дисконтной карты на скидку до 7%!")));
    // Clearing the flag in the found card is enough to silence the reminder; the stored row is not
    // touched.
    c.data->reminder = false;
    EXPECT_FALSE(purchaseLevelReminder(c, 5, now));
}

} // namespace
