// The write-ahead log: written a commit at a time, and copied into the file
// beside the writer.
#include "core/db/LogCheckpointer.h"
#include "core/db/WalWriteBuffer.h"
#include "tests/fixtures/TestDb.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

using namespace lv;

namespace {

// A raw SQLite connection in WAL mode with the program's page size.
struct Raw {
    sqlite3* h = nullptr;
    explicit Raw(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        run("PRAGMA page_size=2048");
        run("PRAGMA journal_mode=WAL");
        run("PRAGMA synchronous=NORMAL");
    }
    ~Raw() { sqlite3_close_v2(h); }
    void run(const std::string& sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": " << (err ? err : "");
        sqlite3_free(err);
    }
    long long scalar(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        const long long v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }
};

} // namespace

// Every commit is in the log file when it returns: another connection, which
// reads the file through a handle of its own, sees it at once, whatever its
// size (less than a page, many pages, more than what is gathered in memory
// at a time), also when the transaction spilled pages to the log before its
// commit and wrote some of them again.
TEST(DbLog, EveryCommitIsInTheFileWhenItReturns) {
    LV_FILE_ONLY();
    db::installWalWriteBuffer();
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/log.db")).toStdString();
    Raw writer(path);
    writer.run("PRAGMA wal_autocheckpoint=0"); // everything stays in the log
    writer.run("CREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB)");
    Raw reader(path);

    long long rows = 0, bytes = 0;
    const int sizes[] = {1, 100, 3000, 50'000, 200'000, 1'500'000};
    for (int round = 0; round < 3; ++round) {
        for (int size : sizes) {
            writer.run("INSERT INTO t (b) VALUES (zeroblob(" + std::to_string(size) + "))");
            ++rows;
            bytes += size;
            ASSERT_EQ(reader.scalar("SELECT count(*) FROM t"), rows) << size;
            ASSERT_EQ(reader.scalar("SELECT sum(length(b)) FROM t"), bytes) << size;
        }
    }
    // A transaction larger than the cache spills pages before its commit,
    // then changes some of them again.
    writer.run("PRAGMA cache_size=20");
    writer.run("BEGIN");
    for (int i = 0; i < 300; ++i)
        writer.run("INSERT INTO t (b) VALUES (randomblob(1500))");
    writer.run("UPDATE t SET b = randomblob(700) WHERE id % 3 = 0 AND length(b) = 1500");
    writer.run("COMMIT");
    // What the files hold on disk, copied at once while the writer stays open
    // (as a program killed at this moment leaves them), recovers every
    // commit: the log's frames and their checksums, rewritten ones included,
    // are written, not held in memory.
    const QString crashed = dir.path() + QStringLiteral("/crashed.db");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path), crashed));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path) + QStringLiteral("-wal"), crashed + QStringLiteral("-wal")));
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM t"), rows + 300);
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM t WHERE length(b) = 700"),
              writer.scalar("SELECT count(*) FROM t WHERE length(b) = 700"));
    {
        Raw recovered(crashed.toStdString());
        EXPECT_EQ(recovered.scalar("SELECT count(*) FROM t"), rows + 300);
        EXPECT_EQ(recovered.scalar("SELECT count(*) FROM t WHERE length(b) = 700"),
                  writer.scalar("SELECT count(*) FROM t WHERE length(b) = 700"));
    }
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader.h, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
}

// A writer committing without pause keeps its log within about twice the
// interval, the copies run on the other thread, nothing committed is lost,
// and closing leaves no log behind.
TEST(DbLog, TheLogIsCopiedBesideTheWriter) {
    LV_FILE_ONLY();
    db::installWalWriteBuffer();
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/log.db");
    const std::string path = file.toStdString();
    constexpr long long kInterval = 256 * 1024;
    {
        Raw writer(path);
        writer.run("CREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB)");
        db::LogCheckpointer copier(writer.h, path, 2048, kInterval);
        EXPECT_EQ(copier.intervalFrames(), 128);
        long long largest = 0;
        for (int i = 0; i < 400; ++i) {
            writer.run("INSERT INTO t (b) VALUES (randomblob(8000))");
            largest = std::max<long long>(largest, QFileInfo(file + QStringLiteral("-wal")).size());
        }
        for (int wait = 0; wait < 500 && copier.copiesRun() == 0; ++wait)
            QThread::msleep(10);
        EXPECT_GE(copier.copiesRun(), 1);
        // 3.2 MB written; without the copies the log would hold all of it.
        EXPECT_LT(largest, 3 * kInterval);
        Raw reader(path);
        EXPECT_EQ(reader.scalar("SELECT count(*) FROM t"), 400);
    }
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    Raw again(path);
    EXPECT_EQ(again.scalar("SELECT count(*) FROM t WHERE length(b) = 8000"), 400);
}

// Two connections writing the same log in turns, each beginning new turns of
// it after a copy: every commit is seen by a reader at once, and the files as
// they are on disk after the last one recover every commit.
TEST(DbLog, TwoWritersShareTheLogsTurns) {
    LV_FILE_ONLY();
    db::installWalWriteBuffer();
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/log.db")).toStdString();
    Raw a(path), b(path), reader(path);
    a.run("PRAGMA wal_autocheckpoint=0");
    b.run("PRAGMA wal_autocheckpoint=0");
    a.run("CREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB)");
    long long rows = 0;
    for (int i = 0; i < 60; ++i) {
        Raw& w = i % 2 ? a : b;
        w.run("BEGIN");
        for (int k = 0; k < 1 + i % 4; ++k) {
            w.run("INSERT INTO t (b) VALUES (randomblob(" + std::to_string(500 + 900 * k) + "))");
            ++rows;
        }
        w.run("UPDATE t SET b = randomblob(40) WHERE id = " + std::to_string(1 + i * 7 % rows));
        w.run("COMMIT");
        ASSERT_EQ(reader.scalar("SELECT count(*) FROM t"), rows) << i;
        if (i % 5 == 4)
            (i % 3 ? a : b).run("PRAGMA wal_checkpoint(PASSIVE)"); // the next commit begins a new turn
    }
    const QString crashed = dir.path() + QStringLiteral("/crashed.db");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path), crashed));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(path) + QStringLiteral("-wal"), crashed + QStringLiteral("-wal")));
    Raw recovered(crashed.toStdString());
    EXPECT_EQ(recovered.scalar("SELECT count(*) FROM t"), rows);
    EXPECT_EQ(recovered.scalar("SELECT sum(length(b)) FROM t"), reader.scalar("SELECT sum(length(b)) FROM t"));
}

// Readers that read all along, one always inside a read transaction, keep
// every passive copy from reaching the end of the log, so the log could never
// start again. Past its limit the copy waits for the readers (while no new
// commit comes in) for a bounded time: the log stays within the limit, every
// commit is there, and a commit is never held up longer than that wait.
TEST(DbLog, TheLogStaysBoundedWhileReadersReadAllAlong) {
    LV_FILE_ONLY();
    db::installWalWriteBuffer();
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/log.db");
    const std::string path = file.toStdString();
    constexpr long long kInterval = 256 * 1024;
    Raw writer(path);
    writer.run("PRAGMA busy_timeout=10000"); // as every connection of the programs waits
    writer.run("CREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB)");
    db::LogCheckpointer copier(writer.h, path, 2048, kInterval);

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    const auto readAllAlong = [&](int pauseEveryMs) {
        Raw reader(path);
        reader.run("PRAGMA busy_timeout=10000");
        while (!stop) {
            reader.run("BEGIN");
            reader.scalar("SELECT count(*) FROM t");
            QThread::usleep(500 + pauseEveryMs); // the report reads on
            reader.scalar("SELECT max(id) FROM t");
            reader.run("COMMIT");
            ++reads;
        }
    };
    std::thread r1(readAllAlong, 0), r2(readAllAlong, 300);
    while (reads < 4)
        QThread::usleep(100);
    long long largest = 0;
    for (int i = 0; i < 600; ++i) {
        writer.run("INSERT INTO t (b) VALUES (randomblob(8000))");
        largest = std::max<long long>(largest, QFileInfo(file + QStringLiteral("-wal")).size());
    }
    stop = true;
    r1.join();
    r2.join();
    EXPECT_EQ(writer.scalar("SELECT count(*) FROM t"), 600);
    // 4.8 MB written, all of it in the log without the wait for the readers.
    // With it the log keeps to its limit, give or take a wait that a reader
    // outlasted on a busy machine (the next try comes an interval later).
    const long long frame = 2048 + 24;
    EXPECT_LT(largest, 2LL * db::LogCheckpointer::kLimitIntervals * copier.intervalFrames() * frame) << largest;
}
