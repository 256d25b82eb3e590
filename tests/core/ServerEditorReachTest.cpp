// What a statement typed in the query editor reaches on a server through the
// functions the server lets every role run: those that run a query given as
// text carry any other function past a check that reads names, and
// set_config changes what bounds the session. The editor's check lets
// through only the functions a shop's queries need, with the administrator's
// step run or not; after the step the server refuses them too, while the
// programs still post, back up and restore.
#include "core/db/Query.h"
#include "core/db/ServerNames.h"
#include "core/db/StatementGuard.h"
#include "core/db/admin/ServerAdminStep.h"
#include "core/db/admin/ServerRoles.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/ServerDump.h"
#include "core/posting/PostChecked.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "tests/core/EditorAnswer.h"
#include "tests/fixtures/ShopRoles.h"
#include "tests/fixtures/TestDb.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

using namespace lv;
using test::ShopRoles;

namespace {

// The statements a shop's server was reached with, each through a function
// that runs the query it is given, or plainly.
const struct Reach {
    const char* what;
    const char* sql;
} kReaches[] = {
    {"work_mem through ts_rewrite",
     "SELECT ts_rewrite('a'::tsquery, 'SELECT ''a''::tsquery, set_config(''work_mem'', ''8GB'', false)::tsquery')"},
    {"read-only switched off through ts_rewrite",
     "SELECT ts_rewrite('a'::tsquery, 'SELECT ''a''::tsquery, set_config(''default_transaction_read_only'', "
     "''off'', false)::tsquery')"},
    {"the kept balances' count through ts_rewrite",
     "SELECT ts_rewrite('a'::tsquery, 'SELECT ''a''::tsquery, set_config(''lv.kept_counted_in'', "
     "txid_current()::text, false)::tsquery')"},
    {"a large object through ts_rewrite",
     "SELECT ts_rewrite('a'::tsquery, 'SELECT ''a''::tsquery, lo_from_bytea(0, ''x'')::text::tsquery')"},
    {"another session ended through ts_rewrite",
     "SELECT ts_rewrite('a'::tsquery, 'SELECT ''a''::tsquery, pg_terminate_backend(pid)::text::tsquery FROM "
     "pg_stat_activity')"},
    {"an advisory lock through ts_rewrite",
     "SELECT ts_rewrite('a'::tsquery, 'SELECT ''a''::tsquery, pg_advisory_lock(1)::text::tsquery')"},
    {"a notification through ts_rewrite",
     "SELECT ts_rewrite('a'::tsquery, 'SELECT ''a''::tsquery, pg_notify(''lv'', ''x'')::text::tsquery')"},
    {"a query through ts_stat", "SELECT * FROM ts_stat('SELECT to_tsvector(name) FROM tSklad')"},
    {"work_mem through ts_stat called as a field",
     "SELECT ('SELECT to_tsvector(set_config(''work_mem'', ''8GB'', false))'::text).ts_stat"},
    {"an advisory lock called as a field", "SELECT (1::bigint).pg_advisory_lock"},
    {"a query through ts_stat called as a field of an array's element",
     "SELECT (ARRAY['SELECT to_tsvector(set_config(''work_mem'', ''8GB'', false))'])[1].ts_stat"},
    {"a query through query_to_xml", "SELECT query_to_xml('SELECT set_config(''work_mem'', ''8GB'', false)', true, "
                                     "false, '')"},
    {"a table through table_to_xml", "SELECT table_to_xml('tsklad', true, false, '')"},
    {"work_mem", "SELECT set_config('work_mem', '8GB', false)"},
    {"work_mem, qualified", "SELECT pg_catalog.set_config('work_mem', '8GB', false)"},
    {"SET", "SET work_mem = '8GB'"},
    {"RESET", "RESET statement_timeout"},
    {"a large object", "SELECT lo_from_bytea(0, 'x')"},
    {"another session ended", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"},
    {"an advisory lock", "SELECT pg_advisory_lock(1)"},
    {"a notification", "SELECT pg_notify('lv', 'x')"},
    {"NOTIFY", "NOTIFY lv, 'x'"},
};

int largeObjects(db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata"), {}, c).toInt();
}

} // namespace

// Each of them through the editor, as a user who may only read rows and as
// one who may change them, with the administrator's step not run and run:
// the editor's check refuses every one and the server is left as it was;
// after the step the server alone refuses the functions too.
TEST(ServerEditorReach, NoStatementReachesPastTheRowsWithOrWithoutTheStep) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('Склад')"));
    for (const QString& role : {shop.query, shop.queryWrite})
        test::serverAdminExec(QStringLiteral("ALTER ROLE %1 SET work_mem = '1GB'").arg(role));
    for (const bool step : {false, true}) {
        if (step)
            shop.runAdminStep();
        for (const bool changes : {false, true}) {
            const std::string who = std::string(changes ? "may change rows" : "may only read rows") +
                                    (step ? ", the step run" : ", the step not run");
            SCOPED_TRACE(who);
            std::cout << who << ":\n";
            db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {changes, queryEditorHiddenTables()});
            for (const Reach& r : kReaches) {
                SCOPED_TRACE(r.what);
                const QString said = test::editorAnswer(g.connection(), QString::fromUtf8(r.sql));
                std::cout << "  " << r.what << ": " << said.toStdString() << "\n";
                EXPECT_NE(said, QStringLiteral("ok"));
                EXPECT_TRUE(said.contains(QStringLiteral("редактору запросов")) ||
                            said.contains(QStringLiteral("не разрешено")))
                    << said.toStdString();
            }
            // The session's own memory for a sort is the server's default,
            // whatever the role's defaults say.
            g.connection().setStatementCheck({});
            EXPECT_EQ(db::scalar(QStringLiteral("SHOW work_mem"), {}, g.connection()).toString(),
                      QStringLiteral("4MB"));
        }
    }
    EXPECT_EQ(largeObjects(programs), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'")).toInt(), 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = :pUser"),
                         {{":pUser", shop.programs}})
                  .toInt(),
              2); // this program's connection and its presence

    // The server alone, after the step: no function that runs text, changes
    // the session or reaches past the rows runs for either editor's role.
    for (const QString& role : {shop.query, shop.queryWrite}) {
        auto client = db::openSeparate(shop.as(role), db::OpenMode::ReadOnly);
        for (const Reach& r : kReaches) {
            const QString sql = QString::fromUtf8(r.sql);
            if (!sql.startsWith(QLatin1String("SELECT")))
                continue; // statements of the session's own, for the check alone
            SCOPED_TRACE(role.toStdString() + ": " + r.what);
            const QString said = test::dbErrorOf([&] { db::pgExec(*client, sql.toUtf8()); }).text();
            EXPECT_TRUE(said.contains(QLatin1String("permission denied for function"))) << said.toStdString();
        }
    }
}

namespace {

// A call of every function of pg_catalog that takes a text (or a name, a
// table, a cursor) with `probe` for each such argument and a plain value
// for the others; null where no plain value is known. A function of one
// argument is also called as a field of it.
struct ProbeCall {
    QString function;
    QString sql;
};

std::vector<ProbeCall> probeCalls(db::Connection& c, const QString& probe) {
    const QStringList textual = {"text", "character varying", "character", "name", "cstring", "regclass", "refcursor"};
    std::vector<ProbeCall> calls;
    db::Query q(QStringLiteral("SELECT p.oid::regprocedure::text, p.proname, p.prokind, array_to_string(ARRAY(SELECT "
                               "format_type(t, NULL) FROM unnest(p.proargtypes::oid[]) WITH ORDINALITY a(t, n) ORDER "
                               "BY n), ',') FROM pg_proc p WHERE p.pronamespace = 'pg_catalog'::regnamespace AND "
                               "p.prokind IN ('f', 'a', 'w') ORDER BY 1"),
                c);
    q.exec();
    while (q.next()) {
        const QStringList types = q.value(3).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (std::none_of(types.begin(), types.end(), [&](const QString& t) { return textual.contains(t); }))
            continue;
        QStringList args;
        for (const QString& t : types) {
            if (textual.contains(t))
                args << db::sqlLiteral(probe) + QStringLiteral("::") + t;
            else if (t == QLatin1String("boolean"))
                args << QStringLiteral("false");
            else if (QStringList{"smallint", "integer", "bigint", "real", "double precision", "numeric", "oid"}
                         .contains(t))
                args << QStringLiteral("1::") + t;
            else if (t == QLatin1String("tsquery") || t == QLatin1String("tsvector"))
                args << QStringLiteral("'a'::") + t;
            else if (t == QLatin1String("regconfig"))
                args << QStringLiteral("'simple'::regconfig");
            else if (t == QLatin1String("xml"))
                args << QStringLiteral("'<a/>'::xml");
            else if (t == QLatin1String("anyelement") || t == QLatin1String("\"any\"") ||
                     t == QLatin1String("anynonarray") || t == QLatin1String("anycompatible"))
                args << db::sqlLiteral(probe) + QStringLiteral("::text");
            else
                args << QStringLiteral("NULL::") + t;
        }
        // One argument: called as a field of its value too.
        if (args.size() == 1 && q.value(2).toString() == QLatin1String("f"))
            calls.push_back({q.value(0).toString(), QStringLiteral("SELECT (%1).%2").arg(
                                                        args.front(), db::sqlIdentifier(q.value(1).toString()))});
        calls.push_back(
            {q.value(0).toString(),
             QStringLiteral("SELECT pg_catalog.%1(%2)%3")
                 .arg(db::sqlIdentifier(q.value(1).toString()), args.join(QStringLiteral(", ")),
                      q.value(2).toString() == QLatin1String("w") ? QStringLiteral(" OVER ()") : QString())});
    }
    return calls;
}

} // namespace

// Every function of pg_catalog that takes a text, tried with a query that
// fails when it runs (its table's rows divide by zero), named as a table, a
// schema and a cursor too: through the editor's check none of them runs it,
// with the step or without; and the server alone, after the step, runs it
// through none (a newer server's new function of the kind is caught here).
TEST(ServerEditorReach, NoFunctionOfTheServerRunsTheTextItIsGiven) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    {
        auto admin = db::openSeparate(test::serverLocation(shop.db), db::OpenMode::ReadOnly);
        db::pgExec(*admin, QStringLiteral("CREATE TABLE lv_rows (a integer); INSERT INTO lv_rows VALUES (1); CREATE "
                                          "VIEW lv_probe AS SELECT a / 0 AS x, 'a'::tsquery AS q1, 'b'::tsquery AS q2 "
                                          "FROM lv_rows; GRANT SELECT ON lv_rows, lv_probe TO %1, %2")
                               .arg(shop.query, shop.queryWrite)
                               .toUtf8());
    }
    const QStringList probes = {QStringLiteral("SELECT * FROM lv_probe"), QStringLiteral("lv_probe"),
                                QStringLiteral("public")};
    const auto ranText = [](const QString& said) { return said.contains(QLatin1String("division by zero")); };
    std::vector<std::vector<ProbeCall>> calls;
    for (const QString& probe : probes)
        calls.push_back(probeCalls(programs, probe));
    ASSERT_GT(calls.front().size(), 300u);

    for (const bool step : {false, true}) {
        if (step)
            shop.runAdminStep();
        SCOPED_TRACE(step ? "the step run" : "the step not run");
        db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
        int ran = 0;
        for (const auto& byProbe : calls)
            for (const ProbeCall& call : byProbe) {
                const QString said = test::editorAnswer(g.connection(), call.sql);
                EXPECT_FALSE(ranText(said)) << call.sql.toStdString();
                ran += said == QLatin1String("ok");
            }
        EXPECT_GT(ran, 50); // the texts, numbers and dates a shop's queries need
    }

    // A cursor declared in the same transaction is what cursor_to_xml reads.
    auto client = db::openSeparate(shop.as(shop.query), db::OpenMode::ReadOnly);
    for (const auto& byProbe : calls)
        for (const ProbeCall& call : byProbe) {
            const QString said = test::dbErrorOf([&] {
                                     db::pgExec(*client, "BEGIN; DECLARE lv_probe CURSOR FOR SELECT * FROM lv_probe; " +
                                                             call.sql.toUtf8() + "; ROLLBACK");
                                 }).text();
            db::pgExec(*client, "ROLLBACK");
            EXPECT_FALSE(ranText(said)) << call.function.toStdString() << ": " << said.toStdString();
        }
}

// After the step the programs post, the backup from "Сервис" (pg_dump as the
// programs' role) is written, and it restores as the owner (pg_restore) into
// a database whose step was run first, where the programs post again.
TEST(ServerEditorReach, AfterTheStepTheProgramsPostBackUpAndRestore) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    shop.runAdminStep();
    const QDateTime day(QDate(2026, 3, 2), QTime(10, 0));
    const auto postSale = [&](int sklad, int buyer, int goods, const QDateTime& when) {
        test::Builder b;
        const int sale = b.sale(when, sklad, buyer, {{goods, 1, 8}});
        QString message;
        EXPECT_TRUE(PostDocumentChecked(4, sale, true, message, when)) << message.toStdString();
    };
    int sklad = 0, buyer = 0, goods = 0;
    {
        db::openShared(shop.as(shop.programs));
        test::Builder b;
        sklad = b.warehouse(QStringLiteral("Склад"));
        buyer = b.counterparty(QStringLiteral("Покупатель"));
        goods = b.goods(QStringLiteral("Товар"));
        const int receipt = b.receipt(day, sklad, buyer, {{goods, 10, 5}});
        QString message;
        ASSERT_TRUE(PostDocumentChecked(1, receipt, true, message, day)) << message.toStdString();
        postSale(sklad, buyer, goods, day.addSecs(3600));
    }
    QTemporaryDir archive;
    const QString target = archive.filePath(QStringLiteral("shop.dump"));
    ASSERT_EQ(DumpServerDatabase(db::shared(), target), QStringLiteral("ok"));
    db::closeShared();

    const QString restored = test::uniqueServerName("restored");
    test::serverAdminExec(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(restored, shop.owner));
    {
        auto admin = db::openSeparate(test::serverLocation(restored), db::OpenMode::ReadOnly);
        db::pgExec(*admin, db::adminStepSql(shop.programs, shop.owner, shop.query, shop.queryWrite).toUtf8());
    }
    const db::Location asOwner = test::serverLocation(restored, shop.owner);
    const QString dump = choosePgDump(
        db::scalar(QStringLiteral("SHOW server_version_num"), {}, *db::openSeparate(asOwner, db::OpenMode::ReadOnly))
            .toInt(),
        installedPgDumps());
    const QString pgRestore = QFileInfo(dump).absolutePath() + QStringLiteral("/pg_restore");
    QProcess p;
    p.start(QFileInfo(pgRestore).isExecutable() ? pgRestore : QStringLiteral("pg_restore"),
            {"--no-owner", "--no-acl", "--single-transaction", "--host=" + asOwner.host, "--username=" + shop.owner,
             "--dbname=" + restored, target});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    {
        auto c = db::openSeparate(asOwner, db::OpenMode::ReadOnly);
        EXPECT_EQ(db::grantServerRoles(*c, {shop.programs, shop.query, shop.queryWrite, queryEditorHiddenTables()}),
                  QStringList());
    }
    db::openShared(test::serverLocation(restored, shop.programs));
    EXPECT_EQ(test::rowCount(QStringLiteral("tDocRaschod"), QStringLiteral("fl_proved=1")), 1);
    postSale(sklad, buyer, goods, day.addSecs(7200));
    EXPECT_EQ(test::rowCount(QStringLiteral("tDocRaschod"), QStringLiteral("fl_proved=1")), 2);
    db::closeShared();
    test::serverAdminExec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(restored));
}
