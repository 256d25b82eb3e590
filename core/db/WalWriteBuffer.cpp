#include "core/db/WalWriteBuffer.h"

#include "core/db/DbError.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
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

// A log file: ours first, the default layer's file after it in the same block.
struct LogFile {
    sqlite3_file base;
    Gathered* gathered;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

LogFile* asLog(sqlite3_file* f) {
    return reinterpret_cast<LogFile*>(f);
}

int flush(LogFile* f) {
    Gathered& g = *f->gathered;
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
    Gathered& g = *f->gathered;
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
    delete f->gathered;
    f->gathered = nullptr;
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

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    if (!(flags & SQLITE_OPEN_WAL))
        return g_real->xOpen(g_real, name, file, flags, outFlags); // the default layer's file, as it is
    LogFile* f = asLog(file);
    f->base.pMethods = nullptr;
    f->real()->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite closes what it opened if the methods are set: close the real file.
        if (f->real()->pMethods)
            f->real()->pMethods->xClose(f->real());
        return rc;
    }
    f->gathered = new (std::nothrow) Gathered;
    if (!f->gathered) {
        f->real()->pMethods->xClose(f->real());
        return SQLITE_NOMEM;
    }
    f->base.pMethods = &kLogMethods;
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

} // namespace lv::db
