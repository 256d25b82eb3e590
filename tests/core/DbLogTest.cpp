// The write-ahead log: written a commit at a time, and copied into the file
// beside the writer.
#include "core/db/sqlite/LogCheckpointer.h"
#include "core/db/sqlite/WalWriteBuffer.h"
#include "tests/fixtures/TestDb.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// A database file of its own, in a folder of its own, on the programs' file
// layer; kInterval is the copier's, where a test installs one.
class DbLog : public testing::Test {
protected:
    static constexpr long long kInterval = 256 * 1024;
    void SetUp() override {
        LV_FILE_ONLY();
        db::installWalWriteBuffer();
    }
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/log.db");
    const std::string path = file.toStdString();
};

} // namespace

// Every commit is in the log file when it returns: another connection, which
// reads the file through a handle of its own, sees it at once, whatever its
// size (less than a page, many pages, more than what is gathered in memory
// at a time), also when the transaction spilled pages to the log before its
// commit and wrote some of them again.
TEST_F(DbLog, EveryCommitIsInTheFileWhenItReturns) {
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
TEST_F(DbLog, TheLogIsCopiedBesideTheWriter) {
    {
        Raw writer(path);
        // As every connection of the programs waits: the copying thread's
        // connection may hold the writer's lock for a moment (when it reads
        // the log's index as the writer changes it).
        writer.run("PRAGMA busy_timeout=10000");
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
TEST_F(DbLog, TwoWritersShareTheLogsTurns) {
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

// Readers that never pause: each of their read transactions lasts while the
// writer commits a few rows, and the next one begins as soon as it ends, so
// one of their snapshots is always inside the log and no copy can let the
// log start again. The writer never waits for them; the readers, as they
// begin, wait for the log to start again once the log has passed twice the
// interval (two readers: until both are out of it). The log then holds at
// most twice the interval, plus what is committed while the readers' read
// transactions under way end and the commits that copy the log and start it
// again; every snapshot sees one state of the table throughout; and nothing
// committed is lost. Counted in rows and pages, not time: the writer goes no
// further than a few rows past the snapshots the readers hold.
class DbLogReaders : public DbLog, public testing::WithParamInterface<int> {};

TEST_P(DbLogReaders, TheLogStartsAgainBehindReadersThatNeverPause) {
    const int readers = GetParam();
    constexpr int kRows = 600;       // of 8 KB: 4.8 MB, over fifteen intervals of pages
    constexpr int kRowsPerRead = 6;  // the writer's commits while one read transaction runs
    constexpr int kFramesPerRow = 6; // three overflow pages, the row's leaf, the tree above it, the first page
    Raw writer(path);
    writer.run("PRAGMA busy_timeout=10000"); // as every connection of the programs waits
    writer.run("CREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB)");
    db::LogCheckpointer copier(writer.h, path, 2048, kInterval);
    const long long waitsBefore = db::logReaderWaits();

    std::mutex m;
    std::condition_variable moved;
    int committed = 0;
    // Where each reader stands, in rows committed: as it ended a read
    // transaction or began the next one, or what its snapshot holds.
    std::vector<int> at(size_t(readers), 0);
    bool heldBack = false; // the writer waits for a reader to move on
    bool stop = false;
    std::vector<int> reads(size_t(readers), 0);
    int torn = 0;
    const auto readAllAlong = [&](size_t k) {
        Raw r(path);
        r.run("PRAGMA busy_timeout=10000");
        for (;;) {
            {
                std::lock_guard lock(m);
                if (stop)
                    return;
                at[k] = committed; // the snapshot about to be taken holds at least these
            }
            r.run("BEGIN");
            const long long seen = r.scalar("SELECT count(*) FROM t");
            std::unique_lock lock(m);
            at[k] = int(seen);
            moved.notify_all();
            // The second reader's first transaction is half as long: the two
            // take turns inside the log.
            const int length = k == 1 && reads[k] == 0 ? kRowsPerRead / 2 : kRowsPerRead;
            moved.wait(lock, [&] { return stop || heldBack || committed >= seen + length; });
            lock.unlock();
            const long long again = r.scalar("SELECT count(*) FROM t");
            r.run("COMMIT");
            lock.lock();
            torn += again != seen;
            ++reads[k];
            at[k] = committed;
            moved.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (size_t k = 0; k < size_t(readers); ++k)
        threads.emplace_back(readAllAlong, k);

    long long largest = 0;
    for (int i = 0; i < kRows; ++i) {
        {
            // No further than a few rows past where each reader stands: its
            // read transactions last while those are committed, and the next
            // begins before more are.
            std::unique_lock lock(m);
            const auto free = [&] {
                return std::all_of(at.begin(), at.end(), [&](int a) { return committed < a + 2 * kRowsPerRead; });
            };
            heldBack = !free();
            moved.notify_all();
            moved.wait(lock, free);
            heldBack = false;
        }
        writer.run("INSERT INTO t (b) VALUES (randomblob(8000))");
        {
            std::lock_guard lock(m);
            ++committed;
        }
        moved.notify_all();
        largest = std::max<long long>(largest, QFileInfo(file + QStringLiteral("-wal")).size());
    }
    {
        std::lock_guard lock(m);
        stop = true;
    }
    moved.notify_all();
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(torn, 0);
    for (int n : reads)
        EXPECT_GE(n, kRows / (4 * kRowsPerRead)); // it read all along
    EXPECT_EQ(writer.scalar("SELECT count(*) FROM t"), kRows);
    EXPECT_GT(db::logReaderWaits(), waitsBefore);
    // Twice the interval; for each reader, a read transaction of as many
    // rows as the writer goes past a snapshot, under way when the log passed
    // that; one more should a reader have paused between two (its next one
    // then waits for nothing); and the two commits that copy the log and
    // start it again. Without the readers' wait, everything written.
    const long long frame = 2048 + 24;
    const long long rowsPast = (readers + 1) * 2 * kRowsPerRead + 2;
    const long long bound = 32 + (2LL * copier.intervalFrames() + rowsPast * kFramesPerRow) * frame;
    EXPECT_LT(largest, bound) << largest << " bytes of log, " << kRows * 8000LL << " bytes written";
}

INSTANTIATE_TEST_SUITE_P(OneOrTwo, DbLogReaders, testing::Values(1, 2));
