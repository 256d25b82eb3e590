// The role names LorvaneDb writes into SQL: every one checked against the
// server before anything is made or given, and written so that no name can
// end what encloses it; a wrong one said in Russian with a code that tells
// a script so.
#include "core/app/LorvaneDbCall.h"
#include "core/db/Query.h"
#include "core/db/ServerNames.h"
#include "tests/core/LorvaneDbTool.h"
#include "tests/fixtures/ShopRoles.h"
#include "tests/fixtures/TestDb.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lv;
using test::runTool;
using test::serverOptions;
using test::ToolRun;

namespace {

void makeRoleNamed(const QString& role) {
    test::serverAdminExec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(db::sqlIdentifier(role)));
}

void dropRoleNamed(const QString& role) {
    try {
        test::serverAdminExec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(db::sqlIdentifier(role)));
    } catch (...) {
    }
}

bool queryBool(const QString& sql, db::Params binds, const db::Location& where) {
    auto c = db::openSeparate(where, db::OpenMode::ReadOnly);
    return db::scalar(sql, binds, *c).toBool();
}

bool isSuperuser(const QString& role) {
    return queryBool(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = :pRole"), {{":pRole", role}},
                     test::serverLocation(QStringLiteral("postgres")));
}

// The roles a test names, made on the test server and dropped with the object.
struct Roles {
    explicit Roles(QStringList names) : all(std::move(names)) {
        for (const QString& r : all)
            makeRoleNamed(r);
    }
    ~Roles() {
        for (const QString& r : all)
            dropRoleNamed(r);
    }
    QStringList all;
};

QString psqlProgram() {
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (!onPath.isEmpty())
        return onPath;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
        if (QFile::exists(root.filePath(v + QStringLiteral("/bin/psql"))))
            return root.filePath(v + QStringLiteral("/bin/psql"));
    return QStringLiteral("psql");
}

} // namespace

// A name that does not exist, one that would end the SQL around it, one with
// a control character or too long, an editor's role or a superuser named as
// the programs', a superuser as the editor's: each refused by every command
// that takes it, before anything is made or given (an empty database stays
// empty, a made one gives no role a right it had not), with a Russian
// message and code 1 (2 for a name no server can have).
TEST(LorvaneDbRoleNames, AWrongOrHostileNameIsRefusedBeforeAnythingIsMadeOrGiven) {
    LV_SERVER_ONLY();
    const QString programs = test::uniqueServerName("names");
    const QString query = programs + QStringLiteral("_query");
    const QString queryWrite = programs + QStringLiteral("_query_write");
    const QString victim = test::uniqueServerName("victim");
    const QString super = test::uniqueServerName("super");
    const Roles roles({programs, query, queryWrite, victim, super});
    test::serverAdminExec(QStringLiteral("ALTER ROLE %1 SUPERUSER").arg(super));
    const test::EmptyServerDatabase made, empty;
    const auto optionsOn = [&](const db::Location& where) {
        return serverOptions(where) + QStringList{"--owner", where.user,           "--user",  programs, "--query-user",
                                                  query,     "--query-write-user", queryWrite};
    };
    ASSERT_EQ(runTool(QStringList{"create"} + optionsOn(made.location())).code, kLorvaneDbLeft);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("basesklad.db"));
    test::copyDeliveredDatabase(file);

    const QString hostile = QStringLiteral("shop$lv$; ALTER ROLE %1 SUPERUSER; DO $lv$BEGIN").arg(victim);
    const struct {
        const char* option;
        QString name;
        int code;
        const char* says;
        bool editors; // an editor's role: the discount database names none
    } cases[] = {
        {"--user", hostile, kLorvaneDbFailed, "На сервере нет пользователя shop$lv$;", false},
        {"--user", QStringLiteral("x\"; DROP TABLE ttovar; --"), kLorvaneDbFailed, "На сервере нет пользователя x\";",
         false},
        {"--user", QStringLiteral("x'; DROP TABLE ttovar; --"), kLorvaneDbFailed, "На сервере нет пользователя x';",
         false},
        {"--user", query, kLorvaneDbFailed, "не может быть пользователем программ", false},
        {"--user", QStringLiteral("postgres"), kLorvaneDbFailed, "суперпользователь", false},
        {"--owner", hostile, kLorvaneDbFailed, "На сервере нет пользователя shop$lv$;", false},
        {"--query-user", super, kLorvaneDbFailed, "не может быть пользователем редактора запросов", true},
        {"--query-write-user", programs, kLorvaneDbFailed, "не может быть пользователем", true},
        {"--user", QStringLiteral("a\nb"), kLorvaneDbRefused, "Недопустимое имя", false},
        {"--user", QString(64, QLatin1Char('a')), kLorvaneDbRefused, "длиннее 63 байт", false},
        {"--db", QStringLiteral("shop\tx"), kLorvaneDbRefused, "Недопустимое имя", false},
    };
    const QStringList onMade = {"grant", "upgrade", "admin-sql"};
    for (const char* command : {"create", "copy", "discounts", "grant", "upgrade", "admin-sql"}) {
        const bool madeOne = onMade.contains(QLatin1String(command));
        const db::Location& where = madeOne ? made.location() : empty.location();
        for (const auto& c : cases) {
            if (!c.editors || QLatin1String(command) != QLatin1String("discounts")) {
                SCOPED_TRACE(std::string(command) + " " + c.option + " " + c.name.toStdString());
                QStringList args = QStringList{QString::fromLatin1(command)};
                if (QLatin1String(command) == QLatin1String("copy"))
                    args << file;
                QStringList options = optionsOn(where);
                const qsizetype at = options.indexOf(QString::fromLatin1(c.option));
                if (at >= 0)
                    options[at + 1] = c.name;
                else
                    options << QString::fromLatin1(c.option) << c.name;
                const ToolRun r = runTool(args + options);
                EXPECT_EQ(r.code, c.code) << r.out.toStdString() << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
                EXPECT_FALSE(r.err.contains(QLatin1String("ERROR"))) << r.err.toStdString();
                if (QLatin1String(command) == QLatin1String("admin-sql")) {
                    EXPECT_EQ(r.out, QString());
                }
            }
        }
    }
    auto c = db::openSeparate(empty.location(), db::OpenMode::ReadOnly);
    EXPECT_TRUE(db::tableNames(*c).isEmpty());
    EXPECT_FALSE(isSuperuser(victim));
    // The editor's role named as the programs' got none of their rights.
    EXPECT_FALSE(queryBool(QStringLiteral("SELECT has_table_privilege(:pRole, 'ttovar', 'INSERT') OR "
                                          "has_table_privilege(:pRole, 'tuser', 'SELECT')"),
                           {{":pRole", query}}, made.location()));
}

// Roles whose names would end a dollar-quoted body, a literal or a quoted
// name: the shop is made with them, and the administrator's step printed
// for them runs in psql as the README has it, doing what it says for each
// role and nothing else; LorvaneDb then finds the step done.
TEST(LorvaneDbRoleNames, TheAdministratorsStepQuotesEveryNameItWrites) {
    LV_SERVER_ONLY();
    const QString victim = test::uniqueServerName("victim");
    const QString owner = QStringLiteral("o\"; ALTER ROLE %1 SUPERUSER; --").arg(victim);
    const QString programs = QStringLiteral("p$lv$; ALTER ROLE %1 SUPERUSER; DO $lv$B").arg(victim);
    const QString query = QStringLiteral("q'); ALTER ROLE %1 SUPERUSER; --").arg(victim);
    const QString queryWrite = QStringLiteral("w\\'; ALTER ROLE %1 SUPERUSER; --").arg(victim);
    const Roles roles({victim, owner, programs, query, queryWrite});
    const QString dbName = test::uniqueServerName("hostile");
    test::serverAdminExec(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(dbName, db::sqlIdentifier(owner)));
    const db::Location asOwner = test::serverLocation(dbName, owner);
    const QStringList options =
        serverOptions(asOwner) +
        QStringList{"--owner", owner, "--user", programs, "--query-user", query, "--query-write-user", queryWrite};
    ToolRun r = runTool(QStringList{"create"} + options);
    EXPECT_EQ(r.code, kLorvaneDbLeft) << r.err.toStdString();
    r = runTool(QStringList{"admin-sql"} + options);
    ASSERT_EQ(r.code, kLorvaneDbDone) << r.err.toStdString();
    QTemporaryDir dir;
    QFile step(dir.filePath(QStringLiteral("step.sql")));
    ASSERT_TRUE(step.open(QIODevice::WriteOnly));
    step.write(r.out.toUtf8());
    step.close();
    QProcess psql;
    psql.start(psqlProgram(),
               {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", asOwner.host, "-p", QString::number(serverPortOf(asOwner)),
                "-U", "postgres", "-d", dbName, "-f", step.fileName()});
    ASSERT_TRUE(psql.waitForFinished(60000));
    EXPECT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();

    EXPECT_FALSE(isSuperuser(victim));
    const db::Location admin = test::serverLocation(dbName);
    const auto may = [&](const QString& role, const char* function) {
        return queryBool(QStringLiteral("SELECT has_function_privilege(:pRole, :pFunction, 'EXECUTE')"),
                         {{":pRole", role}, {":pFunction", QString::fromLatin1(function)}}, admin);
    };
    for (const QString& role : {programs, owner}) {
        EXPECT_TRUE(may(role, "set_config(text,text,boolean)"));
        EXPECT_TRUE(may(role, "pg_terminate_backend(integer,bigint)"));
        EXPECT_FALSE(may(role, "ts_rewrite(tsquery,text)"));
    }
    for (const QString& role : {query, queryWrite, victim}) {
        EXPECT_FALSE(may(role, "set_config(text,text,boolean)"));
        EXPECT_FALSE(may(role, "query_to_xml(text,boolean,boolean,text)"));
        EXPECT_FALSE(may(role, "lo_from_bytea(oid,bytea)"));
    }
    r = runTool(QStringList{"grant"} + options);
    EXPECT_EQ(r.code, kLorvaneDbDone) << r.err.toStdString();
    test::serverAdminExec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(dbName));
}

// The editor's roles not made yet: LorvaneDb create makes the database,
// says in Russian what the server's administrator has left to do (no
// server's own English) and ends with code 3; once they are made, grant
// gives them their rights.
TEST(LorvaneDbRoleNames, CreateWithoutTheEditorsRolesSaysWhatIsLeft) {
    LV_SERVER_ONLY();
    const QString programs = test::uniqueServerName("early");
    const Roles roles({programs});
    const test::EmptyServerDatabase empty;
    const QStringList options =
        serverOptions(empty.location()) + QStringList{"--owner", empty.location().user, "--user", programs};
    ToolRun r = runTool(QStringList{"create"} + options);
    EXPECT_EQ(r.code, kLorvaneDbLeft) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("База данных программы создана"))) << r.out.toStdString();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("На сервере нет пользователя %1_query для редактора запросов").arg(programs)))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("ERROR"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("does not exist"))) << r.err.toStdString();
    {
        auto c = db::openSeparate(empty.location(), db::OpenMode::ReadOnly);
        EXPECT_TRUE(db::tableNames(*c).contains(QStringLiteral("tTovar"), Qt::CaseInsensitive));
    }
    const Roles editors({programs + QStringLiteral("_query"), programs + QStringLiteral("_query_write")});
    r = runTool(QStringList{"grant"} + options);
    EXPECT_EQ(r.code, kLorvaneDbLeft) << r.err.toStdString(); // the administrator's step still left
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("Права редактора запросов на чтение строк даны пользователю %1_query.").arg(programs)))
        << r.out.toStdString();
}
