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
// Readers can keep the log from starting again: a passive copy goes no
// further than the oldest snapshot still read, and the log starts again only
// when no reader reads from it. Readers that read all along (reports, lists,
// other tills) leave one or another always inside it, and the log would grow
// without end. Once it holds kLimitIntervals intervals, the thread copies it
// whole while waiting for the readers: no new commit comes in meanwhile, the
// readers finish what they read and start anew from the file, and the log
// starts again. That wait is bounded (kCatchUpWaitMs): a long report is never
// waited for, and a commit never waits longer than that for the copy.
class LogCheckpointer {
public:
    static constexpr int kLimitIntervals = 4;
    static constexpr int kCatchUpWaitMs = 100;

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
    static int onCommit(void* self, sqlite3* db, const char* name, int frames);
    void request(bool catchUp = false);
    void run();

    sqlite3* m_writer;
    std::string m_path;
    int m_softFrames;
    int m_hardFrames;
    int m_limitFrames;
    // Touched only on the writer's thread, inside its commits.
    int m_nextRequest;
    int m_nextCatchUp;
    int m_lastFrames = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_catchUp = false; // the request is to copy the log whole, waiting for readers
    bool m_stop = false;
    bool m_copying = false;
    int m_copies = 0;
    std::condition_variable m_idle;
    std::thread m_thread; // started by the first request
};

} // namespace lv::db
