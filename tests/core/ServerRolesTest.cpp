// The roles of a shop's database on a server: the owner makes the structure,
// the programs' role works with rows only, the query editor's role reads and
// changes the rows of the tables it shows; each bounded by the server itself.
#include "core/db/admin/ServerRoles.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/KeptBalances.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/StatementGuard.h"
#include "core/db/Transaction.h"
#include "core/db/admin/ServerAdminStep.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/QueryRoles.h"
#include "core/db/pg/ServerDump.h"
#include "core/posting/PostChecked.h"
#include "core/services/Rights.h"
#include "core/stock/StockQueries.h"
#include "core/upgrade/Upgrade.h"
#include "datakit/Builders.h"
#include "tests/fixtures/MessageHook.h"
#include "tests/fixtures/ShopRoles.h"
#include "tests/fixtures/TestDb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace lv;

namespace {

using test::ShopRoles;

QString unique(const char* what) {
    return test::uniqueServerName(what);
}

// One goods item received into a warehouse and the receipt posted, by the
// shared connection's role.
struct ReceivedGoods {
    ReceivedGoods(double qty, double price)
        : sklad(b.warehouse(QStringLiteral("Склад"))), supplier(b.counterparty(QStringLiteral("Поставщик"))),
          goods(b.goods(QStringLiteral("Товар"))) {
        const int receipt = b.receipt(day, sklad, supplier, {{goods, qty, price}});
        QString message;
        EXPECT_TRUE(PostDocumentChecked(1, receipt, true, message, day)) << message.toStdString();
    }
    test::Builder b;
    const QDateTime day{QDate(2026, 3, 2), QTime(10, 0)};
    const int sklad, supplier, goods;
};

} // namespace

// The programs work with rows only: documents are posted, and nothing of the
// structure can be changed from a workstation.
TEST(ServerRoles, TheProgramsRoleWorksWithRowsOnly) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::openShared(shop.as(shop.programs));
    ReceivedGoods shelf(10, 5);
    const int sale = shelf.b.sale(shelf.day.addSecs(3600), shelf.sklad, shelf.supplier, {{shelf.goods, 4, 8}});
    QString message;
    EXPECT_TRUE(PostDocumentChecked(4, sale, true, message, shelf.day.addSecs(3600))) << message.toStdString();
    EXPECT_EQ(test::rowCount(QStringLiteral("tRegDvigTMC"), QStringLiteral("kod_vid_doc=4 AND id_doc=%1").arg(sale)),
              1);

    for (const char* sql : {"DROP TABLE tTovar", "ALTER TABLE tTovar ADD x integer", "CREATE TABLE tX (a integer)",
                            "TRUNCATE tTovar", "CREATE TEMP TABLE tX (a integer)"}) {
        const db::DbError e = test::dbErrorOf([&] { db::exec(QString::fromLatin1(sql)); });
        EXPECT_TRUE(e.text().contains(QLatin1String("denied")) || e.text().contains(QLatin1String("must be owner")))
            << sql << ": " << e.text().toStdString();
    }
    EXPECT_EQ(test::rowCount(QStringLiteral("tTovar")), 1);

    // The backup needs only to read: the programs' role writes it.
    QTemporaryDir archive;
    const QString target = archive.filePath(QStringLiteral("shop.dump"));
    EXPECT_EQ(DumpServerDatabase(db::shared(), target), QStringLiteral("ok"));
    EXPECT_GT(QFileInfo(target).size(), 0);
    // A large object the programs' role may not read, left by another role
    // where the administrator's step was not done, does not stop it: the
    // programs keep none.
    {
        auto admin = db::openSeparate(test::serverLocation(shop.db));
        db::scalar(QStringLiteral("SELECT lo_from_bytea(0, '\\x00'::bytea)"), {}, *admin);
    }
    EXPECT_EQ(DumpServerDatabase(db::shared(), target), QStringLiteral("ok"));
}

// A program that meets an older structure it may not change says who changes
// it, instead of failing half-way; the owner's upgrade needs no program.
TEST(ServerRoles, AnOlderStructureIsLeftToItsOwner) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    {
        auto owner = db::openSeparate(shop.as(shop.owner));
        db::exec(QStringLiteral("UPDATE tParApl SET snachInt = 20 WHERE ParKod = 100"), {}, *owner);
    }
    test::MessageHook hook;
    db::Connection& c = db::openShared(shop.as(shop.programs), db::OpenMode::Exclusive);
    EXPECT_FALSE(db::ownsStructure(c));
    UpgradeDatabase(c);
    ASSERT_EQ(hook.texts().size(), 1);
    EXPECT_EQ(hook.last(), db::serverUpgradeText(20));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT snachInt FROM tParApl WHERE ParKod = 100")).toInt(), 20);
}

// A database an earlier build made, at its owner's exclusive start, gets this
// build's server function and its scratch tables kept out of the server's
// log; the programs' role still fills and reads a snapshot, rounded as the
// code rounds.
TEST(ServerRoles, TheOwnersStartBringsTheServersOwnPartsUpToDate) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    {
        auto owner = db::openSeparate(shop.as(shop.owner));
        db::exec(QStringLiteral("CREATE OR REPLACE FUNCTION round(x double precision, decimals integer) "
                                "RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$ BEGIN RETURN x; "
                                "END $$"),
                 {}, *owner);
        db::exec(QStringLiteral("ALTER TABLE tOstTMP SET LOGGED"), {}, *owner);
    }
    const auto state = [&](db::Connection& c) {
        return db::scalar(QStringLiteral("SELECT l.lanname || ' ' || (SELECT relpersistence::text FROM pg_class WHERE "
                                         "relname = 'tosttmp') FROM pg_proc p JOIN pg_language l ON "
                                         "l.oid = p.prolang WHERE p.proname = 'round' AND p.pronargs = 2 AND "
                                         "p.proargtypes[0] = 'float8'::regtype"),
                          {}, c)
            .toString();
    };
    {
        test::MessageHook hook;
        db::Connection& c = db::openShared(shop.as(shop.owner), db::OpenMode::Exclusive);
        EXPECT_EQ(state(c), QStringLiteral("plpgsql p"));
        UpgradeDatabase(c);
        EXPECT_TRUE(hook.texts().isEmpty()) << hook.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(state(c), QStringLiteral("sql u"));
        db::closeShared();
    }
    db::openShared(shop.as(shop.programs));
    const ReceivedGoods shelf(3, 0.125);
    const int kod = FillOstTMP(0, 0, shelf.day.addDays(1));
    ASSERT_NE(kod, 0);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT summa FROM tOstTMP WHERE kod=%1").arg(kod)).toDouble(), 0.375);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT ") + db::roundSql(QStringLiteral("0.125"), 2)).toDouble(), 0.12);
}

// The kept balances' pages on a server keep room for their rows' next
// versions, so that a posting's change of a balance stays on its page: a
// database is made so, and one of the structure before gets it from its
// owner's upgrade, its balances written again as the register sums them.
TEST(ServerRoles, TheKeptBalancesPagesKeepRoomForTheirRowsNextVersions) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    const auto fill = [](db::Connection& c) {
        return db::scalar(QStringLiteral("SELECT COALESCE(array_to_string(reloptions, ','), '') FROM pg_class "
                                         "WHERE relname = 'tostpart'"),
                          {}, c)
            .toString();
    };
    db::openShared(shop.as(shop.programs));
    const ReceivedGoods shelf(3, 0.125);
    db::closeShared();
    {
        auto owner = db::openSeparate(shop.as(shop.owner));
        EXPECT_EQ(fill(*owner), QStringLiteral("fillfactor=70"));
        db::exec(QStringLiteral("ALTER TABLE tOstPart RESET (fillfactor)"), {}, *owner);
        db::exec(QStringLiteral("UPDATE tParApl SET snachInt = 26 WHERE ParKod = 100"), {}, *owner);
        EXPECT_EQ(fill(*owner), QString());
    }
    test::MessageHook hook;
    db::Connection& c = db::openShared(shop.as(shop.owner), db::OpenMode::Exclusive);
    UpgradeDatabase(c);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT snachInt FROM tParApl WHERE ParKod = 100")).toInt(),
              db::schema::kVersion);
    EXPECT_EQ(fill(c), QStringLiteral("fillfactor=70"));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT kolvo FROM tOstPart WHERE id_tovar = %1").arg(shelf.goods)).toDouble(),
              3);
    EXPECT_TRUE(db::keptBalanceDifferences(c).empty());
    db::closeShared();
}

// The editor's statements run as its own role: the server refuses what the
// editor must not do, whatever the statement's spelling, even with the
// editor's own checks out of the way; nothing a statement did outlives it.
TEST(ServerRoles, TheServerBoundsTheEditorsRole) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('Склад')"));
    db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
    db::Connection& editor = g.connection();
    editor.setStatementCheck({}); // the server alone
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT current_user"), {}, editor).toString(), shop.query);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT count(*) FROM tSklad"), {}, editor).toInt(), 1);

    const char* refused[] = {
        "SELECT name, passw FROM tUser",
        "SELECT query_to_xml_and_xmlschema('select name, passw from tuser', true, false, '')",
        "SELECT table_to_xml_and_xmlschema('tdefoptions', true, false, '')",
        "SELECT * FROM ts_stat('select to_tsvector(passw) from tuser')",
        "SELECT setval('tsklad_id_seq', 1)",
        "UPDATE tSklad SET name = 'другое'",
        "SELECT set_config('role', '"
        "postgres"
        "', false)",
        "SET ROLE postgres",
    };
    for (const char* sql : refused)
        EXPECT_THROW(db::exec(QString::fromLatin1(sql), {}, editor), db::DbError) << sql;
    // Other programs' sessions are not the editor's to end.
    EXPECT_THROW(
        db::exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = :pUser"),
                 {{":pUser", shop.programs}}, editor),
        db::DbError);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tSklad")).toString(), QStringLiteral("Склад"));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = :pUser"),
                         {{":pUser", shop.programs}})
                  .toInt(),
              2); // this program's connection and its presence

    // Settings and locks a statement took go with it: the time limit and
    // read-only hold for the next statement, and the programs write at once.
    db::exec(QStringLiteral("SELECT set_config('statement_timeout', '0', false), "
                            "set_config('default_transaction_read_only', 'off', false), pg_advisory_lock(%1)")
                 .arg(0x4C7657726974LL),
             {}, editor);
    EXPECT_EQ(db::scalar(QStringLiteral("SHOW statement_timeout"), {}, editor).toString(), QStringLiteral("1min"));
    EXPECT_THROW(db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('мимо')"), {}, editor), db::DbError);
    db::pgExec(programs, "SET lock_timeout = '200ms'");
    EXPECT_NO_THROW(db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('сразу')")));
}

// A user with the right to change rows changes them through the editor, its
// inserts getting their IDs; an ID given by hand is refused with a word.
TEST(ServerRoles, AnEditorWithTheRightChangesRowsOfShownTablesOnly) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {true, queryEditorHiddenTables()});
    db::Connection& editor = g.connection();
    EXPECT_NO_THROW(db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('из редактора')"), {}, editor));
    EXPECT_NO_THROW(db::exec(QStringLiteral("UPDATE tSklad SET koment = 'x'"), {}, editor));
    const db::DbError e = test::dbErrorOf(
        [&] { db::exec(QStringLiteral("INSERT INTO tSklad (ID, name) VALUES (500, 'свой ID')"), {}, editor); });
    EXPECT_EQ(db::serverRefusalText(e.text(), editor.location()).left(26), QStringLiteral("Запрос не может менять сче"))
        << e.text().toStdString();
    EXPECT_EQ(test::rowCount(QStringLiteral("tSklad")), 1);
    editor.setStatementCheck({});
    EXPECT_THROW(db::exec(QStringLiteral("UPDATE tUser SET uroven = 0"), {}, editor), db::DbError);
    EXPECT_THROW(db::exec(QStringLiteral("DELETE FROM tDefOptions"), {}, editor), db::DbError);
}

// The editor's writes go beside the programs' writers, never before them:
// its role has no right to the programs' write lock, and its writing
// transactions neither take it nor fail for it, even with the editor's own
// checks out of the way. A till's sale is stored while an editor's statement
// that changes rows runs.
TEST(ServerRoles, AnEditorsWriteHoldsNoProgramsWriter) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('Склад')"));
    db::pgExec(programs, "SET lock_timeout = '200ms'");
    const int sales = test::rowCount(QStringLiteral("tProect"));
    db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {true, queryEditorHiddenTables()});
    db::Connection& editor = g.connection();
    for (const bool serverAlone : {false, true}) {
        SCOPED_TRACE(serverAlone ? "the server alone" : "with the editor's checks");
        if (serverAlone)
            editor.setStatementCheck({});
        db::Transaction editing(editor);
        db::exec(QStringLiteral("UPDATE tSklad SET koment = 'из редактора'"), {}, editor);
        EXPECT_NO_THROW(db::exec(QStringLiteral("INSERT INTO tProect (name) VALUES ('продажа')")));
        editing.commit();
    }
    EXPECT_EQ(test::rowCount(QStringLiteral("tProect")), sales + 2);
    EXPECT_EQ(test::rowCount(QStringLiteral("tSklad"), QStringLiteral("koment = 'из редактора'")), 1);
}

// The editor does not run as a role that could do more than it may, nor
// without a role of its own, and says what the administrator is to do.
TEST(ServerRoles, TheEditorRefusesARoleWiderThanItsOwn) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    test::serverAdminExec(QStringLiteral("GRANT %1 TO %2").arg(shop.programs, shop.query));
    db::DbError e = test::dbErrorOf([&] {
        db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
    });
    EXPECT_EQ(e.kind(), db::DbError::Kind::Refused);
    EXPECT_TRUE(e.text().contains(QStringLiteral("входит в другие роли"))) << e.text().toStdString();
    test::serverAdminExec(QStringLiteral("REVOKE %1 FROM %2").arg(shop.programs, shop.query));

    db::Location named = programs.location();
    named.queryUser = unique("nobody");
    e = test::dbErrorOf([&] {
        db::GuardedConnection g(named, db::OpenMode::Shared, {false, queryEditorHiddenTables()});
    });
    EXPECT_EQ(e.kind(), db::DbError::Kind::Refused);
    EXPECT_TRUE(e.text().contains(QStringLiteral("createuser %1").arg(named.queryUser))) << e.text().toStdString();
}

// A database made when the programs' role owned it: its editor's role gets
// its rights at the next exclusive start.
TEST(ServerRoles, AnOlderDatabaseGivesTheEditorsRoleItsRightsAtAnExclusiveStart) {
    LV_SERVER_ONLY();
    const QString app = unique("oldapp");
    const QString query = app + QStringLiteral("_query");
    const QString dbName = unique("oldshop");
    for (const QString& r : {app, query})
        test::serverAdminExec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(r));
    test::serverAdminExec(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(dbName, app));
    test::serverAdminExec(
        QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET temp_file_limit = '1GB'").arg(query, dbName));
    const db::Location where = test::serverLocation(dbName, app);
    content::createServerDatabase(where);
    {
        db::Connection& c = db::openShared(where);
        const db::DbError e = test::dbErrorOf([&] {
            db::GuardedConnection g(c.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
            db::scalar(QStringLiteral("SELECT count(*) FROM tSklad"), {}, g.connection());
        });
        EXPECT_TRUE(e.text().contains(QStringLiteral("недоступна"))) << e.text().toStdString();
        db::closeShared();
    }
    {
        test::MessageHook hook;
        db::Connection& c = db::openShared(where, db::OpenMode::Exclusive);
        UpgradeDatabase(c);
        db::GuardedConnection g(c.location(), db::OpenMode::Exclusive, {false, queryEditorHiddenTables()});
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT count(*) FROM tSklad"), {}, g.connection()).toInt(), 0);
        EXPECT_THROW(db::scalar(QStringLiteral("SELECT count(*) FROM tUser"), {}, g.connection()), db::DbError);
        db::closeShared();
    }
    test::serverAdminExec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(dbName));
    for (const QString& r : {query, app})
        test::serverAdminExec(QStringLiteral("DROP ROLE %1").arg(r));
}

// The editor's read role, logged in as a server client would (no session
// setting of the editor's): the server refuses every change of rows and
// every move of an ID counter by its rights, whatever the session switches.
TEST(ServerRoles, TheEditorsReadRoleChangesNothingWhateverItSwitches) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::openShared(shop.as(shop.programs));
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('Склад')"));
    auto reader = db::openSeparate(shop.as(shop.query), db::OpenMode::ReadOnly);
    db::pgExec(*reader, "SELECT set_config('default_transaction_read_only', 'off', false)");
    const char* refused[] = {
        "UPDATE tSklad SET name = 'другое'",
        "INSERT INTO tSklad (name) VALUES ('ещё')",
        "DELETE FROM tSklad",
        "TRUNCATE tSklad",
        "BEGIN; SET TRANSACTION READ WRITE; UPDATE tSklad SET name = 'другое'; COMMIT",
        "SELECT nextval('tsklad_id_seq')",
        "SELECT setval('tsklad_id_seq', 100)",
        "SELECT name FROM tUser",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db::pgExec(*reader, sql), db::DbError);
        db::pgExec(*reader, "ROLLBACK");
    }
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tSklad")).toString(), QStringLiteral("Склад"));
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT last_value FROM tsklad_id_seq")).toInt(), 1);
}

// The write role changes rows of the shown tables, its inserts taking their
// IDs from the column's default, but moves no counter by itself.
TEST(ServerRoles, TheEditorsWriteRoleMovesNoCounterByItself) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::openShared(shop.as(shop.programs));
    auto writer = db::openSeparate(shop.as(shop.queryWrite), db::OpenMode::ReadOnly);
    db::pgExec(*writer, "INSERT INTO tSklad (name) VALUES ('первый'), ('второй')");
    db::pgExec(*writer, "UPDATE tSklad SET koment = 'x'");
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT string_agg(ID::text, ',' ORDER BY ID) FROM tSklad")).toString(),
              QStringLiteral("1,2"));
    for (const char* sql : {"SELECT nextval('tsklad_id_seq')", "SELECT setval('tsklad_id_seq', 100)",
                            "SELECT nextval(pg_get_serial_sequence('tsklad', 'id'))", "TRUNCATE tSklad",
                            "UPDATE tUser SET uroven = 0", "DELETE FROM tDefOptions"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db::pgExec(*writer, sql), db::DbError);
    }
    db::pgExec(*writer, "DELETE FROM tSklad WHERE name = 'второй'");
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT last_value FROM tsklad_id_seq")).toInt(), 2);
}

// A read role that may write rows (rights given by an older LorvaneDb), or
// that may move an ID counter, is refused when the editor opens; LorvaneDb
// refuses to give the editor's rights to a role wider than the editor's.
TEST(ServerRoles, ARoleWithRightsBeyondTheEditorsIsRefused) {
    LV_SERVER_ONLY();
    ShopRoles shop;
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    const auto opening = [&](bool changes) {
        return test::dbErrorOf([&] {
                   db::GuardedConnection g(programs.location(), db::OpenMode::Shared,
                                           {changes, queryEditorHiddenTables()});
               })
            .text();
    };
    EXPECT_EQ(opening(false), QStringLiteral("no error"));
    EXPECT_EQ(opening(true), QStringLiteral("no error"));
    const struct {
        QString grant, revoke;
        bool changes;
        const char* says;
    } cases[] = {
        {"GRANT UPDATE ON tSklad TO " + shop.query, "REVOKE UPDATE ON tSklad FROM " + shop.query, false,
         "может изменять строки таблиц"},
        {"GRANT USAGE ON SEQUENCE tsklad_id_seq TO " + shop.queryWrite,
         "REVOKE USAGE ON SEQUENCE tsklad_id_seq FROM " + shop.queryWrite, true, "может сдвигать счетчики ID"},
        {"GRANT TRUNCATE ON tSklad TO " + shop.queryWrite, "REVOKE TRUNCATE ON tSklad FROM " + shop.queryWrite, true,
         "может очищать таблицы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grant.toStdString());
        auto owner = db::openSeparate(shop.as(shop.owner), db::OpenMode::ReadOnly);
        db::exec(c.grant, {}, *owner);
        const QString said = opening(c.changes);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        db::exec(c.revoke, {}, *owner);
    }

    auto owner = db::openSeparate(shop.as(shop.owner), db::OpenMode::ReadOnly);
    const QString super = db::loginRoleOf(test::serverLocation(shop.db));
    const db::DbError e = test::dbErrorOf([&] {
        db::grantServerRoles(*owner, {shop.programs, super, shop.queryWrite, queryEditorHiddenTables()});
    });
    EXPECT_EQ(e.kind(), db::DbError::Kind::Refused);
    EXPECT_TRUE(e.text().contains(QStringLiteral("суперпользователь"))) << e.text().toStdString();
}

// The editor's session is no presence of the program: after the server
// restarted, the editor's statement run first connects again without taking
// the program's presence under the editor's role; the program's own
// connection takes it back as the programs' role.
TEST(ServerRoles, TheEditorsSessionTakesNoPresence) {
    LV_SERVER_ONLY();
    test::PrivateServer server;
    db::Connection& programs = db::openShared(server.location());
    db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT count(*) FROM tSklad"), {}, g.connection()).toInt(), 0);
    server.crash();
    server.restart();
    const auto presenceRoles = [&] {
        return db::scalar(QStringLiteral("SELECT string_agg(usename::text, ',') FROM pg_stat_activity WHERE "
                                         "application_name LIKE '%:p'"),
                          {}, programs)
            .toString();
    };
    // The first statement after the restart may find its connection gone.
    test::dbErrorOf([&] { db::scalar(QStringLiteral("SELECT 1"), {}, g.connection()); });
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT count(*) FROM tSklad"), {}, g.connection()).toInt(), 0);
    test::dbErrorOf([&] { presenceRoles(); });
    EXPECT_EQ(presenceRoles(), QStringLiteral("postgres"));
}

// What the server lets every role run that reaches past the rows, tried as a
// server client with the editor's read role would: all of it works until the
// administrator's step, none after it, while the programs keep what they
// call. LorvaneDb's check and the editor's window say what is missing; the
// editor does not run without its limit of temporary files.
TEST(ServerRoles, TheAdministratorsStepClosesWhatTheServerOpensToEveryone) {
    LV_SERVER_ONLY();
    ShopRoles shop(false);
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    auto owner = db::openSeparate(shop.as(shop.owner), db::OpenMode::ReadOnly);
    const auto missing = [&] {
        return db::adminStepMissing(*owner, shop.programs, {shop.query, shop.queryWrite}, true).join('\n');
    };
    QString said = missing();
    for (const QString& role : {shop.query, shop.queryWrite}) {
        const QString open =
            QStringLiteral("пользователю сервера %1 открыты функции сервера в базе %2: ").arg(role, shop.db);
        ASSERT_TRUE(said.contains(open)) << said.toStdString();
        for (const char* f : {"lo_close", "ts_rewrite", "query_to_xml", "set_config"})
            EXPECT_TRUE(said.section(open, 1).section(QLatin1Char('\n'), 0, 0).contains(QLatin1String(f)))
                << f << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("пользователю сервера %1 не задан предел временных файлов").arg(role)))
            << said.toStdString();
    }
    const db::DbError e = test::dbErrorOf([&] {
        db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
    });
    EXPECT_EQ(e.kind(), db::DbError::Kind::Refused);
    EXPECT_TRUE(e.text().contains(QStringLiteral("не задал ему предел временных файлов (temp_file_limit)")))
        << e.text().toStdString();

    shop.limitTempFiles(QStringLiteral("1GB"));
    said = missing();
    EXPECT_FALSE(said.contains(QStringLiteral("temp_file_limit"))) << said.toStdString();
    {
        db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
        EXPECT_TRUE(g.serverReachText().contains(QStringLiteral("завершать сеансы других пользователей редактора")))
            << g.serverReachText().toStdString();
    }

    const char* reach[] = {
        "SELECT lo_from_bytea(0, 'x')",
        "SELECT pg_advisory_lock(1)",
        "SELECT pg_try_advisory_xact_lock(2)",
        "SELECT pg_notify('lv', 'x')",
        "SELECT pg_logical_emit_message(false, 'lv', 'x')",
        "SELECT pg_cancel_backend(pg_backend_pid() + 100000)",
        "SELECT pg_terminate_backend(pg_backend_pid() + 100000)",
    };
    const auto tryAll = [&](const QString& role, bool refused) {
        auto client = db::openSeparate(shop.as(role), db::OpenMode::ReadOnly);
        for (const char* sql : reach) {
            SCOPED_TRACE(role.toStdString() + ": " + sql);
            const db::DbError e = test::dbErrorOf([&] { db::pgExec(*client, sql); });
            if (!refused)
                EXPECT_EQ(e.text(), QStringLiteral("no error"));
            else if (QByteArray(sql).contains("pg_terminate_backend") && (role == shop.programs || role == shop.owner))
                EXPECT_EQ(e.text(), QStringLiteral("no error")); // what the programs call
            else
                EXPECT_TRUE(e.text().contains(QLatin1String("permission denied for function")))
                    << e.text().toStdString();
        }
    };
    tryAll(shop.query, false);
    auto admin = db::openSeparate(test::serverLocation(shop.db), db::OpenMode::ReadOnly);
    // As an earlier step left them: the programs' locks given back by name to
    // the programs, the owner and the editor's write role.
    db::pgExec(*admin, db::adminStepSql(shop.programs, shop.owner, shop.query, shop.queryWrite).toUtf8());
    db::pgExec(*admin, QStringLiteral("GRANT EXECUTE ON FUNCTION pg_advisory_xact_lock(bigint), "
                                      "pg_try_advisory_lock(bigint), pg_try_advisory_lock_shared(bigint) TO %1, %2, %3")
                           .arg(shop.programs, shop.owner, shop.queryWrite)
                           .toUtf8());
    EXPECT_TRUE(missing().contains(QStringLiteral("пользователю сервера %1 открыты функции сервера в базе %2: "
                                                  "pg_advisory_xact_lock")
                                       .arg(shop.queryWrite, shop.db)))
        << missing().toStdString();
    db::pgExec(*admin, db::adminStepSql(shop.programs, shop.owner, shop.query, shop.queryWrite).toUtf8());
    for (const QString& role : {shop.query, shop.queryWrite, shop.programs, shop.owner})
        tryAll(role, true);
    EXPECT_EQ(missing(), QString());
    EXPECT_EQ(db::ownersStepMissing(*owner), QStringList());
    EXPECT_EQ(db::grantServerRoles(*owner, {shop.programs, shop.query, shop.queryWrite, queryEditorHiddenTables()}),
              QStringList());
    {
        db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
        EXPECT_EQ(g.serverReachText(), QString());
    }
    // The programs still write (their locks are rows of their own table)
    // and end their own broken processes.
    db::exec(QStringLiteral("INSERT INTO tSklad (name) VALUES ('после шага')"));
    EXPECT_NO_THROW(db::pgExec(programs, "SELECT pg_terminate_backend(pg_backend_pid() + 100000)"));
    // A step that gave the programs nothing back is said.
    db::pgExec(*admin, "REVOKE EXECUTE ON FUNCTION pg_terminate_backend FROM " + shop.programs.toUtf8());
    EXPECT_TRUE(missing().contains(QStringLiteral("пользователю программ %1 закрыто то, что вызывают программы: "
                                                  "pg_terminate_backend")
                                       .arg(shop.programs)))
        << missing().toStdString();
}

// A statement over the editor's limit of temporary files is stopped by the
// server and said in the programs' words, the limit with it; so are the
// server's other refusals of what the editor's roles may not do.
TEST(ServerRoles, TheServersRefusalsAreSaidInTheProgramsWords) {
    const db::Location where =
        db::Location::server(QStringLiteral("server"), 0, QStringLiteral("shop"), QStringLiteral("shop_query"));
    const struct {
        const char* server;
        const char* said;
    } cases[] = {
        {"ERROR:  temporary file size exceeds temp_file_limit (1048576kB)",
         "Запрос прерван: его временные файлы на сервере превысили предел, заданный администратором "
         "(temp_file_limit, 1024 МБ)."},
        {"ERROR:  temporary file size exceeds temp_file_limit (500kB)", "(temp_file_limit, 500 КБ)"},
        {"ERROR:  permission denied to set role \"postgres\"",
         "Пользователю сервера shop_query не разрешено действовать от имени другого пользователя сервера (postgres)."},
        {"ERROR:  permission denied to set parameter \"temp_file_limit\"",
         "Пользователю сервера shop_query не разрешено менять параметр сервера temp_file_limit."},
        {"ERROR:  permission denied for function lo_from_bytea",
         "Функция lo_from_bytea редактору запросов недоступна."},
        {"ERROR:  cannot execute UPDATE in a read-only transaction", "Запросу не разрешено изменять данные."},
    };
    for (const auto& c : cases) {
        const QString said = db::serverRefusalText(QString::fromUtf8(c.server), where);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << c.server << ": " << said.toStdString();
    }

    if (!test::onServer())
        return;
    ShopRoles shop(false);
    shop.limitTempFiles(QStringLiteral("8MB"));
    db::Connection& programs = db::openShared(shop.as(shop.programs));
    db::GuardedConnection g(programs.location(), db::OpenMode::Shared, {false, queryEditorHiddenTables()});
    const db::DbError e = test::dbErrorOf(
        [&] { db::scalar(QStringLiteral("SELECT count(*) FROM generate_series(1, 1e9) g"), {}, g.connection()); });
    EXPECT_EQ(db::serverRefusalText(e.text(), g.connection().location()),
              QStringLiteral("Запрос прерван: его временные файлы на сервере превысили предел, заданный "
                             "администратором (temp_file_limit, 8 МБ). Сузьте запрос: отберите меньше строк или "
                             "сортируйте меньше."))
        << e.text().toStdString();
}
