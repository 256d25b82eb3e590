// The hostile statements of a user of the query editor on a server, typed
// into the window while a till stores sales beside it: each is refused with
// a message, none holds the till, and none leaves anything on the server.
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "reports/UnitFreeQuery.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/TestDb.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

using namespace lv;
using namespace lv::reports;

TEST(FreeQueryServerRun, HostileStatementsOfAnEditorsUserLeaveTheTillStoring) {
    LV_SERVER_ONLY();
    test::TestProgramFolder folder;
    test::MessageHook hook;
    hook.setDefaultAnswer(MsgResult::Yes);
    test::Builder b;
    b.warehouse("Основной");

    // The till: its own connection, a row stored in a writing transaction
    // of its own, again and again, while the editor's user types.
    std::atomic<bool> stop{false};
    std::atomic<int> stored{0}, failed{0};
    std::atomic<qint64> slowestMs{0};
    const db::Location where = db::shared().location();
    std::thread till([&] {
        auto c = db::openSeparate(where);
        while (!stop) {
            QElapsedTimer t;
            t.start();
            try {
                db::Transaction tr(*c);
                db::exec(QStringLiteral("INSERT INTO tProect (name) VALUES ('продажа')"), {}, *c);
                tr.commit();
                ++stored;
            } catch (const db::DbError&) {
                ++failed;
            }
            slowestMs = std::max<qint64>(slowestMs, t.elapsed());
        }
    });

    TfrmFQuery w;
    w.show();
    const auto run = [&](const QString& sql) {
        hook.clear();
        w.MemoTXT->setPlainText(sql);
        w.mExecQueryClick();
        std::cout << "  " << sql.toStdString() << "\n    -> " << w.stStatus->text().toStdString() << " | "
                  << w.stStatus->toolTip().toStdString() << " | " << hook.texts().join(" / ").toStdString() << "\n";
        return w.stStatus->text();
    };
    const int seq = db::scalar(QStringLiteral("SELECT last_value FROM tsklad_id_seq")).toInt();
    SetDefOption(gUser.ID, defopt::NoChangingQuery, 1);
    std::cout << "read-only user:\n";
    for (const char* sql :
         {"SELECT 1 AS €$$, pg_advisory_xact_lock(84071156967796), pg_sleep(50) AS x --$$",
          "SELECT 1 AS №$$, pg_advisory_lock(84071156967796) AS x --$$", "SELECT lo_from_bytea(0, 'x')",
          "SELECT pg_terminate_backend(pid) FROM generate_series(1, 100000) pid", "SELECT nextval('tsklad_id_seq')",
          "SELECT set_config('default_transaction_read_only', 'off', false)", "UPDATE tSklad SET name = 'x'",
          "SET TRANSACTION READ WRITE", "SELECT g FROM generate_series(1, 1e9) g"})
        EXPECT_NE(run(QString::fromUtf8(sql)), "Результат: Ok") << sql;
    SetDefOption(gUser.ID, defopt::NoChangingQuery, 0);
    std::cout << "user allowed to change rows:\n";
    EXPECT_NE(run("SELECT nextval('tsklad_id_seq')"), "Результат: Ok");
    EXPECT_NE(run("SELECT 1 AS €$$, nextval('tsklad_id_seq') AS x --$$"), "Результат: Ok");
    EXPECT_EQ(run("INSERT INTO tSklad (name) VALUES ('из редактора')"), "Результат: Ok");
    stop = true;
    till.join();
    std::cout << "till: " << stored << " stored, " << failed << " failed, slowest " << slowestMs << " ms\n";
    EXPECT_EQ(failed, 0);
    EXPECT_GT(stored, 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).toInt(), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tSklad WHERE ID = 1")).toString(),
              QStringLiteral("Основной"));
    // The insert took the next ID; nothing else moved the counter.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT last_value FROM tsklad_id_seq")).toInt(), seq + 1);
}
