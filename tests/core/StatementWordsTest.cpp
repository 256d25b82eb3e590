// A statement typed by a user read as the server's grammar reads it: the
// functions it calls, wherever the grammar reads a call, and nothing the
// grammar reads otherwise (a column list, a type's modifiers, its own
// words before their parentheses); and whether it locks rows.
#include "core/db/pg/StatementWords.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace lv;

namespace {

// Flattens a reading into one string, so that a case is compared by a single equality which also
// fixes the order and the number of the calls. A call with a schema becomes "schema.name", and "+"
// marks a name with still more parts: a.b.c(1) gives "A.C+", where the middle part shows only as
// the plus. A statement without calls gives an empty string. Names are expected in upper case, the
// quoted "set_config" included.
QString callsOf(const QString& sql) {
    QStringList out;
    for (const db::StatementReading::Call& c : db::readStatement(sql).calls)
        out << (c.schema.isEmpty() ? c.name : c.schema + QLatin1Char('.') + c.name) +
                   (c.qualifiedFurther ? QStringLiteral("+") : QString());
    return out.join(QLatin1Char(' '));
}

} // namespace

// An empty expected string is a claim too: the statement has names before parentheses, or none,
// and not one of them is a call. In WITH a(x) AS (SELECT lower('A')) the name a opens a column
// list and is left out, while lower inside it is found. extract is the grammar's own word and is
// left out, yet now() among its arguments counts.
TEST(StatementWords, CallsStandWhereTheGrammarReadsThem) {
    const struct {
        const char* sql;
        const char* calls;
    } cases[] = {
        {"SELECT count(*), sum(kolvo) FROM tRegDvigTMC GROUP BY id_tovar", "COUNT SUM"},
        {"SELECT * FROM generate_series(1, 3) AS g(n)", "GENERATE_SERIES"},
        {"SELECT x FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x FROM n) t", ""},
        {"WITH a AS (SELECT 1), set_config(x) AS (SELECT 2) SELECT * FROM a", ""},
        {"WITH a(x) AS (SELECT lower('A')) SELECT * FROM a, set_config('a', 'b', false)", "LOWER SET_CONFIG"},
        {"SELECT 1 FROM unnest(ARRAY[1]) WITH ORDINALITY AS t(x, n), set_config('a', 'b', false)", "UNNEST SET_CONFIG"},
        {"SELECT CAST(x AS numeric(10, 2)), '1'::varchar(3), x::NUMERIC(5) FROM t", ""},
        {"SELECT arr[1:set_config('a', 'b', false)] FROM t", "SET_CONFIG"},
        {"INSERT INTO tSklad (name) VALUES (lower('X'))", "LOWER"},
        {"INSERT INTO public.tSklad AS s (name) SELECT upper(name) FROM tSklad", "UPPER"},
        {"UPDATE tSklad SET (name, koment) = (SELECT trim(name), 'x' FROM tSklad) WHERE ID IN (1, 2)", ""},
        {"SELECT pg_catalog.set_config('a', 'b', false)", "PG_CATALOG.SET_CONFIG"},
        {"SELECT a.b.c(1)", "A.C+"},
        {"SELECT U&\"\\0070g_sleep\"(1)", "PG_SLEEP"},
        {"SELECT U&\"!0070g_sleep\" UESCAPE '!' (1)", "PG_SLEEP"},
        {"SELECT pg_sleep/**/(1)", "PG_SLEEP"},
        {"SELECT 'set_config(1)', \"set_config\"(1) -- set_config(2)", "SET_CONFIG"},
        {"SELECT ts_rewrite('a'::tsquery, 'SELECT 1')", "TS_REWRITE"},
        {"SELECT rank() OVER (PARTITION BY x ORDER BY (y)), count(*) FILTER (WHERE (z)) FROM t", "RANK COUNT"},
        {"SELECT x FROM t WHERE EXISTS (SELECT 1) AND NOT (a) OR b = ANY (c) AND d IN (SELECT coalesce(e, 0))", ""},
        {"SELECT extract(day FROM now()), substring(name FROM 1 FOR 2) FROM t", "NOW"},
        {"SELECT DISTINCT set_config('a', 'b', false)", "SET_CONFIG"},
        {"SELECT 1 FROM t JOIN LATERAL (SELECT repeat('x', 2)) r ON (true)", "REPEAT"},
        // A function of one argument called as a field of its value.
        {"SELECT ('SELECT 1'::text).ts_stat, (1::bigint) . \"pg_advisory_lock\"", "TS_STAT PG_ADVISORY_LOCK"},
        {"SELECT (ARRAY['SELECT 1'])[1].ts_stat, $1.pg_advisory_lock", "TS_STAT PG_ADVISORY_LOCK"},
        {"SELECT (t).*, t.name, public.tSklad.name FROM tSklad t", ""},
    };
    // The expectation does not stop the loop, so one run reports each statement that is misread;
    // the trace tells which one it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(callsOf(QString::fromUtf8(c.sql)), QString::fromUtf8(c.calls));
    }
}

// A lock counts at any depth, in either case of letters and with whatever follows it.
TEST(StatementWords, RowLocksAreFoundWhereverTheyStand) {
    // The last three rows hold FOR where it locks nothing: between the arguments of substring,
    // inside a text and a comment, and as a quoted name. A search of the statement's plain text
    // would take the first two for locks.
    const struct {
        const char* sql;
        bool locks;
    } cases[] = {
        {"SELECT * FROM tSklad FOR KEY SHARE", true},
        {"SELECT * FROM tSklad for update of tSklad nowait", true},
        {"SELECT * FROM (SELECT * FROM tSklad FOR SHARE) x", true},
        {"SELECT * FROM tSklad FOR NO KEY UPDATE SKIP LOCKED", true},
        {"SELECT substring(name FOR 2) FROM tSklad", false},
        {"SELECT 'FOR UPDATE' FROM tSklad -- FOR SHARE", false},
        {"SELECT \"for\" FROM t", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(db::readStatement(QString::fromUtf8(c.sql)).locksRows, c.locks);
    }
}
