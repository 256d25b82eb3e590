#include "core/db/sqlite/LogCheckpointer.h"

#include "core/db/sqlite/WalWriteBuffer.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace lv::db {

LogCheckpointer::LogCheckpointer(sqlite3* writer, std::string path, int pageSize, long long intervalBytes)
    : m_writer(writer), m_path(std::move(path)),
      m_softFrames(int(std::max<long long>(1, intervalBytes / std::max(pageSize, 512)))),
      m_hardFrames(2 * m_softFrames), m_nextRequest(m_softFrames) {
    const char* file = sqlite3_db_filename(m_writer, "main");
    m_file = file ? file : "";
    setLogRestartBytes(m_file.c_str(), static_cast<long long>(m_hardFrames) * std::max(pageSize, 512));
    sqlite3_wal_hook(m_writer, &LogCheckpointer::onCommit, this);
}

LogCheckpointer::~LogCheckpointer() {
    sqlite3_wal_hook(m_writer, nullptr, nullptr);
    dropLogRestartBytes(m_file.c_str());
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
    if (frames < self->m_lastFrames)
        self->m_nextRequest = self->m_softFrames; // the log started again from its beginning
    self->m_lastFrames = frames;
    if (frames >= self->m_hardFrames) {
        // The thread's copy under way holds the checkpoint: it is let finish,
        // and the rest is copied here (busy only while another program
        // copies; the next commit tries again). Should a reader's snapshot
        // keep part of the log from the file, the thread copies on once this
        // writer stops, until the readers let it (they wait for that,
        // WalWriteBuffer.h); no commit waits for more than one copy.
        self->waitForSingleCopy();
        int log = -1, copied = -1;
        if (sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK && copied < log)
            self->request(true);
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

void LogCheckpointer::waitForSingleCopy() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_chasing || ((!m_requested || m_chase) && !m_copying); });
}

void LogCheckpointer::request(bool chase) {
    {
        std::lock_guard lock(m_mutex);
        m_requested = true;
        m_chase = m_chase || chase;
        if (!m_thread.joinable())
            m_thread = std::thread(&LogCheckpointer::run, this);
    }
    m_wake.notify_one();
}

// Copies the log once no writer commits (their own commits copy it while
// they write), until it is all copied (the next commit can then start it
// again) or has started again, for kChaseMs at most.
void LogCheckpointer::chase(sqlite3* h) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kChaseMs);
    long long seen = -1;
    Clock::time_point still = Clock::now(); // since when the log has not grown
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        long long frames = 0, copied = 0;
        if (!logProgress(h, &frames, &copied) || frames < m_hardFrames || copied >= frames)
            return;
        if (frames != seen) {
            seen = frames;
            still = now;
        }
        if (now - still >= std::chrono::milliseconds(kStillMs))
            sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

void LogCheckpointer::run() {
    neverWaitForTheLog();
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(m_path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(h);
        h = nullptr; // the writer's own checkpoint at twice the interval remains
    } else {
        // The connection finds the log only once it has read the database.
        sqlite3_exec(h, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    }
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stop; });
        if (m_stop)
            break;
        m_requested = false;
        const bool chasing = m_chasing = m_chase;
        m_chase = false;
        m_copying = true;
        lock.unlock();
        if (h && chasing)
            chase(h);
        else if (h)
            sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        m_copying = m_chasing = false;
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
