/*
 * Checks record locks and the register of working sessions through the database rows they leave. A
 * lock is identified by element type, kind and number together, and setting it reports whether
 * this call changed anything. Sessions are added, refreshed, ended and purged by row ID. The exact
 * row counts rely on both tables being empty when a test starts.
 */
#include "core/kinds/Kinds.h"
#include "core/services/Locks.h"
#include "core/services/Sessions.h"
#include "tests/fixtures/DbTest.h"

namespace lv {
namespace {

using LocksTest = test::DbTest;

TEST_F(LocksTest, LockIsTakenOnceAndReleasedOnce) {
    EXPECT_FALSE(IsBlocked(lock::Document, kind::Raschod, 17));
    EXPECT_TRUE(SetBlocking(lock::Document, kind::Raschod, 17, true));
    EXPECT_FALSE(SetBlocking(lock::Document, kind::Raschod, 17, true)); // already held: not ours
    // The refused second attempt must not add a row, or one release would leave the record locked.
    EXPECT_EQ(test::rowCount("tBlockingSprDoc"), 1);
    EXPECT_TRUE(IsBlocked(lock::Document, kind::Raschod, 17));

    // The same number in another kind or element type is another record.
    EXPECT_FALSE(IsBlocked(lock::Document, kind::Prichod, 17));
    EXPECT_FALSE(IsBlocked(lock::Reference, spr::User, 17));
    EXPECT_FALSE(IsBlocked(lock::Document, kind::Raschod, 18));

    EXPECT_TRUE(SetBlocking(lock::Document, kind::Raschod, 17, false));
    EXPECT_FALSE(IsBlocked(lock::Document, kind::Raschod, 17));
    // Releasing a lock that is not held returns false, so true means that this call removed it.
    EXPECT_FALSE(SetBlocking(lock::Document, kind::Raschod, 17, false));
    EXPECT_EQ(test::rowCount("tBlockingSprDoc"), 0);
}

using SessionsTest = test::DbTest;

TEST_F(SessionsTest, RegisterReturnsItsOwnRow) {
    // One second of slack lets a start time cut to whole seconds pass: 12:00:05.700 stored as
    // 12:00:05 is still later than 12:00:04.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const int first = RegisterWorkSession(3);
    const int second = RegisterWorkSession(4);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // Two registrations from the same computer must get separate rows, since a session is later
    // refreshed and ended by this ID alone.
    EXPECT_NE(first, second);

    db::Query q(
        QStringLiteral("SELECT id_user, HostName, DeviceNUM, date_start FROM tWorkUser WHERE ID=%1").arg(first));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt("id_user"), 3);
    EXPECT_EQ(q.toString("HostName"), GetLocalHostName());
    EXPECT_EQ(q.toString("DeviceNUM"), QStringLiteral("0"));
    EXPECT_GE(q.toDateTime("date_start"), before);
    EXPECT_LE(q.toDateTime("date_start"), QDateTime::currentDateTime());

    EndWorkSession(first);
    EXPECT_EQ(test::rowCount("tWorkUser"), 1);
    EXPECT_EQ(test::rowCount("tWorkUser", QStringLiteral("ID=%1").arg(second)), 1);
    // Zero is what a failed registration returns, so ending such a session must do nothing;
    // negative numbers are ignored likewise.
    EndWorkSession(0);
    EndWorkSession(-5);
    EXPECT_EQ(test::rowCount("tWorkUser"), 1);
}

TEST_F(SessionsTest, FailedRegistrationGivesZero) {
    // With the table gone the insert cannot succeed; the error has to end as a zero result and not
    // reach the caller as an exception.
    db::exec("DROP TABLE tWorkUser");
    EXPECT_EQ(RegisterWorkSession(1), 0);
}

TEST_F(SessionsTest, HeartbeatAndLoginCleanUp) {
    const int stale = RegisterWorkSession(1);
    const int fresh = RegisterWorkSession(2);
    const QDateTime eightHoursAgo = QDateTime::currentDateTime().addSecs(-8 * 3600);
    // Ages both rows alike, so that only the refresh below can make the difference in which one
    // survives the purge.
    db::exec(QStringLiteral("UPDATE tWorkUser SET date_start=:d"), {{":d", eightHoursAgo}});

    refreshWorkSession(fresh); // alive again
    purgeWorkSessions(false);
    EXPECT_EQ(test::rowCount("tWorkUser", QStringLiteral("ID=%1").arg(stale)), 0);
    EXPECT_EQ(test::rowCount("tWorkUser", QStringLiteral("ID=%1").arg(fresh)), 1);

    // With true the purge also removes the session that was refreshed a moment ago, whatever its
    // age.
    purgeWorkSessions(true);
    EXPECT_EQ(test::rowCount("tWorkUser"), 0);
    refreshWorkSession(fresh); // a beat for a purged row changes nothing and does not throw
    EXPECT_EQ(test::rowCount("tWorkUser"), 0);
}

} // namespace
} // namespace lv
