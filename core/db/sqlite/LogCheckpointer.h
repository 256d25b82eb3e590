#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace lv::db {

// Copies a connection's write-ahead log into the database file on a thread
// of its own, so that the commit that fills the log does not stop for the
// copy (a tenth of a second with 40 MB of log: a document saved at the till
// or posted in a window, or a batch posting every few thousand documents).
//
// Installed on a connection that writes, in place of SQLite's own checkpoint
// after a commit. Once the log holds `intervalBytes`, the thread copies what
// the log holds (a passive checkpoint: it waits for no reader or writer, and
// another program's connections keep working); the log then starts again
// from its beginning at a commit that begins after the copy. A writer that
// commits without pause (a batch job) never lets that happen: once the log
// holds twice the interval, the committing connection copies the rest
// itself, after the thread's copy under way, as SQLite's own checkpoint
// would, half as often.
//
// Readers can keep the log from starting again: a copy goes no further than
// the oldest snapshot still read, and the log starts again only at a commit
// that finds no snapshot inside it. Readers that read all along (a report, a
// list refreshed without pause) leave one snapshot or another always inside
// it, and no copy could wait for them without holding every commit back
// meanwhile. So the readers yield instead: the programs' connections (every
// one opens through the file layer of WalWriteBuffer.h), as they begin a read
// transaction after reading without a pause, wait while the log is past
// twice the interval and not all copied. The next commit then copies the log
// whole (or the thread does, once the writer has stopped) and the one after
// it starts the log again, cut back to twice the interval
// (journal_size_limit). No commit waits for a reader.
//
// What bounds the log: twice the interval, plus what is committed until each
// read transaction under way when the log passes that has ended, plus the two
// commits that copy and start it again. What does not: one read transaction
// that lasts (the log grows by what is committed while it runs), a reader
// outside the programs that never pauses, and a reader whose wait ran out
// (250 ms) because another such transaction was still under way (it waits
// again once the log has grown by a sixteenth of its limit).
class LogCheckpointer {
public:
    // The programs' interval: the log is copied once it holds about 40 MB of
    // pages, instead of SQLite's 1,000 pages. A document posted on its own
    // writes every page it touched twice, to the log at its commit and to the
    // file at the next checkpoint; the pages of the registers' indexes by
    // goods are touched again by the documents that follow, and a longer
    // interval writes each of them to the file once for many documents (a
    // 12-line document: 161 KB at 20 MB, 149 KB at 40 MB with 2 KB pages).
    static constexpr long long kIntervalBytes = 40LL * 1024 * 1024;

    // Also tells the programs' readers, through the file layer, where the log
    // should have started again: twice the interval.
    LogCheckpointer(sqlite3* writer, std::string path, int pageSize, long long intervalBytes);
    // Waits for a copy under way, then closes the thread's connection: the
    // writer's own close, the last one, then copies the rest and removes the
    // log as before.
    ~LogCheckpointer();
    LogCheckpointer(const LogCheckpointer&) = delete;
    LogCheckpointer& operator=(const LogCheckpointer&) = delete;

    // Frames (pages) of log at which the thread starts a copy.
    int intervalFrames() const { return m_softFrames; }
    // Copies the thread has run (for tests).
    int copiesRun() const;
    // Returns once the thread copies nothing and has nothing asked of it:
    // SQLite's own full checkpoint gives up at once while it copies.
    void waitIdle();

private:
    // The longest the thread copies on behind a reader's snapshot once the
    // writers have stopped (the log has not grown for kStillMs): as long as a
    // reader waits for the log to start again.
    static constexpr int kChaseMs = 250;
    static constexpr int kStillMs = 5;

    static int onCommit(void* self, sqlite3* db, const char* name, int frames);
    void request(bool chase = false);
    void waitForSingleCopy();
    void chase(sqlite3* h);
    void run();

    sqlite3* m_writer;
    std::string m_path;
    std::string m_file; // as SQLite names it
    int m_softFrames;
    int m_hardFrames;
    // Touched only on the writer's thread, inside its commits.
    int m_nextRequest;
    int m_lastFrames = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_chase = false;   // the request is to copy on behind a reader's snapshot
    bool m_chasing = false; // the thread is at that
    bool m_stop = false;
    bool m_copying = false;
    int m_copies = 0;
    std::condition_variable m_idle;
    std::thread m_thread; // started by the first request
};

} // namespace lv::db
