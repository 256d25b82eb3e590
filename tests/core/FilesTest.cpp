/*
 * Checks whole-file copying and SQLite database compaction against real files in temporary
 * folders. The copy tests compare bytes before and after a call. The compaction tests share a
 * fixture that fills a database and deletes nearly all of its rows, so there is space to reclaim.
 * They then compact in place or into a second file and check the returned text, the row counts and
 * the files left in the folder. A test that expects success must first close the shared
 * connection, because compaction declines a database that is still open.
 */
#include "core/db/Query.h"
#include "core/db/sqlite/Compaction.h"
#include "core/db/sqlite/SqliteConnection.h"
#include "core/services/FileCopy.h"
#include "tests/fixtures/DbHolder.h"
#include "tests/fixtures/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lv {
namespace {

// An unreadable or missing file also gives an empty array, so an empty result alone does not prove
// that the file exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper, so a failed open marks the test
// as failed but the caller carries on. The QFile closes on return, which puts the data on disk
// before the next step reads it.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

TEST(CopyFileChecked, CopiesTheWholeFile) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src.bin"));
    const QString dst = dir.filePath(QStringLiteral("dst.bin"));
    QByteArray data;
    // 3,145,745 bytes: the extra 17 leave a short last block for a copy made in power-of-two
    // blocks. The bytes step by 7 modulo 256 (0, 7, 14, ... and 3 at i = 37), so a shifted piece
    // would show in the comparison.
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)
        data.append(static_cast<char>(i * 7));
    writeFile(src, data);
    writeFile(dst, "older and longer content that must go away");
    EXPECT_TRUE(CopyFileChecked(src, dst));
    EXPECT_EQ(readAll(dst), data);

    // An empty source is a success, not an error, and the target must shrink from 3 MB to nothing.
    writeFile(src, QByteArray());
    EXPECT_TRUE(CopyFileChecked(src, dst));
    EXPECT_TRUE(readAll(dst).isEmpty());
    // The count also proves that the emptied target exists, which the empty read above cannot
    // tell.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // nothing left beside them
}

TEST(CopyFileChecked, RefusesMissingSourceAndEmptyTarget) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src.bin"));
    writeFile(src, "x");
    // A missing source gives false and must not leave an empty target behind, which the exists()
    // check below confirms.
    EXPECT_FALSE(CopyFileChecked(dir.filePath(QStringLiteral("none.bin")), dir.filePath(QStringLiteral("d.bin"))));
    EXPECT_FALSE(CopyFileChecked(src, QString()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("d.bin"))));
    // A target folder that does not exist is reported by an exception instead of false, so a
    // caller has to handle both.
    EXPECT_THROW(CopyFileChecked(src, dir.filePath(QStringLiteral("no/such/folder/d.bin"))), FileError);
}

class CompactionTest : public ::testing::Test {
protected:
    test::TestProgramFolder folder;

    void SetUp() override {
        LV_FILE_ONLY(); // the server compacts its own files
        // Rows to keep and a mass of deleted ones whose pages compaction frees.
        db::exec(QStringLiteral("INSERT INTO tSklad (kod, name) VALUES (1, :n)"), {{":n", QStringLiteral("Склад")}});
        // kod_action runs from 0 to 1999 with 200 characters of text per row. The DELETE below
        // keeps 0 to 9, hence the 10 rows that the tests expect, and drops 1990 rows.
        for (int i = 0; i < 2000; ++i)
            db::exec(QStringLiteral("INSERT INTO tListActionUsers (kod_action, ActionStr) VALUES (%1, :t)").arg(i),
                     {{":t", QString(200, QLatin1Char('x'))}});
        db::exec(QStringLiteral("DELETE FROM tListActionUsers WHERE kod_action>=10"));
    }

    static int rows(const QString& path, const QString& table) {
        // Counts through a connection of its own, so it works after closeShared() and on a copy at
        // another path.
        auto c = db::openSeparate(path);
        return test::rowCount(table, {}, *c);
    }

    // Lists plain files only: a directory that has the temporary name would not appear here.
    QStringList baseFiles() const { return QDir(folder.path() + QStringLiteral("Base")).entryList(QDir::Files); }
};

TEST_F(CompactionTest, InPlaceKeepsTheDataInASmallerFile) {
    db::closeShared();
    // The size is taken after closing, because in WAL mode SQLite moves pending pages into the
    // main file when the last connection closes.
    const qint64 before = QFileInfo(folder.dbPath()).size();
    EXPECT_EQ(db::CompactDatabase(folder.dbPath()), QStringLiteral("ok"));
    EXPECT_LT(QFileInfo(folder.dbPath()).size(), before);
    EXPECT_EQ(rows(folder.dbPath(), QStringLiteral("tListActionUsers")), 10);
    EXPECT_EQ(rows(folder.dbPath(), QStringLiteral("tSklad")), 1);
    EXPECT_FALSE(baseFiles().contains(db::kCompactTempName));
    EXPECT_FALSE(baseFiles().contains(QStringLiteral("basesklad.db-wal")));
}

// A database made with larger pages gets a new database's pages when it is
// compacted, its data as it was.
TEST_F(CompactionTest, AnOlderDatabaseGetsTheNewPages) {
    db::closeShared();
    test::rewriteWithPageSize(folder.dbPath(), 4096);
    // Opens a new connection per call, so the value comes from the file as it is now and not from
    // a connection opened before compaction.
    const auto pageSize = [&] {
        auto c = db::openSeparate(folder.dbPath());
        return db::scalar(QStringLiteral("PRAGMA page_size"), {}, *c).toInt();
    };
    // Confirms the starting point: without it the check after compaction could pass on a file that
    // had the new page size all along.
    ASSERT_EQ(pageSize(), 4096);
    EXPECT_EQ(db::CompactDatabase(folder.dbPath()), QStringLiteral("ok"));
    EXPECT_EQ(pageSize(), db::kPageSize);
    EXPECT_EQ(rows(folder.dbPath(), QStringLiteral("tListActionUsers")), 10);
    EXPECT_EQ(rows(folder.dbPath(), QStringLiteral("tSklad")), 1);
}

TEST_F(CompactionTest, IntoATargetLeavesTheSourceAndReplacesTheTarget) {
    const QString target = folder.path() + QStringLiteral("Arh/copy.db");
    QDir().mkpath(folder.path() + QStringLiteral("Arh"));
    // The target is not a database at all, so success shows that it is replaced and not opened.
    // The folder has to be made first, since QFile creates no folders.
    writeFile(target, "an old backup in the way");
    db::closeShared();
    const QByteArray source = readAll(folder.dbPath());
    EXPECT_EQ(db::CompactDatabase(folder.dbPath(), target), QStringLiteral("ok"));
    EXPECT_EQ(readAll(folder.dbPath()), source);
    // Listed before rows() opens the copy, because an SQLite connection may put companion files
    // beside a database.
    EXPECT_EQ(QDir(folder.path() + QStringLiteral("Arh")).entryList(QDir::Files),
              QStringList{QStringLiteral("copy.db")});
    EXPECT_EQ(rows(target, QStringLiteral("tListActionUsers")), 10);
    EXPECT_EQ(rows(target, QStringLiteral("tSklad")), 1);
}

TEST_F(CompactionTest, OpenDatabaseIsNotCompactedInPlace) {
    // This program still has it open.
    const QByteArray source = readAll(folder.dbPath());
    const QString result = db::CompactDatabase(folder.dbPath());
    EXPECT_NE(result, QStringLiteral("ok"));
    // Anything other than "ok" is a failure, and the text must not be empty, so that a caller has
    // something to show.
    EXPECT_FALSE(result.isEmpty());
    EXPECT_EQ(readAll(folder.dbPath()), source);
    // The refused attempt must leave the shared connection usable.
    EXPECT_EQ(db::scalar(QStringLiteral("SELECT COUNT(*) FROM tListActionUsers")).toInt(), 10);

    // Another program has it open.
    db::closeShared();
    test::DbHolder other(QStringLiteral("shared"), folder.dbPath());
    // Waiting for this line ensures that the other process has the database open before compaction
    // is tried; otherwise the outcome would depend on timing.
    ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
    // Read again instead of reusing the earlier bytes, since closing one connection and opening
    // another may itself change the file.
    const QByteArray held = readAll(folder.dbPath());
    EXPECT_NE(db::CompactDatabase(folder.dbPath()), QStringLiteral("ok"));
    EXPECT_EQ(readAll(folder.dbPath()), held);
    EXPECT_FALSE(baseFiles().contains(db::kCompactTempName));
}

TEST_F(CompactionTest, FailuresAreReportedAndTheSourceStays) {
    db::closeShared();
    const QByteArray source = readAll(folder.dbPath());

    // The temporary name is taken by something that cannot be removed.
    QDir().mkpath(folder.path() + QStringLiteral("Base/") + db::kCompactTempName);
    EXPECT_NE(db::CompactDatabase(folder.dbPath()), QStringLiteral("ok"));
    EXPECT_EQ(readAll(folder.dbPath()), source);
    // The directory has to go, or the plain file written next could not take its name.
    QDir(folder.path() + QStringLiteral("Base/") + db::kCompactTempName).removeRecursively();

    // A stale temporary file is simply replaced.
    writeFile(folder.path() + QStringLiteral("Base/") + db::kCompactTempName, "left from a crash");
    EXPECT_EQ(db::CompactDatabase(folder.dbPath()), QStringLiteral("ok"));

    // A missing source is an error and does not count as an empty database.
    EXPECT_NE(db::CompactDatabase(folder.path() + QStringLiteral("none.db")), QStringLiteral("ok"));
    EXPECT_NE(db::CompactDatabase(folder.dbPath(), folder.path() + QStringLiteral("no/such/folder/c.db")),
              QStringLiteral("ok"));

    const QString notDb = folder.path() + QStringLiteral("notes.db");
    // 4096 bytes of 'z' lack the SQLite header, so the content is rejected, and the file must stay
    // byte for byte as it was.
    writeFile(notDb, QByteArray(4096, 'z'));
    EXPECT_NE(db::CompactDatabase(notDb), QStringLiteral("ok"));
    EXPECT_EQ(readAll(notDb), QByteArray(4096, 'z'));
    EXPECT_EQ(rows(folder.dbPath(), QStringLiteral("tSklad")), 1);
}

} // namespace
} // namespace lv
