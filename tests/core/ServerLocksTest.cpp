// The programs' own locks on a server (their write lock, and each program's
// presence that "Монопольно" rests on) are theirs alone: a session of the
// query editor's role can neither hold the programs' writers nor pass for a
// program, whatever it runs; a presence counts only while its program's
// session lives on this database.
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/db/admin/ServerRoles.h"
#include "core/db/pg/PgConnection.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <vector>

using namespace lv;

namespace {

// Refused by the server for want of a right, not after waiting for a lock.
void expectRefusedByRights(db::Connection& c, const char* sql) {
    SCOPED_TRACE(sql);
    const db::DbError e = test::dbErrorOf([&] { db::pgExec(c, sql); });
    db::pgExec(c, "ROLLBACK"); // a transaction the statement began is over
    EXPECT_TRUE(e.text().contains(QLatin1String("permission denied")) ||
                e.text().contains(QLatin1String("must be owner")))
        << e.text().toStdString();
}

int presences(db::Connection& c) {
    return test::rowCount(QStringLiteral("tBlockingApl"), QStringLiteral("kind > 0"), c);
}

TEST(ServerLocks, TheEditorsRolesCanNeitherHoldWritersNorPassForAProgram) {
    LV_SERVER_ONLY();
    const test::ServerTestDatabase base;
    db::Connection& programs = db::openShared(base.location());
    // The editor's read role, and its write role for users who may change rows.
    std::vector<std::unique_ptr<db::Connection>> editors;
    for (const bool changes : {false, true}) {
        editors.push_back(db::openSeparate(db::queryLocationOf(base.location(), changes), db::OpenMode::ReadOnly));
        // A statement that had to wait for a lock says so instead of its refusal.
        db::pgExec(*editors.back(), "SET lock_timeout = '50ms'");
    }
    // The locks the programs took before are advisory locks, which any role
    // may take where the server administrator's step was not done: taken,
    // they hold nobody now.
    db::pgExec(programs, "GRANT EXECUTE ON FUNCTION pg_advisory_lock(bigint) TO PUBLIC");
    db::pgExec(*editors.front(), "SELECT pg_advisory_lock(84071156967796), pg_advisory_lock(84071039526259)");

    const struct {
        const char* sql;
        bool whileAWriterWaits; // also run while a program's writing transaction holds the write lock
    } hostile[] = {
        {"SELECT * FROM tBlockingApl WHERE ID = 1 FOR UPDATE", true},
        {"SELECT * FROM \"tblockingapl\" FOR KEY SHARE", true},
        {"SELECT count(*) FROM public.tBlockingApl", true},
        {"INSERT INTO tBlockingApl (kind, pid, AppName) VALUES (2, pg_backend_pid(), "
         "current_setting('application_name'))",
         true},
        {"UPDATE tBlockingApl SET kind = 2", true},
        {"DELETE FROM tBlockingApl", true},
        {"TRUNCATE tBlockingApl", true},
        {"BEGIN; LOCK TABLE tBlockingApl IN ACCESS SHARE MODE", true},
        {"BEGIN; LOCK TABLE tBlockingApl IN EXCLUSIVE MODE", true},
        // These ask for the table's lock before they check the right: no
        // program holds a lock on it for longer than a write, so they are
        // refused at once while the programs are open.
        {"CREATE RULE lv_hold AS ON INSERT TO tBlockingApl DO INSTEAD NOTHING", false},
        {"COMMENT ON TABLE tBlockingApl IS 'x'", false},
        {"CREATE TRIGGER lv_hold BEFORE UPDATE ON tBlockingApl FOR EACH ROW EXECUTE FUNCTION "
         "suppress_redundant_updates_trigger()",
         false},
    };
    for (const auto& editor : editors)
        for (const auto& h : hostile)
            expectRefusedByRights(*editor, h.sql);
    {
        db::Transaction writing(programs);
        db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('пишет')"), {}, programs);
        for (const auto& editor : editors)
            for (const auto& h : hostile)
                if (h.whileAWriterWaits)
                    expectRefusedByRights(*editor, h.sql);
        writing.commit();
    }

    // With the editors' sessions still open: another program writes at once,
    // and a program that starts is let in.
    auto other = db::openSeparate(base.location());
    db::pgExec(*other, "SET lock_timeout = '200ms'");
    EXPECT_NO_THROW(db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('сразу')"), {}, *other));
    test::DbHolder starting(QStringLiteral("shared"), base.location().toText());
    EXPECT_TRUE(starting.ready()) << starting.firstLine().toStdString();
    EXPECT_EQ(presences(programs), 2); // this program and the one that started
}

// A presence counts while its program's session lives on this database: not
// once the session is over (a program killed, its server process ended), nor
// when the process it names is a session of another database (a backup
// restored beside the database it was taken from) or of a role without the
// programs' rights. A program opens beside such rows, and they go.
TEST(ServerLocks, OnlyALiveProgramOfThisDatabaseCounts) {
    LV_SERVER_ONLY();
    const test::ServerTestDatabase base;
    const test::ServerTestDatabase elsewhere;
    test::DbHolder killed(QStringLiteral("exclusive"), base.location().toText());
    ASSERT_TRUE(killed.ready()) << killed.firstLine().toStdString();
    killed.kill();
    auto admin = db::openSeparate(base.location(), db::OpenMode::ReadOnly);
    const auto addRow = [&](const QString& pid, const QString& name) {
        db::exec(QStringLiteral("INSERT INTO tBlockingApl (kind, pid, AppName) VALUES (2, %1, :pName)").arg(pid),
                 {{":pName", name}}, *admin);
    };
    // Its sessions end as the server notices the program gone.
    db::exec(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = :pDb AND "
                            "pid <> pg_backend_pid()"),
             {{":pDb", base.location().name}}, *admin);

    test::DbHolder other(QStringLiteral("exclusive"), elsewhere.location().toText());
    ASSERT_TRUE(other.ready()) << other.firstLine().toStdString();
    {
        auto look = db::openSeparate(elsewhere.location(), db::OpenMode::ReadOnly);
        db::Query q(QStringLiteral("SELECT pid, AppName FROM tBlockingApl WHERE kind = 2"), *look);
        q.exec();
        ASSERT_TRUE(q.next());
        addRow(q.value(0).toString(), q.value(1).toString());
    }
    auto editor = db::openSeparate(db::queryLocationOf(base.location(), true), db::OpenMode::ReadOnly);
    db::Query self(QStringLiteral("SELECT pg_backend_pid(), current_setting('application_name')"), *editor);
    self.exec();
    ASSERT_TRUE(self.next());
    addRow(self.value(0).toString(), self.value(1).toString());
    ASSERT_EQ(presences(*admin), 3);

    db::Connection& c = db::openShared(base.location());
    EXPECT_EQ(presences(c), 1);
    db::closeShared();
}

// A role that has not been given the programs' rights on their lock table is
// told what the administrator is to do, rather than failing in the server's
// words.
TEST(ServerLocks, ARoleWithoutTheRightsIsToldToGetThem) {
    LV_SERVER_ONLY();
    const QString role = QStringLiteral("lv_locks_%1").arg(::getpid());
    test::serverAdminExec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    {
        const test::ServerTestDatabase base;
        {
            auto owner = db::openSeparate(base.location(), db::OpenMode::ReadOnly);
            db::grantServerRoles(*owner, {role, {}, {}});
            db::exec(QStringLiteral("REVOKE ALL ON tBlockingApl FROM %1").arg(role), {}, *owner);
        }
        const db::DbError e =
            test::dbErrorOf([&] { db::openShared(test::serverLocation(base.location().name, role)); });
        EXPECT_EQ(e.kind(), db::DbError::Kind::Refused);
        EXPECT_TRUE(e.text().contains(role) && e.text().contains(QStringLiteral("LorvaneDb grant")))
            << e.text().toStdString();
        db::closeShared();
    }
    test::serverAdminExec(QStringLiteral("DROP ROLE %1").arg(role));
}

} // namespace
