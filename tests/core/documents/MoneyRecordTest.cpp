// The money documents that are their header, without a window: the amount as
// typed, the direction, and the cash desk a cash order goes through.
#include "core/documents/MoneyRecord.h"

#include "core/app/AplConf.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/QtPrinters.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

class MoneyRecordTest : public ::testing::Test {
protected:
    TestProgramFolder folder;
    Builder b;
    MessageHook hook;
};

TEST_F(MoneyRecordTest, TheAmountIsTypedWithEitherMarkAndKeptToTheKopeck) {
    struct Case {
        const char* text;
        double amount; // -1: refused
    } cases[] = {
        {"1234,56", 1234.56}, {"1234.56", 1234.56}, {"1 234,5", 1234.5}, {"0,005", 0.0}, {"0,015", 0.02}, {"", 0.0},
        {"abc", -1},          {"-5", -1},           {"1e300", -1},
    };
    MoneyRecord r(kind::VipBank);
    r.startNew();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        r.setAmount(7);
        const QString refusal = r.setAmountText(QString::fromUtf8(c.text));
        if (c.amount < 0) {
            EXPECT_FALSE(refusal.isEmpty());
            EXPECT_DOUBLE_EQ(r.amount(), 7); // left as it was
        } else {
            EXPECT_EQ(refusal, QString());
            EXPECT_DOUBLE_EQ(r.amount(), c.amount);
        }
    }
    EXPECT_EQ(r.setAmountText(QStringLiteral("-5")), MoneyRecord::kNegativeAmount);
    EXPECT_EQ(r.setAmountText(QStringLiteral("abc")), QStringLiteral("Значение \"abc\" не является числом!"));
}

TEST_F(MoneyRecordTest, ACashOrderGoesThroughTheWorkstationsCashDeskUnlessItNamesOne) {
    const int desk = b.cashDesk(QStringLiteral("Касса магазина"));
    gDefKassa = desk;
    MoneyRecord fresh(kind::KasOrder);
    fresh.startNew();
    EXPECT_EQ(fresh.refId(QStringLiteral("id_kassa")), desk);
    EXPECT_EQ(fresh.refName(QStringLiteral("id_kassa")), QStringLiteral("Касса магазина"));

    EXPECT_EQ(fresh.direction(), 0);
    EXPECT_FALSE(fresh.isChanged());

    // Stored without a desk: the workstation's; with one: its own.
    const QDateTime day(QDate::currentDate().addDays(-1), QTime(10, 0));
    const int without = b.cashOrder(day, b.counterparty(QStringLiteral("К")), 10, 1, 0);
    const int with = b.cashOrder(day, b.counterparty(QStringLiteral("Л")), 10, 1, 1);
    MoneyRecord a(kind::KasOrder), c(kind::KasOrder);
    ASSERT_TRUE(a.load(without));
    ASSERT_TRUE(c.load(with));
    EXPECT_EQ(a.refId(QStringLiteral("id_kassa")), desk);
    EXPECT_EQ(c.refId(QStringLiteral("id_kassa")), 1);
    EXPECT_EQ(c.direction(), 1);

    // A desk that does not exist stays named by its ID, for the window to tell.
    gDefKassa = 77;
    MoneyRecord lost(kind::KasOrder);
    lost.startNew();
    EXPECT_EQ(lost.refId(QStringLiteral("id_kassa")), 77);
    EXPECT_EQ(lost.refName(QStringLiteral("id_kassa")), QString());
    // The bank line has no cash desk at all.
    MoneyRecord bank(kind::VipBank);
    bank.startNew();
    EXPECT_FALSE(bank.value(QStringLiteral("id_kassa")).isValid());
    a.close();
    c.close();
}

} // namespace
} // namespace lv::test
