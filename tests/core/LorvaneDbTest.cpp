// The server tool LorvaneDb: what its command line and the settings file
// beside it make of the server to work on, and the programs' database it
// creates there.
#include "core/app/AplConf.h"
#include "core/app/LorvaneDbCall.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/RowWriter.h"
#include "core/db/Schema.h"
#include "core/db/admin/ServerRoles.h"
#include "core/db/pg/PgConnection.h"
#include "core/params/ParApl.h"
#include "tests/core/LorvaneDbTool.h"
#include "tests/fixtures/TestDb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;

namespace {

class LorvaneDbArgs : public ::testing::Test {
protected:
    void TearDown() override { resetAplConf(); }

    // The settings file beside the tool, "AplConf.ini" or "AplConfK.ini".
    void settings(const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    LorvaneDbCall read(const QStringList& args) { return readLorvaneDbCall(args, dir.path()); }

    QTemporaryDir dir;
};

int serverTables(const db::Location& where) {
    auto c = db::openSeparate(where, db::OpenMode::ReadOnly);
    return int(db::tableNames(*c).size());
}

QString createError(const db::Location& where) {
    try {
        content::createServerDatabase(where);
    } catch (const db::DbError& e) {
        return e.text();
    }
    return QStringLiteral("created");
}

} // namespace

// A port is a whole number from 1 to 65535, given or read from the settings
// (where 0 and nothing mean the default one); anything else is refused with
// what was wrong and where, never taken for the default port.
TEST_F(LorvaneDbArgs, APortIsAWholeNumberFrom1To65535) {
    const struct {
        QStringList options;
        const char* filePort; // nullptr: no DBPort key
        int port;             // -1: refused
        const char* says;
    } cases[] = {
        {{"--port", "5433"}, nullptr, 5433, ""},
        {{"--port", "1"}, nullptr, 1, ""},
        {{"--port", "65535"}, nullptr, 65535, ""},
        {{}, nullptr, 0, ""},
        {{"--port", "99999999999"}, nullptr, -1, "Неверный порт сервера (--port): «99999999999»"},
        {{"--port", "-1"}, nullptr, -1, "Неверный порт сервера (--port): «-1»"},
        {{"--port", "abc"}, nullptr, -1, "Неверный порт сервера (--port): «abc»"},
        {{"--port", "0"}, nullptr, -1, "Неверный порт сервера (--port): «0»"},
        {{"--port", "65536"}, nullptr, -1, "Неверный порт сервера (--port): «65536»"},
        {{"--port", "54.5"}, nullptr, -1, "Неверный порт сервера (--port): «54.5»"},
        {{"--port", ""}, nullptr, -1, "Неверный порт сервера (--port): «»"},
        {{}, "5434", 5434, ""},
        {{}, "0", 0, ""},
        {{}, "", 0, ""},
        {{}, "99999999999", -1, "Неверный порт сервера в AplConf.ini (ключ DBPort раздела [ParamApl]): «99999999999»"},
        {{}, "-1", -1, "Неверный порт сервера в AplConf.ini (ключ DBPort раздела [ParamApl]): «-1»"},
        {{}, "abc", -1, "Неверный порт сервера в AplConf.ini (ключ DBPort раздела [ParamApl]): «abc»"},
        {{}, "70000", -1, "Неверный порт сервера в AplConf.ini (ключ DBPort раздела [ParamApl]): «70000»"},
        // The option puts right what the file has wrong.
        {{"--port", "5435"}, "abc", 5435, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString() + " / DBPort=" + (c.filePort ? c.filePort : "(none)"));
        QByteArray text = "[ParamApl]\nDBServer=shop-server\nDBName=shop\n";
        if (c.filePort)
            text += QByteArray("DBPort=") + c.filePort + "\n";
        settings("AplConf.ini", text);
        const LorvaneDbCall call = read(QStringList{"create"} + c.options);
        if (c.port < 0) {
            EXPECT_TRUE(call.refusal.startsWith(QString::fromUtf8(c.says))) << call.refusal.toStdString();
            EXPECT_TRUE(call.refusal.contains(QStringLiteral("целое число от 1 до 65535")))
                << call.refusal.toStdString();
            continue;
        }
        EXPECT_EQ(call.refusal, QString());
        EXPECT_EQ(call.where.port, c.port);
        EXPECT_EQ(call.where.host, QStringLiteral("shop-server"));
        EXPECT_EQ(call.where.name, QStringLiteral("shop"));
    }
    // The till's settings file names itself.
    QFile::remove(dir.filePath("AplConf.ini"));
    settings("AplConfK.ini", "[ParamApl]\nDBServer=till-server\nDBName=shop\nDBPort=-5\n");
    EXPECT_TRUE(read({"create"}).refusal.startsWith(QStringLiteral("Неверный порт сервера в AplConfK.ini")));
}

// The commands, the options and what the settings leave out.
TEST_F(LorvaneDbArgs, CommandsAndOptions) {
    settings("AplConf.ini", "[ParamApl]\nDBServer=shop-server\nDBPort=5433\nDBName=shop\nDBUser=owner\n");
    LorvaneDbCall call = read({"copy", "/tmp/basesklad.db", "--db", "shop2", "--host", "/run/pg"});
    EXPECT_EQ(call.refusal, QString());
    EXPECT_EQ(call.command, LorvaneDbCall::Command::Copy);
    EXPECT_EQ(call.file, QStringLiteral("/tmp/basesklad.db"));
    EXPECT_EQ(call.where.toText(), QStringLiteral("postgresql|/run/pg|5433|shop2|owner"));
    EXPECT_EQ(read({"discounts", "--user", "cards"}).where.toText(),
              QStringLiteral("postgresql|shop-server|5433|shop|cards"));
    EXPECT_EQ(read({"discounts"}).command, LorvaneDbCall::Command::Discounts);
    EXPECT_EQ(read({"grant"}).command, LorvaneDbCall::Command::Grant);
    EXPECT_EQ(read({"upgrade"}).command, LorvaneDbCall::Command::Upgrade);
    // The balances' check: on the server the settings name, or on a file
    // where it lies, with or without the rebuild.
    call = read({"balances", "--rebuild", "--db", "shop3"});
    EXPECT_EQ(call.command, LorvaneDbCall::Command::Balances);
    EXPECT_TRUE(call.rebuild);
    EXPECT_EQ(call.where.toText(), QStringLiteral("postgresql|shop-server|5433|shop3|owner"));
    call = read({"balances", "/tmp/basesklad.db"});
    EXPECT_EQ(call.refusal, QString());
    EXPECT_FALSE(call.rebuild);
    EXPECT_EQ(call.where.path, QStringLiteral("/tmp/basesklad.db"));
    EXPECT_TRUE(call.where.host.isEmpty());
    // Without --owner the tool logs in as the programs do; the editor's role
    // follows the programs' name unless given.
    call = read({"create"});
    EXPECT_EQ(call.where.user, QStringLiteral("owner"));
    EXPECT_EQ(call.programs, QStringLiteral("owner"));
    EXPECT_EQ(call.query, QStringLiteral("owner_query"));
    EXPECT_EQ(call.queryWrite, QStringLiteral("owner_query_write"));
    call = read(
        {"upgrade", "--owner", "boss", "--user", "shop", "--query-user", "reader", "--query-write-user", "changer"});
    EXPECT_EQ(call.refusal, QString());
    EXPECT_EQ(call.where.toText(), QStringLiteral("postgresql|shop-server|5433|shop|boss|reader|changer"));
    EXPECT_EQ(db::Location::fromText(call.where.toText()).queryWriteUser, QStringLiteral("changer"));
    EXPECT_EQ(call.programs, QStringLiteral("shop"));
    EXPECT_EQ(call.query, QStringLiteral("reader"));
    EXPECT_EQ(call.queryWrite, QStringLiteral("changer"));
    EXPECT_EQ(read({"grant", "--owner", "boss", "--user", "shop"}).query, QStringLiteral("shop_query"));

    for (const QStringList& args :
         {QStringList{}, QStringList{"drop"}, QStringList{"copy"}, QStringList{"copy", "--db", "x"},
          QStringList{"create", "--db"}, QStringList{"create", "--colour", "red"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_TRUE(read(args).refusal.startsWith(QStringLiteral("Использование:")));
    }
    QFile::remove(dir.filePath("AplConf.ini"));
    EXPECT_TRUE(read({"create", "--db", "shop"}).refusal.startsWith(QStringLiteral("Не задан сервер или база данных")));
}

// The tool says the refusal and ends with code 2, before any server is asked.
TEST(LorvaneDbProgram, RefusesABadPortWithCode2) {
    QProcess tool;
    tool.start(QStringLiteral(LV_LORVANEDB),
               {"create", "--host", "/nonexistent", "--db", "shop", "--port", "99999999999"});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 2);
    const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
    EXPECT_TRUE(said.startsWith(QStringLiteral("Неверный порт сервера (--port): «99999999999»"))) << said.toStdString();
}

// A server user that may not create tables in the database (one it does not
// own) is told so, by name, with the command that gives it the database; the
// advice holds.
TEST(LorvaneDbCreate, AUserThatMayNotCreateTablesIsToldToOwnTheDatabase) {
    LV_SERVER_ONLY();
    test::serverAdminExec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                                         "'lv_create_clerk') THEN CREATE ROLE lv_create_clerk LOGIN; END IF; END $$"));
    const test::EmptyServerDatabase empty;
    const QString name = empty.location().name;
    const db::Location asClerk = test::serverLocation(name, QStringLiteral("lv_create_clerk"));
    const QString said = createError(asClerk);
    EXPECT_TRUE(said.startsWith(
        QStringLiteral("Пользователь сервера lv_create_clerk не может создавать таблицы в базе данных %1.").arg(name)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Для создания базы программы и для переноса файла магазина на сервер "
                                             "нужна база данных, владелец которой — этот пользователь")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("ALTER DATABASE %1 OWNER TO lv_create_clerk").arg(name)))
        << said.toStdString();
    EXPECT_EQ(serverTables(empty.location()), 0);

    test::serverAdminExec(QStringLiteral("ALTER DATABASE %1 OWNER TO lv_create_clerk").arg(name));
    content::createServerDatabase(asClerk);
    auto c = db::openSeparate(asClerk);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tUser WHERE ID=1"), {}, *c).toString(),
              QStringLiteral("Admin"));
}

// The tables and the rows every database starts with are one transaction: a
// failure among the rows leaves the database empty, to be created again.
TEST(LorvaneDbCreate, AFailureLeavesTheDatabaseEmpty) {
    LV_SERVER_ONLY();
    const test::EmptyServerDatabase empty;
    {
        // Another program's rule that refuses the cash desk once its table is
        // there: the rows fail after every table has been made.
        auto c = db::openSeparate(empty.location(), db::OpenMode::ReadOnly);
        for (const char* sql :
             {"CREATE FUNCTION lv_refuse_tills() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
              "'no tills here'; END $$",
              "CREATE FUNCTION lv_spoil_tills() RETURNS event_trigger LANGUAGE plpgsql AS $$ BEGIN IF EXISTS "
              "(SELECT 1 FROM pg_event_trigger_ddl_commands() WHERE command_tag = 'CREATE TABLE' AND "
              "object_identity = 'public.tkassa') THEN CREATE TRIGGER lv_refuse_tills BEFORE INSERT ON "
              "public.tkassa FOR EACH ROW EXECUTE FUNCTION lv_refuse_tills(); END IF; END $$",
              "CREATE EVENT TRIGGER lv_spoil_tills ON ddl_command_end WHEN TAG IN ('CREATE TABLE') EXECUTE "
              "FUNCTION lv_spoil_tills()"})
            db::exec(QString::fromLatin1(sql), {}, *c);
    }
    EXPECT_TRUE(createError(empty.location()).contains(QStringLiteral("no tills here")));
    EXPECT_EQ(serverTables(empty.location()), 0);

    {
        auto c = db::openSeparate(empty.location(), db::OpenMode::ReadOnly);
        db::exec(QStringLiteral("DROP EVENT TRIGGER lv_spoil_tills"), {}, *c);
    }
    content::createServerDatabase(empty.location());
    auto c = db::openSeparate(empty.location());
    EXPECT_EQ(test::rowCount("tKassa", {}, *c), 1);
}

using test::makeRole;
using test::runTool;
using test::serverOptions;
using test::toolOptions;
using test::ToolRun;

// Created as its owner, the database gives the programs' role rows and ID
// counters and nothing of the structure, and the query editor's role its
// tables; grant and upgrade say what they did, and only the owner runs them.
TEST(LorvaneDbRoles, TheProgramsGetRowsAndTheOwnerKeepsTheStructure) {
    LV_SERVER_ONLY();
    const test::EmptyServerDatabase empty;
    const db::Location& asOwner = empty.location();
    const QStringList options = toolOptions(asOwner);
    // Made, with the administrator's step left (code 3).
    ToolRun r = runTool(QStringList{"create"} + options);
    ASSERT_EQ(r.code, kLorvaneDbLeft) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Права на строки таблиц даны пользователю программ lv_tool_programs.")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("Права редактора запросов на чтение строк даны пользователю lv_tool_programs_query.")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Права редактора запросов на чтение и изменение строк даны "
                                              "пользователю lv_tool_programs_query_write.")))
        << r.out.toStdString();

    // The server administrator's step is not done on this database: said,
    // with the command that prints it.
    const QString open = QStringLiteral("Не сделано администратором сервера: пользователю сервера "
                                        "lv_tool_programs_query открыты функции сервера в базе %1: ")
                             .arg(asOwner.name);
    ASSERT_TRUE(r.err.contains(open)) << r.err.toStdString();
    for (const char* f : {"lo_close", "pg_terminate_backend", "query_to_xml", "set_config", "ts_rewrite"})
        EXPECT_TRUE(r.err.section(open, 1).section(QLatin1Char('\n'), 0, 0).contains(QLatin1String(f)))
            << f << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("LorvaneDb admin-sql"))) << r.err.toStdString();
    const ToolRun step = runTool(QStringList{"admin-sql"} + options);
    EXPECT_EQ(step.code, 0);
    // Taken from everyone and from the roles by name; given back to the
    // programs and the owner: only what the programs and pg_dump call.
    EXPECT_TRUE(step.out.contains(QStringLiteral("EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC, %I, %I, "
                                                 "%I, %I', f, 'lv_tool_programs', '%1', 'lv_tool_programs_query', "
                                                 "'lv_tool_programs_query_write');")
                                      .arg(asOwner.user)))
        << step.out.toStdString();
    EXPECT_TRUE(
        step.out.contains(QStringLiteral("p.proname IN ('pg_terminate_backend', 'set_config') LOOP\n    EXECUTE "
                                         "format('GRANT EXECUTE ON FUNCTION %s TO %I, %I', f, "
                                         "'lv_tool_programs', '%1');")
                              .arg(asOwner.user)))
        << step.out.toStdString();
    EXPECT_TRUE(step.out.contains(QStringLiteral("ALTER ROLE \"lv_tool_programs_query_write\" SET temp_file_limit = "
                                                 "'1GB';")))
        << step.out.toStdString();

    const db::Location asPrograms = test::serverLocation(asOwner.name, QStringLiteral("lv_tool_programs"));
    {
        auto c = db::openSeparate(asPrograms);
        EXPECT_GT(db::insertRow(QStringLiteral("tSklad"), {{"name", QStringLiteral("Склад")}}, *c), 0);
        EXPECT_EQ(test::dbErrorOf([&] { db::exec(QStringLiteral("DROP TABLE tTovar"), {}, *c); }).kind(),
                  db::DbError::Kind::Statement);
        EXPECT_FALSE(db::ownsStructure(*c));
    }
    {
        auto q = db::openSeparate(test::serverLocation(asOwner.name, QStringLiteral("lv_tool_programs_query")),
                                  db::OpenMode::ReadOnly);
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT count(*) FROM tSklad"), {}, *q).toInt(), 1);
        EXPECT_NE(test::dbErrorOf([&] { db::scalar(QStringLiteral("SELECT count(*) FROM tUser"), {}, *q); }).text(),
                  QStringLiteral("no error"));
    }

    r = runTool(QStringList{"upgrade"} + options);
    EXPECT_EQ(r.code, kLorvaneDbLeft) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(
        QStringLiteral("Структура базы данных уже версии %1: база %2 ").arg(db::schema::kVersion).arg(asOwner.name)))
        << r.out.toStdString();

    // A role wider than the editor's is no editor's role: nothing is given.
    makeRole(QStringLiteral("lv_tool_wide"));
    test::serverAdminExec(QStringLiteral("ALTER ROLE lv_tool_wide CREATEROLE"));
    for (const char* option : {"--query-user", "--query-write-user"}) {
        SCOPED_TRACE(option);
        r = runTool(QStringList{"grant"} + options + QStringList{QString::fromLatin1(option), "lv_tool_wide"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Пользователь сервера lv_tool_wide не может быть пользователем "
                                                  "редактора запросов: у него больше прав, чем нужно редактору "
                                                  "(создает пользователей или базы данных)")))
            << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("lv_tool_wide"))) << r.out.toStdString();
    }

    // The programs' role is no owner: it may neither give rights nor upgrade.
    const QStringList asItself = serverOptions(asOwner) + QStringList{"--user", "lv_tool_programs"};
    for (const char* command : {"grant", "upgrade"}) {
        SCOPED_TRACE(command);
        r = runTool(QStringList{QString::fromLatin1(command)} + asItself);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Пользователь сервера lv_tool_programs не владеет таблицами")))
            << r.err.toStdString();
    }
}

// A database the build before this one made (no lock table): the programs'
// writes say who is to upgrade it, the owner's upgrade makes the table and
// gives the programs their rights on it (the editor's role none), and the
// programs write again.
TEST(LorvaneDbUpgrade, AnOlderDatabaseGetsTheProgramsLockTable) {
    LV_SERVER_ONLY();
    const test::EmptyServerDatabase empty;
    const db::Location& asOwner = empty.location();
    const QStringList options = toolOptions(asOwner);
    ASSERT_EQ(runTool(QStringList{"create"} + options).code, kLorvaneDbLeft);
    {
        auto c = db::openSeparate(asOwner, db::OpenMode::ReadOnly);
        db::exec(QStringLiteral("UPDATE tParApl SET snachInt = 21 WHERE ParKod = 100"), {}, *c);
        db::exec(QStringLiteral("DROP TABLE tBlockingApl"), {}, *c);
    }
    const db::Location asPrograms = test::serverLocation(asOwner.name, QStringLiteral("lv_tool_programs"));
    const auto addWarehouse = [&] {
        auto c = db::openSeparate(asPrograms);
        db::insertRow(QStringLiteral("tSklad"), {{"name", QStringLiteral("Склад")}}, *c);
    };
    const db::DbError refused = test::dbErrorOf(addWarehouse);
    EXPECT_EQ(refused.kind(), db::DbError::Kind::Refused);
    EXPECT_EQ(refused.text(), db::serverUpgradeText(21));

    const ToolRun r = runTool(QStringList{"upgrade"} + options);
    ASSERT_EQ(r.code, kLorvaneDbLeft) << r.err.toStdString(); // the administrator's step left
    EXPECT_TRUE(r.out.contains(QStringLiteral("обновлена до версии %1 (была 21)").arg(db::schema::kVersion)))
        << r.out.toStdString();
    EXPECT_NO_THROW(addWarehouse());
    auto editor = db::openSeparate(test::serverLocation(asOwner.name, QStringLiteral("lv_tool_programs_query")),
                                   db::OpenMode::ReadOnly);
    EXPECT_TRUE(test::dbErrorOf([&] { db::pgExec(*editor, "SELECT * FROM tBlockingApl FOR UPDATE"); })
                    .text()
                    .contains(QLatin1String("permission denied")));
}

namespace {

// `LorvaneDb balances` on a database, as the administrator runs it.
ToolRun checkBalances(const db::Location& where, const QStringList& extra) {
    return test::onServer()
               ? runTool(QStringList{"balances"} + extra + serverOptions(where) + QStringList{"--owner", where.user})
               : runTool(QStringList{"balances", where.path} + extra);
}

} // namespace

// The kept balances checked from the administrator's computer, on a file
// as on a server: the batch that differs is named and the tool ends with
// code 1; --rebuild rebuilds it; then they agree.
TEST(LorvaneDbBalances, NamesWhatDiffersAndRebuildsWithRebuild) {
    const test::FreshDatabase fresh;
    const db::Location& where = fresh.location();
    {
        auto c = db::openSeparate(where);
        db::exec(QStringLiteral("INSERT INTO tOstPart (id_tovar, id_sklad, num_part, cena, NDSinSumma, kolvo, summa, "
                                "NDS_summa) VALUES (777, 1, 7, 1, 0, 2, 2, 0)"),
                 {}, *c);
    }
    const auto run = [&](const QStringList& extra) { return checkBalances(where, extra); };
    ToolRun r = run({});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Остатки партий не совпадают с движениями (расхождений: 1):\nтовар "
                                                "с ID 777 (нет в справочнике), склад")))
        << r.out.toStdString();
    r = run({"--rebuild"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Остатки партий пересчитаны по движениям (исправлено расхождений: 1).")))
        << r.out.toStdString();
    r = run({});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Остатки партий совпадают с движениями.\n"));
    auto c = db::openSeparate(where, db::OpenMode::ReadOnly);
    EXPECT_EQ(test::rowCount("tOstPart", {}, *c), 0);
}

// A movement the balance register lacks (written to the goods-movement
// register alone) is told by the check too, and no rebuild of the kept
// balances joins the two registers again: the tool ends with code 1 either
// way.
TEST(LorvaneDbBalances, TellsWhereTheTwoRegistersPart) {
    const test::FreshDatabase fresh;
    const db::Location& where = fresh.location();
    {
        auto c = db::openSeparate(where);
        db::exec(
            QStringLiteral("INSERT INTO tRegDvigTMC (dt_record, num_part, id_sklad, id_tovar, kod_vid_doc, id_doc, "
                           "kolvo, cena, summa, NDS_summa, NDSinSumma) VALUES (:d, 7, 1, 777, 3, 0, -2, 1, -2, 0, "
                           "0)"),
            {{":d", QDateTime(QDate(2024, 3, 5), QTime(10, 0))}}, *c);
    }
    for (const QStringList& extra : {QStringList{}, QStringList{"--rebuild"}}) {
        const ToolRun r = checkBalances(where, extra);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Остатки партий совпадают с движениями.\nДвижения товаров "
                                                    "расходятся с регистром партий после закрытия периода "
                                                    "(расхождений: 1), перепроведите документы этих дат:\nтовар с ID "
                                                    "777 (нет в справочнике), склад ")))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral(", партия 7, цена 1,00, 05.03.2024 10:00:00: в движениях -2 на сумму "
                                                  "-2,00, в регистре партий 0 на сумму 0,00")))
            << r.out.toStdString();
    }
}

// On a database of an older structure the check reads nothing it does not
// have: it says the structure must be brought up to date first, in Russian,
// and ends with code 1.
TEST(LorvaneDbBalances, AnOlderStructureIsSaidNotReadInTheEnginesWords) {
    const test::FreshDatabase fresh;
    const db::Location& where = fresh.location();
    {
        auto c = db::openSeparate(where);
        test::makeStructure22(*c);
    }
    const ToolRun r = checkBalances(where, {});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(test::onServer() ? QStringLiteral("LorvaneDb upgrade")
                                                : QStringLiteral("Структура базы данных старше программы (версия 22")))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("tOstPart"), Qt::CaseInsensitive)) << r.err.toStdString();
}

namespace {

// The shared discount database as LorvaneDb discounts prints parameter 72.
db::Location printedParameter72(const QString& out) {
    const QString prefix = QStringLiteral("Параметр 72 (общая база дисконтных карт): ");
    const qsizetype at = out.indexOf(prefix);
    if (at < 0)
        return {};
    return db::Location::fromText(out.mid(at + prefix.size()).section(QLatin1Char('\n'), 0, 0).trimmed());
}

} // namespace

// The shared discount database: the parameter the tool prints logs the tills
// in as the programs, never as its owner; one an earlier build made gets the
// lock table its writers need from the owner's upgrade.
TEST(LorvaneDbDiscounts, TheParameterNamesTheProgramsRole) {
    LV_SERVER_ONLY();
    const test::EmptyServerDatabase empty;
    const db::Location& asOwner = empty.location();
    const QStringList options = toolOptions(asOwner);
    ToolRun r = runTool(QStringList{"discounts"} + options);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const db::Location printed = printedParameter72(r.out);
    EXPECT_EQ(printed.user, QStringLiteral("lv_tool_programs")) << r.out.toStdString();
    EXPECT_EQ(printed.name, asOwner.name);

    const auto addCard = [&] {
        auto c = db::openSeparate(printed);
        db::insertRow(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("100")}}, *c);
    };
    EXPECT_NO_THROW(addCard());
    {
        auto c = db::openSeparate(asOwner, db::OpenMode::ReadOnly);
        db::exec(QStringLiteral("DROP TABLE tBlockingApl"), {}, *c);
    }
    EXPECT_TRUE(test::dbErrorOf(addCard).text().contains(QStringLiteral("LorvaneDb upgrade --db")));
    r = runTool(QStringList{"upgrade"} + options);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_NO_THROW(addCard());
}

// Made without --port, the parameter names the port the tool reached the
// server at (libpq's default one), never 0, which each till would read as
// its own default; the tills log in with it.
TEST(LorvaneDbDiscounts, TheParameterNamesThePortWithoutOne) {
    LV_SERVER_ONLY();
    const test::EmptyServerDatabase empty;
    QStringList options = toolOptions(empty.location());
    const qsizetype port = options.indexOf(QStringLiteral("--port"));
    ASSERT_GE(port, 0);
    options.remove(port, 2);
    const ToolRun r = runTool(QStringList{"discounts"} + options);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const db::Location printed = printedParameter72(r.out);
    EXPECT_EQ(printed.port, serverPortOf(empty.location())) << r.out.toStdString();
    EXPECT_GT(printed.port, 0) << r.out.toStdString();
    auto c = db::openSeparate(printed);
    EXPECT_GT(db::insertRow(QStringLiteral("tDiskont"), {{"NumCard", QStringLiteral("100")}}, *c), 0);
}
