// What the database layer does on a PostgreSQL server alone: statements'
// texts and values as the programs expect them, the login's refusals, the
// creation of a server database. The rest of the tests run on both engines.
#include "core/content/DatabaseBuilder.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Statement.h"
#include "core/db/pg/PgConnection.h"
#include "core/db/pg/PgStatement.h"
#include "tests/fixtures/TestDb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace lv;

namespace {

db::DbError openError(const db::Location& where) {
    try {
        db::openShared(where);
    } catch (const db::DbError& e) {
        return e;
    }
    db::closeShared();
    return db::DbError(db::DbError::Kind::Statement, QStringLiteral("opened"));
}

} // namespace

// Placeholders become the server's numbers outside quotes, comments and casts;
// a name is one number however often it stands.
TEST(DbServer, PlaceholdersBecomeNumbers) {
    struct Case {
        const char* sql;
        const char* server;
        std::vector<QByteArray> names;
    };
    const Case cases[] = {
        {"SELECT * FROM t WHERE a=:pA AND b=:pB OR a=:pA",
         "SELECT * FROM t WHERE a=$1 AND b=$2 OR a=$1",
         {":pA", ":pB"}},
        {"INSERT INTO t VALUES (?, ?, :x)", "INSERT INTO t VALUES ($1, $2, $3)", {"", "", ":x"}},
        {"SELECT ':pA', \"x:y\" FROM t -- :pB\nWHERE c=:pC",
         "SELECT ':pA', \"x:y\" FROM t -- :pB\nWHERE c=$1",
         {":pC"}},
        {"SELECT CAST(a AS TEXT), a::text, 'it''s :no' FROM t /* :no */ WHERE d=:pD",
         "SELECT CAST(a AS TEXT), a::text, 'it''s :no' FROM t /* :no */ WHERE d=$1",
         {":pD"}},
        {"CREATE FUNCTION f() RETURNS int AS $$ SELECT :notme $$ LANGUAGE sql",
         "CREATE FUNCTION f() RETURNS int AS $$ SELECT :notme $$ LANGUAGE sql",
         {}},
        {"SELECT 'Привет, :мир' || :pИмя", "SELECT 'Привет, :мир' || $1", {":pИмя"}},
    };
    for (const Case& c : cases) {
        const db::ServerText t = db::toServerText(QString::fromUtf8(c.sql));
        EXPECT_EQ(t.sql, QByteArray(c.server)) << c.sql;
        EXPECT_EQ(t.names, c.names) << c.sql;
    }
}

// Values come back typed as the file gives them, and result columns are
// named as the statement spells them (the server folds names to lower case).
TEST(DbServer, ValuesAndNamesComeBackAsOnTheFile) {
    test::TestProgramFolder folder;
    db::exec(QStringLiteral("INSERT INTO tSklad (name, koment) VALUES (:pName, NULL)"),
             {{":pName", QStringLiteral("Склад")}});
    db::Query q(QStringLiteral("SELECT ID AS RowID, name, koment, COUNT(*) OVER () AS Rows, 2.5 * 2 AS Whole, "
                               "SUM(ID) OVER () AS IdSum, CAST(1 AS double precision) / 4 AS Quarter FROM tSklad"));
    q.exec();
    ASSERT_TRUE(q.next());
    const QSqlRecord r = q.record();
    EXPECT_EQ(r.fieldName(0), QStringLiteral("RowID"));
    EXPECT_EQ(r.fieldName(1), QStringLiteral("name"));
    EXPECT_EQ(q.value(0).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(q.value(QStringLiteral("name")).toString(), QStringLiteral("Склад"));
    EXPECT_TRUE(q.value(QStringLiteral("koment")).isNull());
    EXPECT_EQ(q.value(QStringLiteral("Rows")).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(q.value(QStringLiteral("IdSum")).metaType().id(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("Whole")).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("Quarter")).toDouble(), 0.25);
    // The whole table: the schema's spelling.
    db::Query all(QStringLiteral("SELECT * FROM tSklad"));
    all.exec();
    ASSERT_TRUE(all.next());
    EXPECT_EQ(all.record().fieldName(0), QStringLiteral("ID"));
    EXPECT_EQ(db::tableNames().contains(QStringLiteral("tSklad")), true);
    EXPECT_TRUE(db::columnNames(QStringLiteral("tSklad")).contains(QStringLiteral("zavsklad")));
}

// Numbers go to the server and back whole: the largest integers, reals to
// the last bit, and what no column should keep but the checks must see.
TEST(DbServer, NumbersRoundTripExactly) {
    test::TestProgramFolder folder;
    const double values[] = {0.1, 1.0 / 3, 123456789.123456789, -2.675, 1e-300, 999999999999.99};
    for (double v : values) {
        db::CachedQuery q(QStringLiteral("SELECT CAST(:pV AS double precision) AS v"));
        q->exec({{":pV", v}});
        ASSERT_TRUE(q->next());
        EXPECT_EQ(q->doubleAt(0), v);
    }
    EXPECT_EQ(
        db::scalar(QStringLiteral("SELECT CAST(:pV AS bigint)"), {{":pV", qlonglong(9007199254740993LL)}}).toLongLong(),
        9007199254740993LL);
    // A NaN is bound on neither engine (the file would keep it as NULL, the
    // server as it is); one another program left on the server comes back as
    // it is, and the number checks see it.
    EXPECT_EQ(test::dbErrorOf([] {
                  db::scalar(QStringLiteral("SELECT CAST(:pV AS double precision)"), {{":pV", std::nan("")}});
              }).kind(),
              db::DbError::Kind::Value);
    if (test::onServer()) {
        EXPECT_TRUE(std::isnan(db::scalar(QStringLiteral("SELECT CAST('NaN' AS double precision)")).toDouble()));
    }
}

// The login's refusals on a server, each a message a user can act on.
TEST(DbServer, TheLoginSaysWhyTheServerRefused) {
    LV_SERVER_ONLY();
    const test::ServerTestDatabase base;

    // No such database on the server.
    db::DbError e = openError(test::serverLocation(QStringLiteral("lv_no_such_database")));
    EXPECT_EQ(e.kind(), db::DbError::Kind::Missing);
    EXPECT_TRUE(e.text().contains(QStringLiteral("На сервере нет базы данных lv_no_such_database")))
        << e.text().toStdString();

    // No server where the settings point.
    QTemporaryDir nowhere;
    e = openError(db::Location::server(nowhere.path(), 0, base.location().name, QStringLiteral("postgres")));
    EXPECT_EQ(e.kind(), db::DbError::Kind::Missing);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Нет связи с сервером базы данных"))) << e.text().toStdString();

    // An empty database: created with nothing of ours in it.
    const test::EmptyServerDatabase empty;
    e = openError(empty.location());
    EXPECT_EQ(e.kind(), db::DbError::Kind::NotDatabase);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("База данных на сервере пуста"))) << e.text().toStdString();

    // Another program's database.
    const test::EmptyServerDatabase foreign;
    {
        auto c = db::openSeparate(foreign.location(), db::OpenMode::ReadOnly);
        db::exec(QStringLiteral("CREATE TABLE orders (id integer)"), {}, *c);
    }
    e = openError(foreign.location());
    EXPECT_EQ(e.kind(), db::DbError::Kind::NotDatabase);
    EXPECT_TRUE(e.text().contains(QStringLiteral("не является базой данных программы"))) << e.text().toStdString();

    // A password: wrong, missing, or in a password file others may read.
    test::serverAdminExec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                                         "'lv_pw_cashier') THEN CREATE ROLE lv_pw_cashier LOGIN; END IF; END $$"));
    test::serverAdminExec(QStringLiteral("ALTER ROLE lv_pw_cashier PASSWORD 'right one'"));
    QTemporaryDir home;
    const QString passFile = home.filePath(QStringLiteral("pgpass"));
    qputenv("PGPASSFILE", passFile.toLocal8Bit());
    const db::Location asCashier = test::serverLocation(base.location().name, QStringLiteral("lv_pw_cashier"));
    const auto writePass = [&](const QByteArray& password, QFile::Permissions perms) {
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("*:*:*:lv_pw_cashier:" + password + "\n");
        f.close();
        f.setPermissions(perms);
    };
    writePass("wrong one", QFile::ReadOwner | QFile::WriteOwner);
    e = openError(asCashier);
    EXPECT_EQ(e.kind(), db::DbError::Kind::Refused);
    EXPECT_TRUE(e.text().contains(QStringLiteral("неверный пароль пользователя lv_pw_cashier")))
        << e.text().toStdString();

    writePass("right one", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    e = openError(asCashier);
    EXPECT_EQ(e.kind(), db::DbError::Kind::Refused);
    EXPECT_TRUE(e.text().contains(QStringLiteral("chmod 600"))) << e.text().toStdString();

    QFile::remove(passFile);
    e = openError(asCashier);
    EXPECT_EQ(e.kind(), db::DbError::Kind::Refused);
    EXPECT_TRUE(e.text().contains(QStringLiteral("требует пароль"))) << e.text().toStdString();

    writePass("right one", QFile::ReadOwner | QFile::WriteOwner);
    {
        // A workstation's own server user, given the shop's tables.
        auto owner = db::openSeparate(base.location());
        db::exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO lv_pw_cashier"), {}, *owner);
        db::exec(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO lv_pw_cashier"), {}, *owner);
        // And what the server administrator's step gives the programs' role.
        db::pgExec(*owner, "GRANT EXECUTE ON FUNCTION pg_terminate_backend TO lv_pw_cashier");
    }
    EXPECT_NO_THROW(db::openShared(asCashier));
    db::closeShared();
    qunsetenv("PGPASSFILE");
}

// The programs' database is made only in an empty one, and opens at once.
TEST(DbServer, CreatingRefusesADatabaseThatIsNotEmpty) {
    LV_SERVER_ONLY();
    const test::ServerTestDatabase ours;
    try {
        content::createServerDatabase(ours.location());
        FAIL() << "created over a database of the programs";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("База данных на сервере не пуста"))) << e.text().toStdString();
    }
    const test::EmptyServerDatabase empty;
    content::createServerDatabase(empty.location());
    db::openShared(empty.location());
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT snachInt FROM tParApl WHERE ParKod=100")).toInt(),
              db::schema::kVersion);
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT name FROM tUser WHERE ID=1")).toString(), QStringLiteral("Admin"));
    // The next rows follow the ones made with their IDs.
    EXPECT_EQ(db::insertReturningId(QStringLiteral("INSERT INTO tKassa (numkassa, name) VALUES ('2', 'Касса 2')")), 2);
    db::closeShared();
}
