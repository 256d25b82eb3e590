#include "core/db/sqlite/WalWriteBuffer.h"

#include "core/db/DbError.h"
#include "core/db/sqlite/LogCheckpointer.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lv::db {

namespace {

// The log's layout (SQLite's documented file format): a 32-byte header
// whose bytes 8..11 hold the page size, then frames of a 24-byte header and
// a page; bytes 4..7 of a frame's header are non-zero on a commit's last
// frame.
constexpr sqlite3_int64 kLogHeader = 32;
constexpr sqlite3_int64 kFrameHeader = 24;
// Appends gather up to this much before they are written anyway; the default
// layer writes less than 128 KB in one call.
constexpr size_t kBufferCap = 96 * 1024;

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs{};

unsigned bigEndian32(const unsigned char* p) {
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]);
}

struct Gathered {
    std::vector<unsigned char> bytes;
    sqlite3_int64 start = 0;      // the file offset of bytes[0]
    int pageSize = 0;             // 0 while unknown
    sqlite3_int64 commitEnd = -1; // where the commit's last frame ends, once its header is seen
    // The end of what this connection wrote in the log's present turn: a
    // write below it writes a frame again.
    sqlite3_int64 appendedTo = 0;
    unsigned char salt[8] = {}; // of the turn this connection last wrote in
};

// A file of ours (the log, the database file): ours first with what we keep
// of it, the default layer's file after it in the same block.
template <typename State> struct Wrapped {
    sqlite3_file base;
    State* state;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

using LogFile = Wrapped<Gathered>;

LogFile* asLog(sqlite3_file* f) {
    return reinterpret_cast<LogFile*>(f);
}

int flush(LogFile* f) {
    Gathered& g = *f->state;
    if (g.bytes.empty())
        return SQLITE_OK;
    const int rc = f->real()->pMethods->xWrite(f->real(), g.bytes.data(), int(g.bytes.size()), g.start);
    // A commit whose last page is still to come stays noted.
    if (g.commitEnd <= g.start + sqlite3_int64(g.bytes.size()))
        g.commitEnd = -1;
    g.bytes.clear();
    return rc;
}

// The page size of a log this connection did not start: from its header;
// -1 when it cannot be read.
int readPageSize(LogFile* f) {
    unsigned char header[kLogHeader];
    if (f->real()->pMethods->xRead(f->real(), header, int(kLogHeader), 0) != SQLITE_OK)
        return -1;
    const int size = int(bigEndian32(header + 8));
    return size > 0 ? size : -1;
}

// Looks at the frame headers the appended bytes [from, to) completed: a
// commit's last frame sets where the gathered bytes must be written.
void noteCommits(Gathered& g, sqlite3_int64 from, sqlite3_int64 to) {
    if (g.pageSize <= 0)
        return;
    const sqlite3_int64 frame = kFrameHeader + g.pageSize;
    // The first frame whose header ends after `from`.
    sqlite3_int64 k = from - kLogHeader - kFrameHeader;
    k = k < 0 ? 0 : k / frame + 1;
    for (sqlite3_int64 at = kLogHeader + k * frame; at + kFrameHeader <= to; at += frame) {
        if (at >= g.start && bigEndian32(g.bytes.data() + (at - g.start) + 4) != 0)
            g.commitEnd = at + frame;
    }
}

int writeThrough(LogFile* f, const void* data, int amount, sqlite3_int64 offset) {
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real()->pMethods->xWrite(f->real(), data, amount, offset);
}

int logWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    LogFile* f = asLog(file);
    Gathered& g = *f->state;
    const sqlite3_int64 to = offset + amount;
    if (offset == 0) {
        // The log's header: a new turn of the log begins, written from here on.
        if (amount >= int(kLogHeader)) {
            const auto* header = static_cast<const unsigned char*>(data);
            const int size = int(bigEndian32(header + 8));
            g.pageSize = size > 0 ? size : -1;
            std::memcpy(g.salt, header + 16, sizeof g.salt);
        }
        g.appendedTo = to;
        return writeThrough(f, data, amount, offset);
    }
    if (g.pageSize == 0)
        g.pageSize = readPageSize(f);
    // A frame's header carries the salt of the log's turn: a new one means
    // another connection began the turn, and nothing of this one lies past
    // the frame yet. (A frame whose checksums are to be written again at the
    // commit carries no salt yet.)
    static constexpr unsigned char kNoSalt[8] = {};
    if (g.pageSize > 0 && amount >= int(kFrameHeader) && offset >= kLogHeader &&
        (offset - kLogHeader) % (kFrameHeader + g.pageSize) == 0) {
        const auto* salt = static_cast<const unsigned char*>(data) + 8;
        if (std::memcmp(salt, kNoSalt, sizeof kNoSalt) != 0 && std::memcmp(salt, g.salt, sizeof g.salt) != 0) {
            std::memcpy(g.salt, salt, sizeof g.salt);
            g.appendedTo = std::min(g.appendedTo, offset);
        }
    }
    // Only appends are gathered. A frame written again (a page a transaction
    // spilled and changed again, the checksums that follow it) goes straight
    // to the file, as does a write whose layout is unknown or too large to
    // gather.
    if (offset < g.appendedTo || offset < kLogHeader || g.pageSize <= 0 || size_t(amount) > kBufferCap) {
        g.appendedTo = std::max(g.appendedTo, to);
        return writeThrough(f, data, amount, offset);
    }
    const sqlite3_int64 end = g.start + sqlite3_int64(g.bytes.size());
    if (!g.bytes.empty() && (offset != end || g.bytes.size() + size_t(amount) > kBufferCap)) {
        const int rc = flush(f);
        if (rc != SQLITE_OK)
            return rc;
    }
    if (g.bytes.empty())
        g.start = offset;
    const auto* p = static_cast<const unsigned char*>(data);
    g.bytes.insert(g.bytes.end(), p, p + amount);
    g.appendedTo = to;
    noteCommits(g, offset, to);
    // The commit is written before SQLite makes it visible to the others.
    if (g.commitEnd >= 0 && to >= g.commitEnd)
        return flush(f);
    return SQLITE_OK;
}

int logRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    LogFile* f = asLog(file);
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real()->pMethods->xRead(f->real(), data, amount, offset);
}

int logClose(sqlite3_file* file) {
    LogFile* f = asLog(file);
    const int flushed = flush(f);
    const int rc = f->real()->pMethods ? f->real()->pMethods->xClose(f->real()) : SQLITE_OK;
    delete f->state;
    f->state = nullptr;
    return flushed != SQLITE_OK ? flushed : rc;
}

int logTruncate(sqlite3_file* file, sqlite3_int64 size) {
    LogFile* f = asLog(file);
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real()->pMethods->xTruncate(f->real(), size);
}

std::atomic<long long> g_syncs{0};

int logSync(sqlite3_file* file, int flags) {
    ++g_syncs;
    LogFile* f = asLog(file);
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real()->pMethods->xSync(f->real(), flags);
}

int logFileSize(sqlite3_file* file, sqlite3_int64* size) {
    LogFile* f = asLog(file);
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real()->pMethods->xFileSize(f->real(), size);
}

int logLock(sqlite3_file* file, int level) {
    return asLog(file)->real()->pMethods->xLock(asLog(file)->real(), level);
}

int logUnlock(sqlite3_file* file, int level) {
    return asLog(file)->real()->pMethods->xUnlock(asLog(file)->real(), level);
}

int logCheckReservedLock(sqlite3_file* file, int* out) {
    return asLog(file)->real()->pMethods->xCheckReservedLock(asLog(file)->real(), out);
}

int logFileControl(sqlite3_file* file, int op, void* arg) {
    LogFile* f = asLog(file);
    const int rc = flush(f);
    return rc != SQLITE_OK ? rc : f->real()->pMethods->xFileControl(f->real(), op, arg);
}

int logSectorSize(sqlite3_file* file) {
    return asLog(file)->real()->pMethods->xSectorSize(asLog(file)->real());
}

int logDeviceCharacteristics(sqlite3_file* file) {
    return asLog(file)->real()->pMethods->xDeviceCharacteristics(asLog(file)->real());
}

// The log is never mapped nor shared-memory mapped through its own handle;
// only the first version's methods are offered.
const sqlite3_io_methods kLogMethods = {
    1,
    logClose,
    logRead,
    logWrite,
    logTruncate,
    logSync,
    logFileSize,
    logLock,
    logUnlock,
    logCheckReservedLock,
    logFileControl,
    logSectorSize,
    logDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// ---------------------------------------------------------------------------
// Readers that never pause
//
// The log starts again from its beginning only at a commit that finds all of
// it copied into the file and no reader inside it. A reader takes a snapshot
// inside the log when the log is not all copied as it begins (one of the read
// marks 1 to 4 of the shared wal-index), and one that reads from the file
// alone (mark 0) when it is. A connection that begins one read transaction as
// soon as the last one ended holds a mark all along and keeps the log from
// ever starting again. Such a reader waits, as it begins, while the log is
// past the size at which it should have started again and not all copied:
// meanwhile a commit copies it whole and the next one starts it again, and the
// reader takes its snapshot from the file or from the new log.
//
// What a connection's handle sees of the log and of its own reads comes from
// the shared wal-index (SQLite's documented layout for this file layer, mapped
// by every program on the computer) and from its own locks of it: nothing is
// asked of another program.

using Clock = std::chrono::steady_clock;

// The wal-index header's first copy: written at all, the page size (1 for 64
// KB), the log's last frame, the salt of its present turn; then the frames
// copied into the file. Lock slots: the writer's, then five read marks from
// the fourth on.
constexpr int kIndexInit = 12;
constexpr int kIndexPageSize = 14;
constexpr int kIndexFrames = 16;
constexpr int kIndexSalt = 32;
constexpr int kIndexCopied = 96;
constexpr int kWriterLock = 0;
constexpr int kFirstReadLock = 3;
constexpr int kReadLocks = 5;

// A reader that has paused this long between two read transactions gave the
// log its chance to start again: it begins a new run of reading.
constexpr auto kPause = std::chrono::milliseconds(50);
// The longest a reader waits at a time; a wait that ran out (another
// program's snapshot, or a long report, still inside the log) is not repeated
// before the log has grown by a sixteenth of its limit again.
constexpr auto kWaitLimit = std::chrono::milliseconds(250);
constexpr auto kPoll = std::chrono::milliseconds(1);
// SQLite tries a read's begin again up to a hundred times in all.
constexpr int kMaxBusyReturns = 8;

// Where each database's log should have started again, as the copiers of
// this program say, by SQLite's name of the file and with how many said so;
// every other database's: twice the programs' interval.
struct RestartSizes {
    std::mutex mutex;
    std::map<std::string, std::pair<long long, int>> byFile;
    std::atomic<unsigned> changes{0};
};

RestartSizes& restartSizes() {
    static RestartSizes sizes;
    return sizes;
}

std::atomic<long long> g_readerWaits{0};
thread_local bool t_neverWait = false;

struct LogState {
    bool valid = false;
    std::uint32_t frames = 0, copied = 0, salt = 0;
    int pageSize = 0;
};

// The wal-index is in the computer's own byte order; other programs change it
// under our feet, and a value read a moment late only delays a wait's end.
template <typename T> T shared(const volatile unsigned char* shm, int offset) {
    return std::atomic_ref<T>(*const_cast<T*>(reinterpret_cast<const volatile T*>(shm + offset)))
        .load(std::memory_order_acquire);
}

std::uint32_t shared32(const volatile unsigned char* shm, int offset) {
    return shared<std::uint32_t>(shm, offset);
}

LogState logState(const volatile unsigned char* shm) {
    LogState s;
    if (!shm || shm[kIndexInit] == 0) // the header is not written yet
        return s;
    const unsigned size = shared<std::uint16_t>(shm, kIndexPageSize);
    s.pageSize = size == 1 ? 65536 : int(size);
    s.frames = shared32(shm, kIndexFrames);
    s.copied = shared32(shm, kIndexCopied);
    s.salt = shared32(shm, kIndexSalt);
    s.valid = s.pageSize >= 512;
    return s;
}

// A connection's reads, as its handle on the database file sees them.
struct Reads {
    std::string file; // as SQLite names it
    unsigned sizesSeen = ~0u;
    long long restartBytes = 0;
    const volatile unsigned char* shm = nullptr; // the wal-index's first region, once mapped
    bool holdsWriter = false;
    bool reading = false;
    bool wrote = false; // the read transaction under way, or the last one, wrote or tried to
    bool everRead = false;
    Clock::time_point lastEnd{};
    // The read transaction about to begin has waited, until waitUntil at
    // most, and made SQLite try again busyReturns times.
    bool waiting = false;
    Clock::time_point waitUntil{};
    int busyReturns = 0;
    // The log's end and turn when the present run of reading began.
    std::uint32_t runFrom = 0, runSalt = 0;
    // Where the log stood when a wait ran out.
    bool rested = false;
    std::uint32_t restFrom = 0, restSalt = 0;
};

void refreshRestartBytes(Reads& r) {
    RestartSizes& sizes = restartSizes();
    if (r.sizesSeen == sizes.changes.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(sizes.mutex);
    r.sizesSeen = sizes.changes.load(std::memory_order_relaxed);
    const auto it = sizes.byFile.find(r.file);
    r.restartBytes = it != sizes.byFile.end() ? it->second.first : 2 * LogCheckpointer::kIntervalBytes;
}

std::uint32_t restartFrames(const Reads& r, const LogState& s) {
    return std::uint32_t(std::max<long long>(1, r.restartBytes / s.pageSize));
}

// The log is past where it should have started again, and a commit can start
// it again once no snapshot is inside it.
bool logWantsRestart(const Reads& r, const LogState& s) {
    return s.valid && s.frames >= restartFrames(r, s) && s.copied < s.frames;
}

// What the log grew by while the connection read without a pause.
std::uint32_t grownDuringRun(const Reads& r, const LogState& s) {
    return s.salt == r.runSalt && s.frames >= r.runFrom ? s.frames - r.runFrom : s.frames;
}

bool mustWait(const Reads& r, Clock::time_point now) {
    // A connection whose last transaction wrote is a writer (a till, a batch
    // posting): it never waits, and its commits are what copy and start the
    // log again. Nor does one that holds the writer's lock.
    if (!r.everRead || r.holdsWriter || r.wrote || now - r.lastEnd > kPause)
        return false;
    const LogState s = logState(r.shm);
    if (!logWantsRestart(r, s))
        return false;
    // This begin has waited already: a commit came in between without
    // starting the log again. It waits on, within the same time.
    if (r.waiting)
        return now < r.waitUntil && r.busyReturns < kMaxBusyReturns;
    // A short run of reads (a window's refresh) holds the log for what a few
    // commits write: only a reader that has held it for a good part of its
    // limit waits.
    const std::uint32_t steady = restartFrames(r, s) / 16;
    if (grownDuringRun(r, s) < steady)
        return false;
    return !(r.rested && s.salt == r.restSalt && s.frames < r.restFrom + steady);
}

// Waits until the log is all copied or has started again, or the begin's
// time ran out. All copied, the reader takes its snapshot from the file
// alone, which keeps no commit from starting the log again; should a commit
// come in between, it waits on.
void waitForRestart(Reads& r, Clock::time_point now) {
    if (!r.waiting) {
        r.waiting = true;
        r.waitUntil = now + kWaitLimit;
        ++g_readerWaits;
    }
    const std::uint32_t salt = logState(r.shm).salt;
    for (;;) {
        std::this_thread::sleep_for(kPoll);
        const LogState s = logState(r.shm);
        now = Clock::now();
        if (s.salt != salt || !logWantsRestart(r, s)) {
            r.rested = false;
            break;
        }
        if (now >= r.waitUntil) {
            r.rested = true;
            r.restFrom = s.frames;
            r.restSalt = s.salt;
            break;
        }
    }
    ++r.busyReturns;
    r.lastEnd = now; // waiting to read is no pause
}

void readBegan(Reads& r) {
    const Clock::time_point now = Clock::now();
    if (!r.everRead || now - r.lastEnd > kPause) {
        const LogState s = logState(r.shm);
        r.runFrom = s.frames;
        r.runSalt = s.salt;
    }
    r.everRead = true;
    r.reading = true;
    r.waiting = false;
    r.busyReturns = 0;
    r.wrote = r.holdsWriter; // a writer starting the log again takes its snapshot anew
}

void readEnded(Reads& r) {
    r.reading = false;
    r.lastEnd = Clock::now();
}

void noteLock(Reads& r, int offset, int n, int flags) {
    const bool readMark = n == 1 && offset >= kFirstReadLock && offset < kFirstReadLock + kReadLocks;
    if (readMark && flags == (SQLITE_SHM_LOCK | SQLITE_SHM_SHARED)) {
        readBegan(r);
    } else if (readMark && flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_SHARED)) {
        readEnded(r);
    } else if ((flags & SQLITE_SHM_EXCLUSIVE) && offset <= kWriterLock && kWriterLock < offset + n) {
        r.holdsWriter = (flags & SQLITE_SHM_LOCK) != 0;
    }
}

using DbFile = Wrapped<Reads>;

DbFile* asDb(sqlite3_file* f) {
    return reinterpret_cast<DbFile*>(f);
}

sqlite3_file* realOf(sqlite3_file* f) {
    return asDb(f)->real();
}

int dbShmLock(sqlite3_file* file, int offset, int n, int flags) {
    DbFile* f = asDb(file);
    Reads& r = *f->state;
    // A snapshot inside the log (read marks 1 to 4) is about to be taken.
    if (flags == (SQLITE_SHM_LOCK | SQLITE_SHM_SHARED) && n == 1 && offset > kFirstReadLock &&
        offset < kFirstReadLock + kReadLocks) {
        const Clock::time_point now = Clock::now();
        refreshRestartBytes(r);
        if (!t_neverWait && mustWait(r, now)) {
            waitForRestart(r, now);
            // Busy: SQLite reads the log's state again and takes its snapshot
            // anew, from the file alone once the log is all copied.
            return SQLITE_BUSY;
        }
    }
    // A writer that finds the writer's lock taken lets go of its snapshot
    // and begins again: still a writer, although it wrote nothing.
    if (flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) && offset == kWriterLock && r.reading)
        r.wrote = true;
    const int rc = f->real()->pMethods->xShmLock(f->real(), offset, n, flags);
    if (rc == SQLITE_OK)
        noteLock(r, offset, n, flags);
    return rc;
}

int dbShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    DbFile* f = asDb(file);
    const int rc = f->real()->pMethods->xShmMap(f->real(), region, size, extend, out);
    if (rc == SQLITE_OK && region == 0)
        f->state->shm = static_cast<const volatile unsigned char*>(*out);
    return rc;
}

int dbShmUnmap(sqlite3_file* file, int deleteFlag) {
    DbFile* f = asDb(file);
    f->state->shm = nullptr;
    return f->real()->pMethods->xShmUnmap(f->real(), deleteFlag);
}

int dbClose(sqlite3_file* file) {
    DbFile* f = asDb(file);
    const int rc = f->real()->pMethods->xClose(f->real());
    delete f->state;
    f->state = nullptr;
    return rc;
}

// Everything else is the default layer's, as it stands.
const sqlite3_io_methods kDbMethods = {
    3,
    dbClose,
    [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), p, n, o); },
    [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        return realOf(f)->pMethods->xWrite(realOf(f), p, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); },
    [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); },
    [](sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); },
    [](sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); },
    [](sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); },
    dbShmMap,
    dbShmLock,
    [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); },
    dbShmUnmap,
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** pp) { return realOf(f)->pMethods->xFetch(realOf(f), o, n, pp); },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return realOf(f)->pMethods->xUnfetch(realOf(f), o, p); },
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    const bool log = flags & SQLITE_OPEN_WAL;
    if (!log && !(flags & SQLITE_OPEN_MAIN_DB))
        return g_real->xOpen(g_real, name, file, flags, outFlags); // the default layer's file, as it is
    static_assert(sizeof(LogFile) == sizeof(DbFile));
    sqlite3_file* real = asLog(file)->real();
    file->pMethods = nullptr;
    real->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite closes what it opened if the methods are set: close the real file.
        if (real->pMethods)
            real->pMethods->xClose(real);
        return rc;
    }
    if (!log && real->pMethods->iVersion < kDbMethods.iVersion) {
        // A layer without shared memory or mapping: its file as it is.
        real->pMethods->xClose(real);
        return g_real->xOpen(g_real, name, file, flags, outFlags);
    }
    if (log)
        asLog(file)->state = new (std::nothrow) Gathered;
    else
        asDb(file)->state = new (std::nothrow) Reads{name ? name : ""};
    if (log ? !asLog(file)->state : !asDb(file)->state) {
        real->pMethods->xClose(real);
        return SQLITE_NOMEM;
    }
    file->pMethods = log ? &kLogMethods : &kDbMethods;
    return SQLITE_OK;
}

// The rest of the layer is the default one's.
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return g_real->xDelete(g_real, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_real->xFullPathname(g_real, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) {
    return g_real->xDlOpen(g_real, name);
}
void vfsDlError(sqlite3_vfs*, int n, char* out) {
    g_real->xDlError(g_real, n, out);
}
void (*vfsDlSym(sqlite3_vfs*, void* lib, const char* sym))(void) {
    return g_real->xDlSym(g_real, lib, sym);
}
void vfsDlClose(sqlite3_vfs*, void* lib) {
    g_real->xDlClose(g_real, lib);
}
int vfsRandomness(sqlite3_vfs*, int n, char* out) {
    return g_real->xRandomness(g_real, n, out);
}
int vfsSleep(sqlite3_vfs*, int us) {
    return g_real->xSleep(g_real, us);
}
int vfsCurrentTime(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int vfsGetLastError(sqlite3_vfs*, int n, char* out) {
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

void installWalWriteBuffer() {
    static std::once_flag once;
    static int rc = SQLITE_OK;
    std::call_once(once, [] {
        g_real = sqlite3_vfs_find(nullptr);
        if (!g_real || g_real->iVersion < 2) {
            rc = SQLITE_ERROR;
            return;
        }
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = int(sizeof(LogFile)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = "lv-wal-gather";
        g_vfs.xOpen = vfsOpen;
        g_vfs.xDelete = vfsDelete;
        g_vfs.xAccess = vfsAccess;
        g_vfs.xFullPathname = vfsFullPathname;
        g_vfs.xDlOpen = vfsDlOpen;
        g_vfs.xDlError = vfsDlError;
        g_vfs.xDlSym = vfsDlSym;
        g_vfs.xDlClose = vfsDlClose;
        g_vfs.xRandomness = vfsRandomness;
        g_vfs.xSleep = vfsSleep;
        g_vfs.xCurrentTime = vfsCurrentTime;
        g_vfs.xGetLastError = vfsGetLastError;
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        rc = sqlite3_vfs_register(&g_vfs, 1);
    });
    if (rc != SQLITE_OK)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Не удалось подключить запись журнала базы данных: %1")
                                                    .arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

long long logSyncCount() {
    return g_syncs.load();
}

void setLogRestartBytes(const char* file, long long bytes) {
    RestartSizes& sizes = restartSizes();
    std::lock_guard lock(sizes.mutex);
    auto& [size, copiers] = sizes.byFile[file];
    size = bytes;
    ++copiers;
    ++sizes.changes;
}

void dropLogRestartBytes(const char* file) {
    RestartSizes& sizes = restartSizes();
    std::lock_guard lock(sizes.mutex);
    const auto it = sizes.byFile.find(file);
    if (it != sizes.byFile.end() && --it->second.second <= 0)
        sizes.byFile.erase(it);
    ++sizes.changes;
}

bool logProgress(sqlite3* db, long long* frames, long long* copied) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        file->pMethods != &kDbMethods)
        return false;
    const LogState s = logState(asDb(file)->state->shm);
    *frames = s.frames;
    *copied = s.copied;
    return s.valid;
}

void neverWaitForTheLog() {
    t_neverWait = true;
}

long long logReaderWaits() {
    return g_readerWaits.load();
}

} // namespace lv::db
