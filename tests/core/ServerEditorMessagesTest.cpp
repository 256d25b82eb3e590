// What the query editor says on a server of a statement it does not run or
// stops: a row lock by a user who may only read rows, a statement the server
// cannot read or plan (in Russian, with the user's own text and the place),
// a statement past its time (its rows' transfer included) or whose row
// would not fit the program's memory while it arrives.
#include "core/db/Query.h"
#include "core/db/StatementGuard.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/QueryRoles.h"
#include "core/services/Rights.h"
#include "tests/core/EditorAnswer.h"
#include "tests/fixtures/ShopRoles.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

#include <malloc.h>

using namespace lv;
using test::editorAnswer;
using test::ShopRoles;

namespace {

qint64 heldByProgram() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

} // namespace

// A user who may only read rows may not lock them, said so (the server's
// own refusal names no right on the table, though the table is read); a
// user who may change rows locks them; a text that spells the words locks
// nothing.
TEST(ServerEditorMessages, ARowLockByAUserWhoMayOnlyReadIsSaidAsOne) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('Склад')"));
    for (const bool changes : {false, true}) {
        SCOPED_TRACE(changes ? "may change rows" : "may only read rows");
        db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {changes, queryEditorHiddenTables()});
        for (const char* lock : {"FOR KEY SHARE", "FOR SHARE", "FOR NO KEY UPDATE", "for update of tSklad"}) {
            SCOPED_TRACE(lock);
            const QString said =
                editorAnswer(g.connection(), QStringLiteral("SELECT name FROM tSklad ") + QLatin1String(lock));
            EXPECT_EQ(said, changes ? QStringLiteral("ok") : db::lockRefusalText());
        }
        EXPECT_EQ(editorAnswer(g.connection(), QStringLiteral("SELECT 'FOR KEY SHARE' FROM tSklad")),
                  QStringLiteral("ok"));
    }
}

// A statement the server cannot read or plan is said in Russian, with the
// user's own text (never the EXPLAIN the check wraps it in) and the place
// the server points at, a parameter's name where the user wrote it.
TEST(ServerEditorMessages, AStatementTheServerCannotReadIsSaidInRussianWithTheUsersText) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
    const struct {
        const char* sql;
        const char* says;
        const char* place;
    } cases[] = {
        {"SELECT * FORM tSklad", "Ошибка в записи запроса рядом с «FORM».", "SELECT * ► FORM tSklad"},
        {"SELECT name FROM tSklad WHERE", "Ошибка в записи запроса: его текст кончается раньше, чем запрос.",
         "WHERE ►"},
        {"SELECT name FROM tSklad WHERE name = 'abc", "не закрыты кавычки", "name = ► 'abc"},
        {"SELECT nam FROM tSklad", "В таблицах запроса нет поля nam.", "SELECT ► nam FROM"},
        {"SELECT * FROM tNoSuch", "В базе данных нет таблицы tnosuch.", "FROM ► tNoSuch"},
        {"SELECT name FROM tSklad WHERE name = :pName ORDER name", "Ошибка в записи запроса рядом с «name».",
         ":pName ORDER ► name"},
        {"SELECT lower(1) FROM tSklad", "На сервере нет функции lower(integer)", "SELECT ► lower(1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString said = editorAnswer(g.connection(), QString::fromUtf8(c.sql), {{":pName", QStringLiteral("x")}});
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.says)) || said.contains(QString::fromUtf8(c.says)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("\rЗапрос: "))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.place))) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("EXPLAIN"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("ERROR"))) << said.toStdString();
    }
}

// A row that would take more memory than the editor gives one is not read
// whole: the statement stops with its words, its session ended with it, the
// program's memory as it was, and the next statement runs on a new session.
TEST(ServerEditorMessages, ARowTooLargeForTheProgramIsNotReadWhole) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    db::StatementRules rules{false, queryEditorHiddenTables()};
    rules.answerBytes = 16LL << 20;
    db::GuardedConnection g(programs.location(), db::OpenMode::Shared, rules);
    const qint64 before = heldByProgram();
    EXPECT_EQ(editorAnswer(g.connection(), QStringLiteral("SELECT repeat('x', 40000000)")),
              db::answerTooLargeText(rules.answerBytes));
    EXPECT_LT(heldByProgram() - before, qint64(16) << 20);
    EXPECT_EQ(editorAnswer(g.connection(), QStringLiteral("SELECT length(repeat('x', 1000000)), repeat('x', 100000)")),
              QStringLiteral("ok"));
}

// The statement's time bounds its rows' transfer too: a server that stops
// sending them (here paused, where its own time limit cannot run either, as
// one blocked sending a row to a slow network) is left at the time, the
// session ended, and the next statement runs once the server answers again.
TEST(ServerEditorMessages, TheStatementsTimeBoundsTheTransferOfItsRows) {
    LV_SERVER_ONLY();
    test::PrivateServer server;
    db::Connection& programs = db::openShared(server.location());
    db::StatementRules rules{false, queryEditorHiddenTables()};
    rules.seconds = 2;
    db::GuardedConnection g(programs.location(), db::OpenMode::Shared, rules);
    db::Query rows(g.connection());
    rows.setStreamed(true, true);
    rows.prepare(QStringLiteral("SELECT g, repeat('x', 100) FROM generate_series(1, 5000000) g"));
    int read = 0;
    QString said = QStringLiteral("ok");
    try {
        rows.exec();
        server.pause();
        while (rows.next())
            ++read;
    } catch (const db::DbError& e) {
        said = e.text();
    }
    server.resume();
    EXPECT_EQ(said, db::statementTimeText());
    EXPECT_LT(read, 5000000);
    EXPECT_EQ(editorAnswer(g.connection(), QStringLiteral("SELECT count(*) FROM tSklad")), QStringLiteral("ok"));
}
