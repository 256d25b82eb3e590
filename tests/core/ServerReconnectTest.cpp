// The first action after the server went away and came back, and what a
// broken connection says: a connection the server closed while the program
// was idle is made again before anything is sent on it; a read broken under
// it is asked once more; a transaction is never begun again on a new
// connection, and its loss is said once, in the programs' words.
#include "core/db/ServerNames.h"
#include "core/db/pg/PgConnection.h"

#include "core/db/Query.h"
#include "core/db/Read.h"
#include "core/db/Statement.h"
#include "core/db/Transaction.h"
#include "tests/fixtures/TestDb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace lv;

namespace {

int stored(const QString& name, db::Connection& c = db::current()) {
    return db::cachedScalar(QStringLiteral("SELECT count(*) FROM tSklad WHERE name = :pName"), {{":pName", name}}, c)
        .toInt();
}

void addWarehouse(const QString& name) {
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES (:pName)"), {{":pName", name}});
}

// A message with the database's own name taken out holds no word of the
// server's or libpq's English.
bool allRussian(const QString& text, const db::Location& where) {
    QString t = text;
    t.remove(where.display());
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{3,}"));
    return !latin.match(t).hasMatch();
}

enum class Stop { Crash, Fast, KillPostmaster };

const char* nameOf(Stop how) {
    switch (how) {
    case Stop::Crash:
        return "stopped at once";
    case Stop::Fast:
        return "stopped by its administrator";
    case Stop::KillPostmaster:
        return "its main process killed";
    }
    return "";
}

void stopAndStart(test::PrivateServer& server, Stop how) {
    switch (how) {
    case Stop::Crash:
        server.crash();
        break;
    case Stop::Fast:
        server.stopFast();
        break;
    case Stop::KillPostmaster:
        server.killPostmaster();
        break;
    }
    server.restart();
}

// The private server listening on TCP too: its database over each.
struct Transports {
    db::Location socket;
    db::Location tcp;
};

Transports listenOnTcp(test::PrivateServer& server) {
    server.listenOnTcp();
    return {server.location(), server.overTcp(server.location())};
}

} // namespace

// Both programs idle, the server stopped and started again however it was
// stopped, over its socket and over TCP: the next statement (one kept
// prepared in the old session), the next writing transaction and reads sent
// ahead (before or after the restart) each work at the first try. A
// transaction open across the restart is lost whole and said so.
TEST(ServerReconnect, TheFirstActionAfterARestartWorksAtTheFirstTry) {
    LV_SERVER_ONLY();
    test::PrivateServer server;
    const Transports over = listenOnTcp(server);
    const QString kept = QStringLiteral("SELECT count(*) FROM tSklad WHERE name = :pName");
    const struct {
        const char* transport;
        db::Location where;
        std::vector<Stop> stops;
    } transports[] = {
        {"socket", over.socket, {Stop::Crash, Stop::Fast, Stop::KillPostmaster}},
        {"TCP", over.tcp, {Stop::Fast, Stop::KillPostmaster}},
    };
    for (const auto& t : transports) {
        SCOPED_TRACE(t.transport);
        const QString before = QStringLiteral("до ") + QString::fromUtf8(t.transport);
        const auto count = [&](const QString& name) { return db::cachedScalar(kept, {{":pName", name}}).toInt(); };
        db::openShared(t.where);
        addWarehouse(before);
        ASSERT_EQ(count(before), 1);
        for (const Stop how : t.stops) {
            SCOPED_TRACE(nameOf(how));
            stopAndStart(server, how);
            EXPECT_NO_THROW(EXPECT_EQ(count(before), 1));

            stopAndStart(server, how);
            const QString after =
                QStringLiteral("после: %1, %2").arg(QLatin1String(t.transport), QLatin1String(nameOf(how)));
            EXPECT_NO_THROW({
                db::Transaction tr;
                addWarehouse(after);
                tr.commit();
            });
            EXPECT_EQ(count(after), 1);
        }
        // Reads sent ahead after the restart, and sent before it (their
        // answers not read yet: asked again on the new connection).
        for (const bool sentBefore : {false, true}) {
            SCOPED_TRACE(sentBefore ? "sent before" : "sent after");
            db::Read first(db::current(), kept, {{QStringLiteral(":pName"), before}});
            db::Read second(db::current(), QStringLiteral("SELECT name FROM tSklad WHERE name = :pName"),
                            {{QStringLiteral(":pName"), before}});
            const auto send = [&] {
                first.send();
                second.send();
            };
            if (sentBefore)
                send();
            stopAndStart(server, Stop::Fast);
            EXPECT_NO_THROW({
                if (!sentBefore)
                    send();
                db::Rows one = first.take();
                ASSERT_TRUE(one->next());
                EXPECT_EQ(one->value(0).toInt(), 1);
                db::Rows two = second.take();
                ASSERT_TRUE(two->next());
                EXPECT_EQ(two->value(0).toString(), before);
            });
        }
        // A transaction open across the restart is not begun again.
        {
            db::Transaction tr;
            addWarehouse(QStringLiteral("половина"));
            stopAndStart(server, Stop::Fast);
            const db::DbError e = test::dbErrorOf([] { addWarehouse(QStringLiteral("вторая половина")); });
            EXPECT_EQ(e.kind(), db::DbError::Kind::Lost);
            EXPECT_TRUE(e.text().contains(QStringLiteral("Начатое действие не сохранено"))) << e.text().toStdString();
            EXPECT_THROW(tr.commit(), db::DbError);
        }
        EXPECT_EQ(count(QStringLiteral("половина")), 0);
        db::closeShared();
    }
}

// A read outside a transaction whose connection breaks under it (its server
// process ended while it ran) is asked once more on a new connection; a
// statement of a transaction, or a user's statement read row by row, is not,
// and says the loss.
TEST(ServerReconnect, OnlyAReadOutsideATransactionIsAskedAgain) {
    LV_SERVER_ONLY();
    test::TestProgramFolder folder;
    db::exec(QStringLiteral("CREATE SEQUENCE lv_runs"));
    // Ends its own session the first time it runs, answers the next.
    const QString breaksOnce =
        QStringLiteral("SELECT CASE WHEN nextval('lv_runs') = 1 THEN pg_terminate_backend(pg_backend_pid()) END AS x");
    const auto runs = [] { return db::scalar(QStringLiteral("SELECT last_value FROM lv_runs")).toInt(); };

    EXPECT_NO_THROW(EXPECT_TRUE(db::scalar(breaksOnce).isNull()));
    EXPECT_EQ(runs(), 2);

    // Reads sent ahead together, the first ending its session while the
    // second is taken: each is answered on the new connection, none with the
    // farewell of the old one.
    db::exec(QStringLiteral("SELECT setval('lv_runs', 1, false)"));
    {
        db::Read ends(db::current(), breaksOnce);
        db::Read plain(db::current(), QStringLiteral("SELECT count(*) FROM tSklad"));
        ends.send();
        plain.send();
        EXPECT_NO_THROW(plain.take());
        EXPECT_NO_THROW({
            db::Rows ended = ends.take();
            ASSERT_TRUE(ended->next());
            EXPECT_TRUE(ended->value(0).isNull());
        });
    }
    EXPECT_EQ(runs(), 2);

    db::exec(QStringLiteral("SELECT setval('lv_runs', 1, false)"));
    {
        db::Transaction tr;
        addWarehouse(QStringLiteral("в транзакции"));
        const db::DbError e = test::dbErrorOf([&] { db::scalar(breaksOnce); });
        EXPECT_EQ(e.kind(), db::DbError::Kind::Lost);
        EXPECT_TRUE(e.text().contains(QStringLiteral("Начатое действие не сохранено"))) << e.text().toStdString();
    }
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(stored(QStringLiteral("в транзакции")), 0);

    db::exec(QStringLiteral("SELECT setval('lv_runs', 1, false)"));
    const db::DbError e = test::dbErrorOf([&] {
        db::Query q;
        q.setStreamed(true, true);
        q.prepare(breaksOnce).exec();
        while (q.next()) {
        }
    });
    EXPECT_EQ(e.kind(), db::DbError::Kind::Lost);
    EXPECT_EQ(runs(), 1);
}

// A lost connection is said once, in the programs' words: a transaction that
// waited for the write lock when the server ended its session says that
// nothing of it was stored; a server that is not there yet is said
// unreachable, once, with why; neither shows the server's English.
TEST(ServerReconnect, ALostConnectionIsSaidOnceInRussian) {
    LV_SERVER_ONLY();
    test::PrivateServer server;
    db::openShared(server.location());
    auto holder = db::openSeparate(server.location());
    const int waiter = db::scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();

    // Held up behind another writer, then its session ended by the server.
    struct EndsTheWait : db::DatabaseWaitNotice {
        std::function<void()> onWait;
        bool waiting(const QString&, int, bool) override {
            if (onWait)
                std::exchange(onWait, nullptr)();
            return false;
        }
        void finished() override {}
    } notice;
    db::setDatabaseWaitNotice(&notice);
    db::setDatabaseWaitShownAfterMs(50);
    db::DbError e = test::dbErrorOf([&] {
        db::Transaction holding(*holder);
        db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('держит')"), {}, *holder);
        // Armed once the holder has the lock: a busy server makes the
        // holder's own requests wait long enough to be shown too.
        notice.onWait = [&] { db::exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(waiter), {}, *holder); };
        db::Transaction tr;
        addWarehouse(QStringLiteral("ждал"));
    });
    db::setDatabaseWaitNotice(nullptr);
    db::setDatabaseWaitShownAfterMs(2000);
    EXPECT_EQ(e.kind(), db::DbError::Kind::Lost);
    EXPECT_EQ(e.text().count(QStringLiteral("Связь с сервером базы данных прервалась")), 1) << e.text().toStdString();
    EXPECT_EQ(e.text().count(QStringLiteral("Начатое действие не сохранено")), 1) << e.text().toStdString();
    EXPECT_TRUE(allRussian(e.text(), server.location())) << e.text().toStdString();
    EXPECT_EQ(stored(QStringLiteral("ждал")), 0);

    // The server away: the next action says so, once.
    server.crash();
    e = test::dbErrorOf([] { stored(QStringLiteral("ждал")); });
    EXPECT_EQ(e.kind(), db::DbError::Kind::Lost);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Нет связи с сервером базы данных"))) << e.text().toStdString();
    EXPECT_EQ(e.text().count(QStringLiteral("Нет связи")), 1) << e.text().toStdString();
    EXPECT_TRUE(e.text().contains(QStringLiteral("не запущен"))) << e.text().toStdString();
    EXPECT_TRUE(allRussian(e.text(), server.location())) << e.text().toStdString();

    server.restart();
    addWarehouse(QStringLiteral("после"));
    EXPECT_EQ(stored(QStringLiteral("после")), 1);
    holder.reset();
    db::closeShared();
}

// A database and a user whose names hold blanks, quotes and a comma: the
// line suggested for pg_hba.conf writes them as the file reads names, and
// with that line in the file (trusted here, as the test server has no
// passwords) the user gets in.
TEST(ServerReconnect, TheAccessRuleLineForOddNamesIsOneTheServerReads) {
    LV_SERVER_ONLY();
    test::PrivateServer server;
    const QString dbName = QStringLiteral("магазин \"Центр\", 2");
    const QString user = QStringLiteral("кассир \"1\"");
    server.adminExec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(db::sqlIdentifier(user)));
    server.adminExec(QStringLiteral("CREATE DATABASE %1").arg(db::sqlIdentifier(dbName)));
    const QString hbaPath = server.location().host + QStringLiteral("/data/pg_hba.conf");
    const auto writeRules = [&](const QByteArray& lines) {
        QFile hba(hbaPath);
        ASSERT_TRUE(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hba.write(lines + "local all postgres trust\n");
        hba.close();
        stopAndStart(server, Stop::Fast);
    };
    writeRules({});
    db::Location as = server.location();
    as.name = dbName;
    as.user = user;
    const db::DbError e = test::dbErrorOf([&] { db::openSeparate(as); });
    const QString line = QStringLiteral("local \"магазин \"\"Центр\"\", 2\" \"кассир \"\"1\"\"\" scram-sha-256");
    ASSERT_TRUE(e.text().contains(line)) << e.text().toStdString();

    writeRules(QString(line).replace(QStringLiteral("scram-sha-256"), QStringLiteral("trust")).toUtf8() + "\n");
    EXPECT_NO_THROW(db::openSeparate(as));
}

// A login the server's access rules (pg_hba.conf) refuse is said as that,
// not as a wrong password: the user, the database, where from, and the line
// that lets them in.
TEST(ServerReconnect, AnAccessRuleRefusalIsSaidAsOne) {
    LV_SERVER_ONLY();
    test::PrivateServer server;
    for (const char* role : {"lv_peer", "lv_rejected", "lv_nobody"})
        server.adminExec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(QLatin1String(role)));
    const Transports over = listenOnTcp(server);
    {
        QFile hba(server.location().host + QStringLiteral("/data/pg_hba.conf"));
        ASSERT_TRUE(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hba.write("local shop lv_peer peer\n"
                  "local shop lv_rejected reject\n"
                  "local all postgres trust\n"
                  "host all postgres 127.0.0.1/32 trust\n");
    }
    stopAndStart(server, Stop::Fast);
    const struct {
        db::Location where;
        const char* user;
        QStringList says;
    } cases[] = {
        {over.socket,
         "lv_peer",
         {"не пускает пользователя lv_peer к базе данных shop через сокет", "способом peer",
          "local shop lv_peer scram-sha-256"}},
        {over.socket,
         "lv_rejected",
         {"пользователя lv_rejected к базе данных shop", "запрещают такой вход",
          "local shop lv_rejected scram-sha-256"}},
        {over.socket,
         "lv_nobody",
         {"пользователя lv_nobody к базе данных shop через сокет", "нет строки", "local shop lv_nobody scram-sha-256"}},
        {over.tcp,
         "lv_nobody",
         {"пользователя lv_nobody к базе данных shop с адреса 127.0.0.1", "нет строки",
          "host shop lv_nobody 127.0.0.1/32 scram-sha-256"}},
    };
    for (const auto& c : cases) {
        db::Location as = c.where;
        as.user = QString::fromLatin1(c.user);
        SCOPED_TRACE(as.user.toStdString() + " " + as.host.toStdString());
        const db::DbError e = test::dbErrorOf([&] { db::openSeparate(as); });
        EXPECT_EQ(e.kind(), db::DbError::Kind::Refused);
        for (const QString& part : c.says)
            EXPECT_TRUE(e.text().contains(part)) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("pg_hba.conf"))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("неверный пароль"))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("authentication"))) << e.text().toStdString();
    }
}

// The server crashed after a commit was sent and before it reached its disk,
// and gave the lost transaction's number again to the next one, which
// committed: the commit is answered "not stored" from the transaction's own
// mark (its number alone would say stored), and the action repeated is
// stored once. A commit whose answer alone was lost is still told stored.
TEST(ServerReconnect, ACommitTheCrashLostIsNotStoredThoughItsNumberCameAgain) {
    LV_SERVER_ONLY();
    test::PrivateServer server;
    db::openShared(server.location());
    const QString lost = QStringLiteral("в момент сбоя");
    qint64 xid = 0;
    {
        db::Transaction tr;
        addWarehouse(lost);
        xid = db::scalar(QStringLiteral("SELECT txid_current()")).toLongLong();
        server.loseNextCommit(server.location());
        const db::DbError e = test::dbErrorOf([&] { tr.commit(); });
        EXPECT_EQ(e.kind(), db::DbError::Kind::Lost) << e.text().toStdString();
        EXPECT_TRUE(e.text().endsWith(QStringLiteral("Действие не сохранено: повторите его."))) << e.text().toStdString();
        EXPECT_TRUE(allRussian(e.text(), server.location())) << e.text().toStdString();
    }
    EXPECT_FALSE(db::current().inDoubt());
    EXPECT_EQ(stored(lost), 0);
    EXPECT_EQ(stored(QStringLiteral("после сбоя сервера")), 1);
    // What the old answer rested on: the lost transaction's number now
    // stands for another's commit (when the crash kept nothing of it).
    const QString byNumber = db::scalar(QStringLiteral("SELECT txid_status(%1)").arg(xid)).toString();
    EXPECT_TRUE(byNumber == QLatin1String("committed") || byNumber == QLatin1String("aborted")) << byNumber.toStdString();
    if (byNumber != QLatin1String("committed"))
        std::fprintf(stderr, "the lost transaction's number did not come again: %s\n", qPrintable(byNumber));

    for (const bool answerLost : {false, true}) {
        db::Transaction tr;
        addWarehouse(answerLost ? QStringLiteral("ответ потерян") : lost);
        if (answerLost)
            db::loseNextCommitAnswerForTest();
        EXPECT_NO_THROW(tr.commit());
    }
    EXPECT_EQ(stored(lost), 1);
    EXPECT_EQ(stored(QStringLiteral("ответ потерян")), 1);
}
