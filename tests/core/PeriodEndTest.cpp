// A period of days ends where the day after its last day begins: the bound
// every period's statement compares with, checked on the table of edges in
// code and against the stored moments.
#include "core/db/Query.h"
#include "tests/fixtures/PeriodBounds.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

using namespace lv;
using test::kPeriodBounds;

// The dates chosen cross a month, a year and a leap day: the period ending on 28 February 2024
// ends at the start of the 29th, not of 1 March.
TEST(PeriodEnd, IsTheStartOfTheDayAfterTheLastDay) {
    EXPECT_EQ(db::periodEnd(test::kMarchLast), QDateTime(test::kAprilFirst, QTime(0, 0)));
    EXPECT_EQ(db::periodEnd(QDate(2024, 12, 31)), QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(db::periodEnd(QDate(2024, 2, 28)), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // One period's end is the next period's start.
    EXPECT_EQ(db::periodEnd(test::kMarchLast), db::dayStart(test::kAprilFirst));
    for (const auto& b : kPeriodBounds) {
        // The start belongs to the period and the end does not. Midnight of 1 April is thus
        // outside March and inside April, and no moment can fall in both or between them.
        const bool march = b.at >= db::dayStart(test::kMarchFirst) && b.at < db::periodEnd(test::kMarchLast);
        const bool april = b.at >= db::dayStart(test::kAprilFirst) && b.at < db::periodEnd(test::kAprilLast);
        EXPECT_EQ(march, b.inMarch) << b.what;
        EXPECT_EQ(april, b.inApril) << b.what;
    }
}

// The same edges are now stored and compared by the database, so a moment that changed on its way
// into the column would land in the wrong month. The description in ActionStr identifies each
// moment, so the descriptions must differ from one another.
TEST(PeriodEnd, EveryStoredMomentFallsInOnePeriod) {
    test::TestProgramFolder folder;
    for (const auto& b : kPeriodBounds)
        db::exec(
            QStringLiteral("INSERT INTO tListActionUsers (dt_action, kod_action, ActionStr) VALUES (:pDt, 0, :pWhat)"),
            {{":pDt", b.at}, {":pWhat", QString::fromUtf8(b.what)}});
    const QString inPeriod =
        QStringLiteral("SELECT ActionStr FROM tListActionUsers WHERE dt_action>=:pBeg AND dt_action<:pEnd");
    // Takes the first and last day of a period, both included, and turns them into the two bounds
    // of the statement.
    const auto read = [&](const QDate& first, const QDate& last) {
        QStringList found;
        db::Query q(inPeriod);
        q.exec({{":pBeg", db::dayStart(first)}, {":pEnd", db::periodEnd(last)}});
        while (q.next())
            found << q.value(0).toString();
        return found;
    };
    const QStringList march = read(test::kMarchFirst, test::kMarchLast);
    const QStringList april = read(test::kAprilFirst, test::kAprilLast);
    for (const auto& b : kPeriodBounds) {
        const QString what = QString::fromUtf8(b.what);
        EXPECT_EQ(march.contains(what), b.inMarch) << b.what;
        EXPECT_EQ(april.contains(what), b.inApril) << b.what;
    }
    // contains would not notice a row returned twice; the totals do.
    EXPECT_EQ(march.size(), test::boundsInMarch());
    EXPECT_EQ(april.size(), test::boundsInApril());
}
