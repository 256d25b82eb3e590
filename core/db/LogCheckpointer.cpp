#include "core/db/LogCheckpointer.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace lv::db {

LogCheckpointer::LogCheckpointer(sqlite3* writer, std::string path, int pageSize, long long intervalBytes)
    : m_writer(writer), m_path(std::move(path)),
      m_softFrames(int(std::max<long long>(1, intervalBytes / std::max(pageSize, 512)))),
      m_hardFrames(2 * m_softFrames), m_limitFrames(kLimitIntervals * m_softFrames), m_nextRequest(m_softFrames),
      m_nextCatchUp(m_limitFrames) {
    sqlite3_wal_hook(m_writer, &LogCheckpointer::onCommit, this);
}

LogCheckpointer::~LogCheckpointer() {
    sqlite3_wal_hook(m_writer, nullptr, nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

int LogCheckpointer::copiesRun() const {
    std::lock_guard lock(m_mutex);
    return m_copies;
}

// Called by SQLite on the writer's thread after each commit, with the frames
// the log now holds.
int LogCheckpointer::onCommit(void* arg, sqlite3* db, const char* name, int frames) {
    auto* self = static_cast<LogCheckpointer*>(arg);
    if (frames < self->m_lastFrames) {
        // the log started again from its beginning
        self->m_nextRequest = self->m_softFrames;
        self->m_nextCatchUp = self->m_limitFrames;
    }
    self->m_lastFrames = frames;
    if (frames >= self->m_nextCatchUp) {
        // Readers have kept the copies from reaching the log's end: the
        // thread copies it whole, waiting for them a bounded time, and this
        // writer waits for that (it would be held at its next commit anyway).
        // Should a long report outlast the wait, it tries again an interval
        // later.
        self->request(true);
        self->waitIdle();
        self->m_nextCatchUp = frames + self->m_softFrames;
        return SQLITE_OK;
    }
    if (frames >= self->m_hardFrames) {
        // The thread's copy under way holds the checkpoint: it is let finish,
        // and the rest is copied here (busy only while another program
        // copies; the next commit tries again).
        self->waitIdle();
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    if (frames >= self->m_nextRequest) {
        // One copy by the thread a turn of the log: a page changed by many
        // commits reaches the file once a turn, as with SQLite's own
        // checkpoint at the interval.
        self->request();
        self->m_nextRequest = std::numeric_limits<int>::max();
    }
    return SQLITE_OK;
}

void LogCheckpointer::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_requested && !m_copying; });
}

void LogCheckpointer::request(bool catchUp) {
    {
        std::lock_guard lock(m_mutex);
        m_requested = true;
        m_catchUp = m_catchUp || catchUp;
        if (!m_thread.joinable())
            m_thread = std::thread(&LogCheckpointer::run, this);
    }
    m_wake.notify_one();
}

void LogCheckpointer::run() {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(m_path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(h);
        h = nullptr; // the writer's own checkpoint at twice the interval remains
    } else {
        // The connection finds the log only once it has read the database.
        sqlite3_exec(h, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(h, kCatchUpWaitMs);
    }
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stop; });
        if (m_stop)
            break;
        m_requested = false;
        const bool catchUp = m_catchUp;
        m_catchUp = false;
        m_copying = true;
        lock.unlock();
        if (h)
            sqlite3_wal_checkpoint_v2(h, nullptr, catchUp ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE,
                                      nullptr, nullptr);
        lock.lock();
        m_copying = false;
        ++m_copies;
        if (!m_requested)
            m_idle.notify_all();
    }
    m_requested = false; // nothing will be copied now: no one waits for it
    m_idle.notify_all();
    lock.unlock();
    sqlite3_close_v2(h);
}

} // namespace lv::db
