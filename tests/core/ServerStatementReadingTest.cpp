// Statements read as the server reads them: where a text, a name or a comment
// starts and ends. A statement whose call the layer takes for part of a text
// runs that call past the query editor's check; one whose text the layer takes
// for code is refused for nothing.
#include "core/db/Query.h"
#include "core/db/StatementGuard.h"
#include "core/db/pg/ServerLexer.h"
#include "core/services/Rights.h"
#include "tests/fixtures/TestDb.h"

#include <gtest/gtest.h>

using namespace lv;

namespace {

struct Spelling {
    const char* sql;
    int columns; // as the server reads the statement
    bool hidden; // a call of pg_sleep stands in its code
};

// clang-format off
const Spelling kSpellings[] = {
    // Every character beyond ASCII goes on with a name, and "$" goes on with
    // one: none of these opens a quoted text.
    {"SELECT 1 AS €$$, pg_sleep(0) AS x --$$", 2, true},
    {"SELECT 1 AS №$$, pg_sleep(0) AS x --$$", 2, true},
    {"SELECT 1 AS °$$, pg_sleep(0) AS x --$$", 2, true},
    {"SELECT 1 AS \xF0\x9F\x98\x80$$, pg_sleep(0) AS x --$$", 2, true},
    {"SELECT 1 AS п$$, pg_sleep(0) AS x --$$", 2, true},
    {"SELECT 1 AS a$b$, pg_sleep(0) AS x --$b$", 2, true},
    // A tag of characters beyond ASCII is a tag, and only the same tag closes.
    {"SELECT $€$, pg_sleep(0) AS x --$€$", 1, false},
    {"SELECT $\xF0\x9F\x98\x80$, pg_sleep(0) $\xF0\x9F\x98\x80$", 1, false},
    {"SELECT $a$ $b$, pg_sleep(0) $a$", 1, false},
    {"SELECT $a$b$, pg_sleep(0) AS x --$a$", 1, false},
    // Backslashes: E'' escapes, standard strings keep them as they are.
    {"SELECT E'\\'', pg_sleep(0) AS x --'", 2, true},
    {"SELECT e'\\\\', pg_sleep(0) AS x", 2, true},
    {"SELECT E'\\', pg_sleep(0) AS x --'", 1, false},
    {"SELECT '\\', pg_sleep(0) AS x --'", 2, true},
    {"SELECT 'a''b', pg_sleep(0) AS x", 2, true},
    {"SELECT 'a'', pg_sleep(0) AS x --'", 1, false},
    {"SELECT U&'\\0027', pg_sleep(0) AS x", 2, true},
    {"SELECT B'01', X'1F', N'a''b', pg_sleep(0) AS x", 4, true},
    // A text goes on across a line break, in its own kind: the second part of
    // an E'' text escapes too.
    {"SELECT E'x'\n'\\'', pg_sleep(0) AS x, ''", 3, true},
    {"SELECT E'x' -- note\n  -- more\n'\\'', pg_sleep(0) AS x, ''", 3, true},
    {"SELECT 'x'\n'y', pg_sleep(0) AS x", 2, true},
    // Quoted names, with their escapes.
    {"SELECT U&\"\\0070g_sleep\"(0)", 1, true},
    {"SELECT U&\"!0070g_sleep\" UESCAPE '!' (0)", 1, true},
    {"SELECT \"pg_catalog\".\"pg_sleep\"(0)", 1, true},
    {"SELECT 1 AS \"a\"\"$$\", pg_sleep(0) AS x --$$", 2, true},
    // Comments nest; a line comment ends at its line.
    {"SELECT 1 /* /* */ , pg_sleep(0) AS x */", 1, false},
    {"SELECT 1 /* /* */ */, pg_sleep(0) AS x", 2, true},
    {"SELECT 1 AS a--b\n, pg_sleep(0) AS x", 2, true},
    {"SELECT 1 AS a, pg_sleep/**/(0) AS x", 2, true},
};
// clang-format on

// The names called in the statement's code, lower case: a name whose next
// token (past blanks, comments and a U&"..." name's UESCAPE clause) is "(".
QStringList calls(const QString& sql) {
    using db::pglex::Kind;
    const std::vector<db::pglex::Token> all = db::pglex::tokens(sql);
    const auto text = [&](size_t k) { return sql.mid(all[k].from, all[k].to - all[k].from); };
    QStringList out;
    for (size_t k = 0; k < all.size(); ++k) {
        if (all[k].kind != Kind::Word && all[k].kind != Kind::QuotedName)
            continue;
        size_t next = k + 1;
        while (next < all.size() &&
               (all[next].kind == Kind::Space || all[next].kind == Kind::Comment ||
                (all[k].kind == Kind::QuotedName &&
                 ((all[next].kind == Kind::Word && text(next).toUpper() == QLatin1String("UESCAPE")) ||
                  all[next].kind == Kind::Text))))
            ++next;
        if (next < all.size() && all[next].kind == Kind::Punct && sql[all[next].from] == QLatin1Char('('))
            out << (all[k].kind == Kind::Word ? text(k) : db::pglex::quotedName(sql, all, k)).toLower();
    }
    return out;
}

} // namespace

// The tokens cover the text whole and find the call where the server runs one.
TEST(ServerStatementReading, CallsStandWhereTheServerRunsThem) {
    for (const Spelling& s : kSpellings) {
        const QString sql = QString::fromUtf8(s.sql);
        SCOPED_TRACE(s.sql);
        const std::vector<db::pglex::Token> all = db::pglex::tokens(sql);
        qsizetype at = 0;
        for (const db::pglex::Token& t : all) {
            EXPECT_EQ(t.from, at);
            at = t.to;
        }
        EXPECT_EQ(at, sql.size());
        EXPECT_EQ(calls(sql).contains(QStringLiteral("pg_sleep")), s.hidden) << calls(sql).join(' ').toStdString();
    }
}

// On the server the same statements: as its programs' role reads them (the
// columns it returns), and through the query editor, which refuses the call
// wherever it stands in the code, naming it, and runs the texts that only
// look like one.
TEST(ServerStatementReading, TheEditorReadsEachSpellingAsTheServerDoes) {
    LV_SERVER_ONLY();
    test::TestProgramFolder folder;
    db::GuardedConnection g(db::shared().location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
    for (const Spelling& s : kSpellings) {
        const QString sql = QString::fromUtf8(s.sql);
        SCOPED_TRACE(s.sql);
        db::Query server;
        server.prepare(sql);
        ASSERT_NO_THROW(server.exec());
        EXPECT_EQ(server.record().count(), s.columns);

        db::Query editor(g.connection());
        editor.prepare(sql);
        if (s.hidden) {
            const db::DbError e = test::dbErrorOf([&] { editor.exec(); });
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Функция pg_sleep редактору запросов недоступна")) ||
                        e.text().startsWith(QStringLiteral("Функция pg_catalog.pg_sleep редактору запросов")))
                << e.text().toStdString();
        } else {
            EXPECT_NO_THROW(editor.exec());
            EXPECT_EQ(editor.record().count(), s.columns);
        }
    }
}
