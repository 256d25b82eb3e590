// The exchange file itself: the template made when missing, what an export
// empties, and files the import refuses (not an exchange file, damaged,
// incomplete) without writing to them; a document that cannot be stored
// whole in the middle of a file.
#include "core/db/Transaction.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "core/work/WorkJob.h"
#include "tests/exchange/ExchangeTestKit.h"

#include <QDir>

using namespace lv;
using namespace lv::exchange;
using namespace lv::test;

namespace {

// Replaces the whole content, so one path can serve case after case. The function returns void
// because a fatal ASSERT can be used only in such functions; it leaves this helper alone, not the
// calling test. The file is flushed and closed when f goes out of scope.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST_F(ExchangeTest, TemplateIsMadeWhenMissingAndAnExportEmptiesAllButTildeTables) {
    ASSERT_FALSE(QFile::exists(templatePath()));
    // The first export has no template to work from and makes it. The second one, below, meets a
    // template that already holds rows.
    exportKind(ExportTransfers, QDate(2026, 1, 1), QDate(2026, 1, 31));
    ASSERT_TRUE(QFile::exists(templatePath()));
    {
        // The connection lives only inside this block, so it is closed before the next export
        // works on the same file.
        auto t = db::openSeparate(templatePath());
        QStringList names = db::tableNames(*t);
        for (const ExchangeTable& table : exchangeTables())
            EXPECT_TRUE(names.contains(table.name)) << table.name.toStdString();
        // Neither table belongs to the exchange format, and they differ only in the tilde. So the
        // tilde alone decides that one is emptied and the other keeps its row.
        db::exec("CREATE TABLE tMine (ID INTEGER PRIMARY KEY, x INTEGER)", {}, *t);
        db::exec("CREATE TABLE \"~tKeep\" (ID INTEGER PRIMARY KEY, x INTEGER)", {}, *t);
        db::exec("INSERT INTO tMine (x) VALUES (1)", {}, *t);
        db::exec("INSERT INTO \"~tKeep\" (x) VALUES (1)", {}, *t);
        // Stands for a document left from an earlier export; if it survived, the next file would
        // carry it to another database.
        db::exec("INSERT INTO tDocPrichod (ID, numdoc) VALUES (5, 5)", {}, *t);
    }
    exportKind(ExportTransfers, QDate(2026, 1, 1), QDate(2026, 1, 31));
    auto t = db::openSeparate(templatePath(), db::OpenMode::ReadOnly);
    EXPECT_EQ(db::scalar("SELECT COUNT(*) FROM tMine", {}, *t).toInt(), 0);
    EXPECT_EQ(db::scalar("SELECT COUNT(*) FROM \"~tKeep\"", {}, *t).toInt(), 1);
    EXPECT_EQ(db::scalar("SELECT COUNT(*) FROM tDocPrichod", {}, *t).toInt(), 0);
    EXPECT_EQ(db::scalar("PRAGMA journal_mode", {}, *t).toString(), "delete"); // travels alone
}

TEST_F(ExchangeTest, AnExportToAFolderThatIsNotThereSaysSo) {
    ExportRequest r;
    r.begin = r.end = QDate(2026, 1, 1);
    // The folder is named but not created, so the export has nowhere to write and must report that
    // instead of success.
    r.folder = folder.path() + QStringLiteral("нет такой папки/");
    const ExportOutcome o = exportDocuments(r, *source);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.message.isEmpty());
    EXPECT_NE(o.message, QStringLiteral("Данные успешно выгружены!"));
}

TEST_F(ExchangeTest, FilesThatAreNoExchangeFileAreRefusedUntouched) {
    exportKind(ExportTransfers, QDate(2026, 1, 1), QDate(2026, 1, 31));
    QFile good(exported());
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // The bytes of a good, empty export are the raw material for the broken ones: cut in half,
    // overwritten in places, or with one part of the schema taken out.
    const QByteArray exchange = good.readAll();
    good.close();

    const QString bad = folder.path() + QStringLiteral("bad.db");
    struct Case {
        const char* name;
        // Builds the file at the path bad from scratch, so that no case depends on what the one
        // before it left there.
        std::function<void()> make;
    };
    const Case cases[] = {
        {"empty", [&] { writeBytes(bad, {}); }},
        {"text", [&] { writeBytes(bad, QByteArray("это не база данных\n").repeated(200)); }},
        {"truncated", [&] { writeBytes(bad, exchange.left(exchange.size() / 2)); }},
        {"damaged",
         [&] {
             QByteArray b = exchange;
             // The first 1024 bytes stay whole, so the file still begins like an SQLite database,
             // and the damage shows only when its contents are read. A step of seven bytes is far
             // below the page size, so every later page is hit.
             for (int i = 1024; i < b.size(); i += 7)
                 b[i] = static_cast<char>(0xA5);
             writeBytes(bad, b);
         }},
        {"foreign",
         [&] {
             QFile::remove(bad);
             db::createEmptyFile(bad);
             auto c = db::openSeparate(bad);
             db::exec("CREATE TABLE tPeople (ID INTEGER PRIMARY KEY, name TEXT)", {}, *c);
             // Leaving WAL mode puts everything into the one file, with no -wal or -shm beside it.
             // The hash then covers the whole database, and the later check for such files speaks
             // of the import alone.
             db::exec("PRAGMA journal_mode=DELETE", {}, *c);
         }},
        {"without goods",
         [&] {
             writeBytes(bad, exchange);
             auto c = db::openSeparate(bad);
             db::exec("DROP TABLE tTovar", {}, *c);
             db::exec("PRAGMA journal_mode=DELETE", {}, *c);
         }},
        {"without a column",
         [&] {
             writeBytes(bad, exchange);
             auto c = db::openSeparate(bad);
             // One missing column is enough for a refusal, even in a table that holds no rows in
             // this file.
             db::exec("ALTER TABLE tTabRaschod DROP COLUMN vid_tov", {}, *c);
             db::exec("PRAGMA journal_mode=DELETE", {}, *c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Taken after the file is made and before the job opens it, so any write by the import
        // changes the hash.
        const QByteArray before = fileHash(bad);
        ImportDocsJob job(bad);
        runJobHeadless(job, {});
        EXPECT_EQ(job.errors(), 1);
        EXPECT_EQ(job.result().errors, 1);
        EXPECT_EQ(job.result().lines, 0);
        EXPECT_TRUE(job.result().firstError.startsWith(QStringLiteral("Файл не является файлом обмена или поврежден")))
            << job.result().firstError.toStdString();
        EXPECT_EQ(fileHash(bad), before);
        // A refusal says the file was not loaded, and why.
        EXPECT_TRUE(importSummary(job.result())
                        .startsWith(QStringLiteral("Файл не загружен!\rФайл не является файлом обмена или поврежден")))
            << importSummary(job.result()).toStdString();
        EXPECT_EQ(rowCount("tDocPrichod") + rowCount("tTovar"), 0);
        // Opening an SQLite file can leave these beside it even if the file itself is unchanged,
        // so the hash alone would not notice them.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(bad + QLatin1String(suffix)));
    }
}

// A file written by hand: three receipts, the second with a line whose goods
// the file lacks and a line whose quantity is no number.
TEST_F(ExchangeTest, ADocumentThatCannotBeStoredWholeIsSkippedAndTheRunGoesOn) {
    const QString path = folder.path() + QStringLiteral("hand.db");
    createExchangeFile(path);
    {
        auto f = db::openSeparate(path);
        // One transaction for all rows. It has to be committed before the journal mode is changed,
        // because SQLite does not leave WAL mode while a transaction is open.
        db::Transaction tr(*f);
        db::exec("INSERT INTO tTovar (ID, name, ParentID, id_bas_ei, id_osn_ei) VALUES (7, 'Сахар', 0, 0, 0)", {}, *f);
        for (int doc : {1, 2, 3})
            db::exec(QString("INSERT INTO tDocPrichod (ID, numdoc, dt_doc, id_kontra, id_sklad, id_proect, koment) "
                             "VALUES (%1, %1, '2026-03-01T10:00:00.000', 0, 0, 0, 'Документ %1')")
                         .arg(doc),
                     {}, *f);
        db::exec("INSERT INTO tTabPrichod (ID, id_doc, id_tovar, kolvo, cena, summa) VALUES (1, 1, 7, 1, 10, 10)", {},
                 *f);
        db::exec("INSERT INTO tTabPrichod (ID, id_doc, id_tovar, kolvo, cena, summa) VALUES (2, 2, 7, 1, 10, 10)", {},
                 *f);
        // Goods 99 has no row in the file's tTovar, so this reference cannot be mapped to
        // anything.
        db::exec("INSERT INTO tTabPrichod (ID, id_doc, id_tovar, kolvo, cena, summa) VALUES (3, 2, 99, 1, 10, 10)", {},
                 *f);
        // SQLite stores a text in a numeric column without complaint, so such a value can reach
        // the import and has to be caught there.
        db::exec("INSERT INTO tTabPrichod (ID, id_doc, id_tovar, kolvo, cena, summa) VALUES (4, 2, 7, 'много', 10, 10)",
                 {}, *f);
        db::exec("INSERT INTO tTabPrichod (ID, id_doc, id_tovar, kolvo, cena, summa) VALUES (5, 3, 7, 2, 10, 20)", {},
                 *f);
        tr.commit();
        db::exec("PRAGMA journal_mode=DELETE", {}, *f);
    }
    const QByteArray before = fileHash(path);
    const ImportResult r = importFile(path);
    // Both errors come from document 2, one for each of its bad lines. The line count covers all
    // that were read, 1 + 3 + 1 = 5, not just the two that were stored.
    EXPECT_EQ(r.errors, 2);
    EXPECT_EQ(r.lines, 5);
    EXPECT_EQ(r.receipts, 2);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(rowCount("tDocPrichod"), 2);
    EXPECT_EQ(rowCount("tDocPrichod", "koment='Документ 2'"), 0);
    // One line each of documents 1 and 3. The good first line of document 2 is dropped with the
    // rest, since a document is stored whole or not at all.
    EXPECT_EQ(rowCount("tTabPrichod"), 2);
    EXPECT_EQ(rowCount("tTabPrichod", "id_tovar=0"), 0); // nothing stored with goods 0
    EXPECT_EQ(rowCount("tPart"), 2);                     // no batch of the skipped one
    EXPECT_EQ(rowCount("tTovar"), 1);
    EXPECT_DOUBLE_EQ(db::scalar("SELECT summadoc FROM tDocPrichod WHERE koment='Документ 3'").toDouble(), 20.0);
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(importSummary(r).section(QLatin1Char('\r'), 0, 2),
              QStringLiteral("Загрузка завершена!\rОшибок: 2\rВыгружено строк: 5"));
}

TEST_F(ExchangeTest, AReceiptWithoutSupplierIsRefusedWithTheRecordsReason) {
    // Takes away the user's default supplier. With id_kontra 0 in the file as well, the receipt
    // has nowhere left to get one from.
    setUserDefault(1, defopt::KontraPrichod, 0);
    const QString path = folder.path() + QStringLiteral("nosupplier.db");
    createExchangeFile(path);
    {
        auto f = db::openSeparate(path);
        db::exec("INSERT INTO tDocPrichod (ID, id_kontra, id_sklad, id_proect) VALUES (1, 0, 0, 0)", {}, *f);
    }
    const ImportResult r = importFile(path);
    EXPECT_EQ(r.errors, 1);
    EXPECT_FALSE(r.firstError.isEmpty());
    EXPECT_EQ(rowCount("tDocPrichod") + rowCount("tPart"), 0);
}
