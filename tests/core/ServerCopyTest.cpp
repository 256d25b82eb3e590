// A shop's database file carried onto the test server: what arrives, what is
// refused, and that nothing half-copied is ever kept.
#include "core/db/admin/ServerCopy.h"

#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "core/stock/StockQueries.h"
#include "datakit/Builders.h"
#include "datakit/SyntheticData.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/TestDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace lv;

namespace {

// A few weeks of a shop of every document kind, posted: made once per test
// program, copied for each test.
QString shopTemplate() {
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const QString path = dir->filePath(QStringLiteral("shop.db"));
        test::copyDeliveredDatabase(path);
        auto c = db::openSeparate(path);
        bench::SyntheticShape shape;
        shape.days = 21;
        shape.firstDay = QDate(2024, 2, 1);
        shape.everyKind = true;
        shape.seed = 4747;
        bench::generateSyntheticData(*c, shape);
        QString error;
        if (!bench::postSyntheticData(*c, &error))
            throw std::runtime_error(error.toStdString());
        db::copyLogIntoFile(*c);
    }
    return dir->filePath(QStringLiteral("shop.db"));
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

int serverTables(const db::Location& where) {
    auto c = db::openSeparate(where, db::OpenMode::ReadOnly);
    return int(db::tableNames(*c).size());
}

QString copyError(const QString& file, const db::Location& server, const db::ServerCopyOptions& options = {}) {
    try {
        db::copyFileToServer(file, server, options);
    } catch (const db::DbError& e) {
        return e.text();
    }
    return QStringLiteral("copied");
}

class ServerCopy : public ::testing::Test {
protected:
    void SetUp() override {
        LV_SERVER_ONLY();
        file = dir.filePath(QStringLiteral("basesklad.db"));
        ASSERT_TRUE(QFile::copy(shopTemplate(), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        server = std::make_unique<test::EmptyServerDatabase>();
    }
    // The file, changed by a statement before it is copied.
    void inFile(const QString& sql) {
        // As an older program left the file: before its tables checked numbers.
        auto c = db::openSeparate(file);
        test::pastNumberChecks(*c, sql.section(QLatin1Char(' '), 1, 1), [&] { db::exec(sql, {}, *c); });
        db::copyLogIntoFile(*c);
    }
    const db::Location& target() const { return server->location(); }

    QTemporaryDir dir;
    QString file;
    std::unique_ptr<test::EmptyServerDatabase> server;
};

} // namespace

// The copy holds every row under its ID, the registers give the same stock
// and balances, the programs open it, and the next document follows the
// largest ID.
TEST_F(ServerCopy, AShopArrivesWholeAndWorksOn) {
    const QByteArray before = fileHash(file);
    std::vector<db::ServerCopyProgress> seen;
    db::ServerCopyOptions options;
    options.progress = [&](const db::ServerCopyProgress& p) { seen.push_back(p); };
    const db::ServerCopyResult r = db::copyFileToServer(file, target(), options);
    EXPECT_EQ(fileHash(file), before) << "the file is only read";

    auto src = db::openSeparate(file, db::OpenMode::ReadOnly);
    // Read as a tool reads it: no program's presence among the rows.
    auto dst = db::openSeparate(target(), db::OpenMode::ReadOnly);
    qint64 fileRows = 0;
    for (const auto& t : r.tables) {
        EXPECT_EQ(test::rowCount(t.table, {}, *dst), t.rows) << t.table.toStdString();
        fileRows += test::rowCount(t.table, {}, *src);
    }
    EXPECT_EQ(r.rows(), fileRows);
    qint64 keptRows = 0;
    for (const QString& kept : db::schema::keptTables())
        keptRows += test::rowCount(kept, {}, *dst);
    EXPECT_GT(r.stockTotals, 100);
    EXPECT_GT(r.balanceTotals, 10);
    EXPECT_TRUE(r.leftOut.isEmpty()) << r.leftOut.join(", ").toStdString();
    EXPECT_TRUE(r.text().contains(QStringLiteral("tRegDvigTMC: %1").arg(test::rowCount("tRegDvigTMC", {}, *src))));
    // The kept balances' pages keep room for their rows' next versions, as
    // a database made on the server does.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT array_to_string(reloptions, ',') FROM pg_class WHERE "
                                        "relname = 'tostpart'"),
                         {}, *dst)
                  .toString(),
              QStringLiteral("fillfactor=70"));

    // Rows to the last digit, under their IDs: reference books, documents,
    // registers of goods, products and money.
    for (const char* sql : {"SELECT ID, name, kod, artikul, shtrich, ParentID, ndsStavka FROM tTovar ORDER BY ID",
                            "SELECT ID, Id_Tovar, Id_TypeCen, DateSet, Cena FROM tCena ORDER BY ID",
                            "SELECT ID, numdoc, dt_doc, summadoc, ndsSummaDoc, fl_proved, NumDiskCard, ProcentSk FROM "
                            "tDocRaschod ORDER BY ID",
                            "SELECT ID, id_doc, id_tovar, kolvo, cena, summa, sum_skd FROM tTabRaschod ORDER BY ID",
                            "SELECT * FROM tRegDvigTMC ORDER BY ID", "SELECT * FROM tPRMRegDvigProd ORDER BY ID",
                            "SELECT * FROM tRegDvigBabos ORDER BY ID",
                            "SELECT ID, ParKod, snachInt, snachDT, snachStr FROM tParApl ORDER BY ID"}) {
        const QStringList a = test::rowsAsText(QString::fromLatin1(sql), *src);
        EXPECT_FALSE(a.isEmpty()) << sql;
        EXPECT_EQ(test::rowsAsText(QString::fromLatin1(sql), *dst), a) << sql;
    }
    // What the windows read of the registers.
    const QDateTime end(QDate(2025, 1, 1), QTime(0, 0));
    for (const QString& goods :
         test::rowsAsText("SELECT ID FROM tTovar WHERE typefields=1 ORDER BY ID", *src).mid(0, 40))
        EXPECT_DOUBLE_EQ(GetStockQty(goods.toInt(), 0, end, *dst), GetStockQty(goods.toInt(), 0, end, *src))
            << goods.toStdString();
    for (const QString& ka : test::rowsAsText("SELECT ID FROM tKontra WHERE typefields=1 ORDER BY ID", *src))
        EXPECT_DOUBLE_EQ(GetSaldoKA(ka.toInt(), -2, false, end, *dst), GetSaldoKA(ka.toInt(), -2, false, end, *src))
            << ka.toStdString();

    // New rows go on from the largest IDs.
    const qint64 lastSale = db::scalar("SELECT MAX(ID) FROM tDocRaschod", {}, *src).toLongLong();
    const qint64 lastGoods = db::scalar("SELECT MAX(ID) FROM tTovar", {}, *src).toLongLong();
    src.reset();
    dst.reset();
    db::openShared(target());
    test::Builder b;
    const int goods = b.goods(QStringLiteral("Новый товар после переноса"));
    EXPECT_EQ(goods, lastGoods + 1);
    EXPECT_EQ(b.sale(QDateTime(QDate(2024, 3, 1), QTime(12, 0)), 1, 0, {{goods, 1, 10}}), lastSale + 1);
    db::closeShared();

    // Progress: the structure, the rows going up to all of them, the check.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front().stage, db::ServerCopyProgress::Stage::Structure);
    EXPECT_EQ(seen.back().stage, db::ServerCopyProgress::Stage::Done);
    qint64 done = 0;
    bool checked = false;
    for (const auto& p : seen) {
        EXPECT_GE(p.done, done);
        done = p.done;
        if (p.stage == db::ServerCopyProgress::Stage::Check) {
            checked = true;
            EXPECT_EQ(p.done, p.total);
            // Every row read from the file; the kept balances are made on
            // the server from the register, not read.
            EXPECT_EQ(p.total, r.rows() - keptRows);
        }
    }
    EXPECT_TRUE(checked);
}

// Texts with the characters the copy's own format escapes and at the edges
// of UTF-8, numbers at the edges of what a column keeps, NULLs beside empty texts, and an ID far past
// the others.
TEST_F(ServerCopy, TextsAndNumbersCrossUnchanged) {
    const struct {
        qint64 id;
        const char* name;
        const char* koment; // nullptr: NULL
        qint64 kod;
        double cena;
    } rows[] = {
        {900001, "Таб\tи\nперевод\rстроки", "", 0, 0.1},
        {900002, "Обратная \\ косая и \\N и \\t", nullptr, 9007199254740993LL, 1.0 / 3},
        {900003, "Кавычки ' и \" и эмодзи 🍞", "x", -9223372036854775807LL, 1e-300},
        {900004, "", " ", 1, -2.675},
        {900005, "Края UTF-8: \u0080 \u07FF \u0800 \uD7FF \uE000 \uFFFD \U00010000 \U0010FFFF", "й", 3, 0},
        {5000000, "Далекий ID", "Ё", 2, 999999999999.99},
    };
    {
        auto c = db::openSeparate(file);
        for (const auto& r : rows) {
            db::exec(
                QStringLiteral("INSERT INTO tTovar (ID, typefields, ParentID, kod, name, koment) VALUES (%1, 1, 0, "
                               "%2, :pName, :pKom)")
                    .arg(r.id)
                    .arg(r.kod),
                {{":pName", QString::fromUtf8(r.name)},
                 {":pKom", r.koment ? QVariant(QString::fromUtf8(r.koment)) : QVariant(QMetaType(QMetaType::QString))}},
                *c);
            db::exec(
                QStringLiteral("INSERT INTO tCena (Id_Tovar, Id_TypeCen, DateSet, Cena) VALUES (%1, 1, :pDate, :pCena)")
                    .arg(r.id),
                {{":pDate", QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6, 789))}, {":pCena", r.cena}}, *c);
        }
        db::copyLogIntoFile(*c);
    }
    db::copyFileToServer(file, target());
    auto src = db::openSeparate(file, db::OpenMode::ReadOnly);
    auto dst = db::openSeparate(target());
    const QString goods = QStringLiteral("SELECT ID, name, koment, kod FROM tTovar WHERE ID>900000 ORDER BY ID");
    const QString prices =
        QStringLiteral("SELECT Id_Tovar, DateSet, Cena FROM tCena WHERE Id_Tovar>900000 ORDER BY ID");
    EXPECT_EQ(test::rowsAsText(goods, *dst), test::rowsAsText(goods, *src));
    EXPECT_EQ(test::rowsAsText(prices, *dst), test::rowsAsText(prices, *src));
    EXPECT_TRUE(db::scalar("SELECT koment FROM tTovar WHERE ID=900002", {}, *dst).isNull());
    EXPECT_EQ(db::scalar("SELECT koment FROM tTovar WHERE ID=900001", {}, *dst).toString(), QString());
    EXPECT_FALSE(db::scalar("SELECT koment FROM tTovar WHERE ID=900001", {}, *dst).isNull());
    for (const auto& r : rows)
        EXPECT_EQ(db::scalar(QStringLiteral("SELECT Cena FROM tCena WHERE Id_Tovar=%1").arg(r.id), {}, *dst).toDouble(),
                  r.cena);
    EXPECT_EQ(db::insertReturningId("INSERT INTO tTovar (name) VALUES ('Следующий')", {}, *dst), 5000001);
}

// Each refusal says why, leaves the server's database as it was and the
// file untouched.
TEST_F(ServerCopy, RefusalsSayWhyAndChangeNothing) {
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const QString foreign = dir.filePath(QStringLiteral("foreign.db"));
    {
        db::createEmptyFile(foreign);
        auto c = db::openSeparate(foreign);
        db::exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, what TEXT)", {}, *c);
        db::exec("INSERT INTO orders (what) VALUES ('чужое')", {}, *c);
        db::copyLogIntoFile(*c);
    }
    QFile::remove(foreign + QStringLiteral(".lock")); // as another program leaves it
    const QString text = dir.filePath(QStringLiteral("notes.db"));
    write(text, "Это не база данных, а заметки.\n");
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    write(empty, "");
    const QString older = dir.filePath(QStringLiteral("older.db"));
    const QString newer = dir.filePath(QStringLiteral("newer.db"));
    for (const auto& [path, version] : {std::pair{older, 20}, std::pair{newer, db::schema::kVersion + 1}}) {
        ASSERT_TRUE(QFile::copy(file, path));
        auto c = db::openSeparate(path);
        db::exec(QStringLiteral("UPDATE tParApl SET snachInt=%1 WHERE ParKod=100").arg(version), {}, *c);
        db::copyLogIntoFile(*c);
    }
    const test::ServerTestDatabase ours;

    const struct {
        QString file;
        db::Location target;
        const char* says;
    } cases[] = {
        {file, ours.location(), "База данных на сервере не пуста"},
        {older, target(), "Структура базы данных в файле устарела (версия 20"},
        {newer, target(), "Программа старше базы данных!"},
        {foreign, target(), "Файл не является базой данных программы"},
        {text, target(), "Файл не является базой данных программы"},
        {empty, target(), "Файл не является базой данных программы"},
        {dir.filePath(QStringLiteral("нет такого.db")), target(), "Файл базы данных не найден"},
    };
    // The older and the newer file have the lock companion our programs
    // leave beside a database; the others have none, and get none.
    const auto locks = [&] { return QDir(dir.path()).entryList({QStringLiteral("*.lock")}, QDir::Files, QDir::Name); };
    ASSERT_EQ(locks(), QStringList({"newer.db.lock", "older.db.lock"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " -> " + c.target.name.toStdString());
        const QByteArray before = fileHash(c.file);
        const QStringList companions = locks();
        const int tables = serverTables(c.target);
        const QString said = copyError(c.file, c.target);
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.says))) << said.toStdString();
        EXPECT_EQ(serverTables(c.target), tables);
        EXPECT_EQ(fileHash(c.file), before);
        EXPECT_EQ(locks().join(' ').toStdString(), companions.join(' ').toStdString());
    }
    // The database on the server that was not empty is the one it was.
    auto c = db::openSeparate(ours.location());
    EXPECT_EQ(test::rowCount("tUser", {}, *c), 1);
}

// A value the server's column cannot hold stops the copy and is named, so
// that it can be put right in the file; nothing stays on the server.
TEST_F(ServerCopy, AValueTheServerCannotKeepIsNamedAndNothingKept) {
    const int goods = db::scalar("SELECT MIN(ID) FROM tTovar WHERE typefields=1", {}, *db::openSeparate(file)).toInt();
    const struct {
        QString sql;
        const char* names;
        const char* why;
    } cases[] = {
        {QStringLiteral("UPDATE tTovar SET kod='нет кода' WHERE ID=%1").arg(goods),
         "таблица tTovar, строка с ID %1, поле kod: «нет кода»", "— не целое число"},
        {QStringLiteral("UPDATE tTovar SET koef_ei='много' WHERE ID=%1").arg(goods),
         "таблица tTovar, строка с ID %1, поле koef_ei: «много»", "— не число"},
        {QStringLiteral("UPDATE tTovar SET kod=2.5 WHERE ID=%1").arg(goods),
         "таблица tTovar, строка с ID %1, поле kod: «2.5»", "— не целое число"},
        {QStringLiteral("UPDATE tTovar SET name=CAST(X'D0A100D0A2' AS TEXT) WHERE ID=%1").arg(goods),
         "таблица tTovar, строка с ID %1, поле name", "— текст с нулевым символом"},
        // Bytes that are not UTF-8, which SQLite keeps as they came: text of
        // an older program in Windows-1251, a sequence cut short, an overlong
        // form, half of a surrogate pair, a code past U+10FFFF.
        {QStringLiteral("UPDATE tTovar SET name=CAST(X'CCEEEBEEEAEE' AS TEXT) WHERE ID=%1").arg(goods),
         "таблица tTovar, строка с ID %1, поле name: «", "— текст не в кодировке UTF-8"},
        {QStringLiteral("UPDATE tTovar SET koment=CAST(X'D09CD0' AS TEXT) WHERE ID=%1").arg(goods),
         "таблица tTovar, строка с ID %1, поле koment: «М", "— текст не в кодировке UTF-8"},
        {QStringLiteral("UPDATE tTovar SET koment=CAST(X'41C0AF' AS TEXT) WHERE ID=%1").arg(goods),
         "таблица tTovar, строка с ID %1, поле koment: «A", "— текст не в кодировке UTF-8"},
        {QStringLiteral("UPDATE tTovar SET artikul=CAST(X'EDA080' AS TEXT) WHERE ID=%1").arg(goods),
         "таблица tTovar, строка с ID %1, поле artikul", "— текст не в кодировке UTF-8"},
        {QStringLiteral("UPDATE tTovar SET artikul=CAST(X'F4908080' AS TEXT) WHERE ID=%1").arg(goods),
         "таблица tTovar, строка с ID %1, поле artikul", "— текст не в кодировке UTF-8"},
    };
    const QString pristine = dir.filePath(QStringLiteral("pristine.db"));
    ASSERT_TRUE(QFile::copy(file, pristine));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(pristine, file));
        inFile(c.sql);
        const QString said = copyError(file, target());
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.names).arg(goods))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.why))) << said.toStdString();
        EXPECT_EQ(serverTables(target()), 0);
    }
}

// A server user that may not create tables in the target (a database it does
// not own) is told so by name, with the command that gives it the database,
// before anything is written; given the database, it copies.
TEST_F(ServerCopy, AUserThatMayNotCreateTablesIsToldToOwnTheDatabase) {
    test::serverAdminExec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                                         "'lv_copy_clerk') THEN CREATE ROLE lv_copy_clerk LOGIN; END IF; END $$"));
    const QString name = target().name;
    const db::Location asClerk = test::serverLocation(name, QStringLiteral("lv_copy_clerk"));
    const QString said = copyError(file, asClerk);
    EXPECT_TRUE(said.startsWith(
        QStringLiteral("Пользователь сервера lv_copy_clerk не может создавать таблицы в базе данных %1.").arg(name)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(
        "для переноса файла магазина на сервер нужна база данных, владелец которой — этот пользователь")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("ALTER DATABASE %1 OWNER TO lv_copy_clerk").arg(name)))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("permission denied"))) << said.toStdString();
    EXPECT_EQ(serverTables(target()), 0);

    test::serverAdminExec(QStringLiteral("ALTER DATABASE %1 OWNER TO lv_copy_clerk").arg(name));
    db::copyFileToServer(file, asClerk);
    auto src = db::openSeparate(file, db::OpenMode::ReadOnly);
    auto dst = db::openSeparate(asClerk);
    EXPECT_GT(test::rowCount("tDocRaschod", {}, *dst), 0);
    EXPECT_EQ(test::rowCount("tDocRaschod", {}, *dst), test::rowCount("tDocRaschod", {}, *src));
}

// The check compares what arrived with the file: a copy that differs is not
// kept, and the difference is named.
TEST_F(ServerCopy, ACopyThatDiffersFromTheFileIsNotKept) {
    const struct {
        const char* spoil;
        const char* says;
    } cases[] = {
        {"UPDATE tRegDvigTMC SET kolvo=kolvo+0.000001 WHERE ID=(SELECT MAX(ID) FROM tRegDvigTMC)", "остаток товара"},
        {"UPDATE tPRMRegDvigProd SET summa=summa*2 WHERE ID=(SELECT MIN(ID) FROM tPRMRegDvigProd)", "остаток изделия"},
        {"UPDATE tRegDvigBabos SET id_ka=id_ka+100000 WHERE ID=(SELECT MIN(ID) FROM tRegDvigBabos)",
         "сальдо контрагента"},
        {"DELETE FROM tTovar WHERE ID=(SELECT MAX(ID) FROM tTovar)", "tTovar: в файле строк"},
        {"UPDATE tDocRaschod SET ID=ID+1000000 WHERE ID=(SELECT MIN(ID) FROM tDocRaschod)",
         "tDocRaschod: в файле строк"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoil);
        db::ServerCopyOptions options;
        options.beforeCheck = [&](db::Connection& server) { db::exec(QString::fromUtf8(c.spoil), {}, server); };
        const QString said = copyError(file, target(), options);
        EXPECT_TRUE(said.startsWith(QStringLiteral("Копия на сервере не совпала с файлом"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        EXPECT_EQ(serverTables(target()), 0);
    }
}

// Tables and columns that are not the programs' are not carried, and the
// result names them.
TEST_F(ServerCopy, WhatIsNotTheProgramsIsNamedAndLeftBehind) {
    inFile("CREATE TABLE tMyNotes (ID INTEGER PRIMARY KEY, txt TEXT)");
    inFile("INSERT INTO tMyNotes (txt) VALUES ('заметка')");
    inFile("ALTER TABLE tTovar ADD COLUMN myColor TEXT");
    const db::ServerCopyResult r = db::copyFileToServer(file, target());
    EXPECT_EQ(r.leftOut, QStringList({"tTovar.myColor", "tMyNotes"}));
    EXPECT_TRUE(r.text().contains("Не перенесено (этого нет в структуре программы): tTovar.myColor, tMyNotes"));
    auto dst = db::openSeparate(target());
    EXPECT_FALSE(db::tableNames(*dst).contains("tMyNotes", Qt::CaseInsensitive));
    EXPECT_GT(test::rowCount("tTovar", {}, *dst), 0);
}

// The file is the copy's alone while it runs: a program that has it open is
// waited for by nobody, it is refused; one that comes while the copy runs
// does not get in.
TEST_F(ServerCopy, TheFileIsTheCopysAloneWhileItRuns) {
    {
        test::DbHolder till(QStringLiteral("shared"), file);
        ASSERT_TRUE(till.ready()) << till.firstLine().toStdString();
        const QString said = copyError(file, target());
        EXPECT_TRUE(said.startsWith(QStringLiteral("Файл базы данных открыт другой программой"))) << said.toStdString();
        EXPECT_EQ(serverTables(target()), 0);
        EXPECT_TRUE(QFile::exists(file + QStringLiteral(".lock"))) << "the other program's lock stays";
    }
    bool tried = false;
    db::ServerCopyOptions options;
    options.progress = [&](const db::ServerCopyProgress& p) {
        if (p.stage != db::ServerCopyProgress::Stage::Rows || tried)
            return;
        tried = true;
        test::DbHolder late(QStringLiteral("shared"), file);
        EXPECT_FALSE(late.ready());
    };
    db::copyFileToServer(file, target(), options);
    EXPECT_TRUE(tried);
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".lock"))) << "a lock companion found is left where it was";
}
