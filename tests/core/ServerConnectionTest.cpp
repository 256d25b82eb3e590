// A server connection when the server goes away, stops answering or refuses
// a commit, and what decides whether a statement writes; a NUL in a text on
// both engines.
#include "core/db/Query.h"
#include "core/db/Statement.h"
#include "core/db/StatementGuard.h"
#include "core/db/Transaction.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/PgStatement.h"
#include "tests/fixtures/DbTest.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

using namespace lv;

namespace {

// Records the program's waits for the server; may stop one, or do something
// while it waits.
class RecordingNotice : public db::DatabaseWaitNotice {
public:
    RecordingNotice() {
        db::setDatabaseWaitNotice(this);
        db::setDatabaseWaitShownAfterMs(50);
    }
    ~RecordingNotice() override {
        db::setDatabaseWaitNotice(nullptr);
        db::setDatabaseWaitShownAfterMs(2000);
    }
    bool waiting(const QString& text, int, bool cancellable) override {
        ++calls;
        lastText = text;
        if (onWait)
            onWait(calls);
        return cancellable && stop;
    }
    void finished() override { ++finishes; }

    int calls = 0;
    int finishes = 0;
    bool stop = false;
    QString lastText;
    std::function<void(int)> onWait;
};

int stored(const QString& name) {
    return db::scalar(QStringLiteral("SELECT count(*) FROM tSklad WHERE name = :pName"), {{":pName", name}}).toInt();
}

void addWarehouse(const QString& name) {
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES (:pName)"), {{":pName", name}});
}

} // namespace

// A statement reads the way the server reads it: a comment or a text before
// its verb does not hide a write, and a write takes the lock.
TEST(ServerStatements, WhatWritesIsReadPastCommentsAndTexts) {
    const struct {
        const char* sql;
        bool writes;
    } cases[] = {
        {"SELECT * FROM tSklad", false},
        {"/* note */ UPDATE tSklad SET koment='x'", true},
        {"-- note\nDELETE FROM tSklad", true},
        {"/* a /* nested */ comment */ INSERT INTO tSklad (name) VALUES ('x')", true},
        {"  (SELECT 1)", false},
        {"CALL refresh_totals()", true}, // in doubt: the lock is taken
        {"SELECT 'UPDATE tSklad' AS t", false},
        {"WITH x AS (DELETE FROM tSklad RETURNING ID) SELECT * FROM x", true},
        {"WITH x AS (SELECT 'DELETE' AS t) SELECT * FROM x", false},
        {"WITH x AS (SELECT $$ INSERT $$ AS t) SELECT * FROM x", false},
        {"WITH x AS (SELECT E'\\' INSERT' AS t) SELECT * FROM x", false},
        {"EXPLAIN ANALYZE DELETE FROM tSklad", true},
        {"VALUES (1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::statementWrites(QString::fromUtf8(c.sql)), c.writes) << c.sql;
}

TEST(ServerStatements, AWriteBehindACommentWaitsForTheWriteLock) {
    LV_SERVER_ONLY();
    const test::ServerTestDatabase base;
    auto holder = db::openSeparate(base.location());
    auto other = db::openSeparate(base.location());
    db::pgExec(*other, "SET lock_timeout = '200ms'");
    db::Transaction holding(*holder);
    const db::DbError e =
        test::dbErrorOf([&] { db::exec(QStringLiteral("/* note */ UPDATE tSklad SET koment = 'x'"), {}, *other); });
    EXPECT_EQ(e.kind(), db::DbError::Kind::Locked) << e.text().toStdString();
}

// A transaction the server rolled back (a statement in it failed and was
// caught) is never reported as kept.
TEST(ServerStatements, ACommitTheServerRolledBackThrows) {
    LV_SERVER_ONLY();
    test::TestProgramFolder folder;
    db::Transaction tr;
    addWarehouse(QStringLiteral("первый"));
    EXPECT_THROW(db::exec(QStringLiteral("INSERT INTO tNoSuchTable (a) VALUES (1)")), db::DbError);
    const db::DbError e = test::dbErrorOf([&] { tr.commit(); });
    EXPECT_TRUE(e.text().contains(QStringLiteral("ничего из него не сохранено"))) << e.text().toStdString();
    EXPECT_EQ(stored(QStringLiteral("первый")), 0);
}

// A text with a NUL in it is refused alike on both engines, naming its
// field, whichever way it is bound; nothing is written.
TEST(ServerStatements, ATextWithANulIsRefusedNamingItsField) {
    test::TestProgramFolder folder;
    const QString bad = QStringLiteral("до") + QChar(0) + QStringLiteral("после");
    const std::function<void()> ways[] = {
        [&] {
            db::exec(QStringLiteral("INSERT INTO tSklad (name, koment) VALUES ('склад', :pKoment)"),
                     {{":pKoment", bad}});
        },
        [&] {
            db::CachedQuery q(QStringLiteral("INSERT INTO tSklad (name) VALUES (:pName)"));
            q->bind({{":pName", bad}}).exec();
        },
        [&] { db::Query(QStringLiteral("UPDATE tSklad SET koment = ? WHERE ID = 1")).execValues({bad}); },
    };
    const char* fields[] = {"koment", "name", "koment"};
    for (size_t i = 0; i < std::size(ways); ++i) {
        const db::DbError e = test::dbErrorOf(ways[i]);
        EXPECT_EQ(e.kind(), db::DbError::Kind::Value) << i;
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Текст поля %1 содержит символ с кодом 0").arg(fields[i])))
            << e.text().toStdString();
    }
    EXPECT_EQ(test::rowCount(QStringLiteral("tSklad"), QStringLiteral("name = 'склад'")), 0);
}

// A program whose server went away says so in its own words, and works
// again by itself once the server is back; what an open transaction had
// written is lost whole, and said so.
TEST(ServerConnection, AProgramWorksAgainOnceTheServerIsBack) {
    LV_SERVER_ONLY();
    test::PrivateServer server;
    db::openShared(server.location());
    addWarehouse(QStringLiteral("до сбоя"));
    // A statement prepared once, and again in the new session.
    EXPECT_EQ(db::cachedScalar(QStringLiteral("SELECT count(*) FROM tSklad WHERE name = :pName"),
                               {{":pName", QStringLiteral("до сбоя")}})
                  .toInt(),
              1);

    // The connection the server closed is made again at once, and the
    // server is not there: said each time.
    server.crash();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const db::DbError e = test::dbErrorOf([] { stored(QStringLiteral("до сбоя")); });
        EXPECT_EQ(e.kind(), db::DbError::Kind::Lost);
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Нет связи с сервером базы данных"))) << e.text().toStdString();
    }

    server.restart();
    EXPECT_EQ(db::cachedScalar(QStringLiteral("SELECT count(*) FROM tSklad WHERE name = :pName"),
                               {{":pName", QStringLiteral("до сбоя")}})
                  .toInt(),
              1);

    {
        db::Transaction tr;
        addWarehouse(QStringLiteral("половина"));
        server.crash();
        const db::DbError e = test::dbErrorOf([] { addWarehouse(QStringLiteral("вторая половина")); });
        EXPECT_EQ(e.kind(), db::DbError::Kind::Lost);
        EXPECT_TRUE(e.text().contains(QStringLiteral("Начатое действие не сохранено"))) << e.text().toStdString();
        EXPECT_THROW(tr.commit(), db::DbError);
    }
    server.restart();
    EXPECT_EQ(stored(QStringLiteral("половина")), 0);
    // Writers go on, one at a time as before.
    addWarehouse(QStringLiteral("после сбоя"));
    EXPECT_EQ(stored(QStringLiteral("после сбоя")), 1);
    db::closeShared();
}

// A commit whose answer the network lost is asked of the server: the user
// hears it was stored, once, not a doubt.
TEST(ServerConnection, ACommitWhoseAnswerWasLostIsFoundStored) {
    LV_SERVER_ONLY();
    test::TestProgramFolder folder;
    {
        db::Transaction tr;
        addWarehouse(QStringLiteral("в момент сбоя"));
        db::loseNextCommitAnswerForTest();
        EXPECT_NO_THROW(tr.commit());
    }
    EXPECT_EQ(stored(QStringLiteral("в момент сбоя")), 1);
    addWarehouse(QStringLiteral("после"));
    EXPECT_EQ(stored(QStringLiteral("после")), 1);
}

// A server that does not answer at once is shown as waited for; a
// statement typed by the user can be stopped from there.
TEST(ServerConnection, AWaitIsShownAndAUsersStatementCanBeStopped) {
    LV_SERVER_ONLY();
    test::TestProgramFolder folder;
    RecordingNotice notice;
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT 1 FROM (SELECT pg_sleep(0.3)) x")).toInt(), 1);
    EXPECT_GT(notice.calls, 0);
    EXPECT_EQ(notice.finishes, 1);
    EXPECT_TRUE(notice.lastText.startsWith(QStringLiteral("Ожидание ответа сервера базы данных")))
        << notice.lastText.toStdString();

    notice.stop = true;
    db::Query q(QStringLiteral("SELECT pg_sleep(60)"));
    q.setStreamed(true, true);
    const db::DbError e = test::dbErrorOf([&] { q.exec(); });
    EXPECT_EQ(e.text(), QStringLiteral("Запрос прерван пользователем."));
    // The connection serves the next statement.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

TEST(ServerConnection, AServerThatStopsAnsweringIsWaitedForVisibly) {
    LV_SERVER_ONLY();
    test::PrivateServer server;
    db::openShared(server.location());
    RecordingNotice notice;
    server.pause();
    // The server answers again while the program shows that it waits.
    notice.onWait = [&](int calls) {
        if (calls == 3)
            server.resume();
    };
    addWarehouse(QStringLiteral("после паузы"));
    EXPECT_GE(notice.calls, 3);
    EXPECT_EQ(stored(QStringLiteral("после паузы")), 1);
    db::closeShared();
}

// A long statement typed by the user on the file is shown as waited for
// about ten times a second, not at every step of the engine (each showing
// takes the window's events and paints it), and it can be stopped there.
TEST(FileStatements, ALongStatementIsShownAsWaitedForAndCanBeStopped) {
    LV_FILE_ONLY();
    test::TestProgramFolder folder;
    db::GuardedConnection guarded(folder.location(), db::OpenMode::ReadOnly, db::StatementRules{false, {}});
    RecordingNotice notice;
    QElapsedTimer clock;
    notice.onWait = [&](int) { notice.stop = clock.elapsed() > 1000; };
    QString sql = QStringLiteral("SELECT count(*) FROM tParApl a0");
    for (int i = 1; i < 30; ++i)
        sql += QStringLiteral(", tParApl a%1").arg(i);
    clock.start();
    const db::DbError e = test::dbErrorOf([&] { db::scalar(sql, {}, guarded.connection()); });
    const qint64 took = clock.elapsed();
    EXPECT_NE(e.text(), QStringLiteral("no error"));
    EXPECT_GE(notice.calls, 2);
    EXPECT_LE(notice.calls, took / 100 + 2) << "in " << took << " ms";
    EXPECT_EQ(notice.lastText, QStringLiteral("Выполняется запрос"));
    EXPECT_EQ(notice.finishes, 1);
}
