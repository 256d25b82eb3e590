// The file's side of a connection: the companion lock that keeps
// "Монопольно", opening and checking the file, the engine's settings, the
// log's copier, and the file's transaction statements.
#include "core/db/sqlite/SqliteConnection.h"

#include "core/db/Statement.h"
#include "core/db/sqlite/LogCheckpointer.h"
#include "core/db/sqlite/SqliteExtensions.h"
#include "core/db/sqlite/SqliteStatement.h"
#include "core/db/sqlite/WalWriteBuffer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlError>

#include <chrono>
#include <map>
#include <thread>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lv::db {

namespace {

// Exclusive mode is a program-level promise: while one program has the
// database exclusively no other program may have it open at all, idle or not.
// SQLite's own locks are only held during transactions (WAL readers hold
// nothing between them) and would also shut out this program's own worker
// connections, so each program holds an advisory lock on a companion file
// for as long as it has the database open: shared for a normal open,
// exclusive for "Монопольно". All connections of one program share it.
struct FileLock {
    int fd = -1;
    bool exclusive = false;
    bool created = false; // the companion was made here, not found
    int users = 0;
    int claims = 0; // users that are FileClaims, not connections
};

QMutex g_lockMutex;
std::map<QString, FileLock> g_locks;

QString lockPathFor(const QString& dbPath) {
    return dbPath + QStringLiteral(".lock");
}

// Opens the companion file, making it when there is none (and saying so).
int openCompanion(const QByteArray& path, bool* created) {
    *created = false;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        *created = true;
        return fd;
    }
    fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

// True while `fd` is the file at `path`: a companion removed by the program
// that made it (see releaseFileLock) may have been opened here just before it
// went, and a lock on that file guards nothing.
bool stillThere(int fd, const QByteArray& path) {
    struct stat held {};
    struct stat now {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &now) == 0 && held.st_dev == now.st_dev &&
           held.st_ino == now.st_ino;
}

bool acquireFileLock(const QString& dbPath, bool exclusive) {
    QMutexLocker guard(&g_lockMutex);
    FileLock& lock = g_locks[dbPath];
    if (lock.users > 0) {
        if (exclusive && !lock.exclusive) {
            // This program already has it open shared; it may become exclusive
            // only when no other program holds it.
            if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0)
                return false;
            lock.exclusive = true;
        }
        ++lock.users;
        return true;
    }
    const QByteArray lp = QFile::encodeName(lockPathFor(dbPath));
    for (int attempt = 0;; ++attempt) {
        bool created = false;
        const int fd = openCompanion(lp, &created);
        if (fd < 0) {
            // No companion file can exist (read-only folder): nobody can write
            // the database there either, so there is nothing to guard.
            lock.users = 1;
            lock.exclusive = exclusive;
            return true;
        }
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            ::close(fd);
            g_locks.erase(dbPath);
            return false;
        }
        if (stillThere(fd, lp)) {
            lock.fd = fd;
            lock.exclusive = exclusive;
            lock.created = created;
            lock.users = 1;
            return true;
        }
        ::close(fd);
        if (attempt == 16) {
            // Made and removed again and again: another program is busy with it.
            g_locks.erase(dbPath);
            return false;
        }
    }
}

// True when another program has the file exclusively (not merely open):
// then not even a shared claim can be had on its companion.
bool heldExclusively(const QString& dbPath) {
    const QByteArray lp = QFile::encodeName(lockPathFor(dbPath));
    const int fd = ::open(lp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool shared = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd); // its lock goes with it
    return !shared;
}

// `dropMadeHere`: the companion goes too when this program made it, so that
// a claim leaves the folder as it found it. Only while no other program has
// it: under the exclusive lock, which a program that opens it meanwhile
// cannot take (and one that opened it just before goes to a new one, see
// stillThere). A companion found there stays: a program may hold it.
void releaseFileLock(const QString& dbPath, bool dropMadeHere = false) {
    QMutexLocker guard(&g_lockMutex);
    auto it = g_locks.find(dbPath);
    if (it == g_locks.end())
        return;
    FileLock& lock = it->second;
    if (--lock.users > 0)
        return;
    if (lock.fd >= 0) {
        if (dropMadeHere && lock.created && (lock.exclusive || ::flock(lock.fd, LOCK_EX | LOCK_NB) == 0))
            ::unlink(QFile::encodeName(lockPathFor(dbPath)).constData());
        ::flock(lock.fd, LOCK_UN);
        ::close(lock.fd);
    }
    g_locks.erase(it);
}

// The first value of a statement on the file (NULL when it gives no row);
// throws DbError with SQLite's text.
QVariant firstValue(sqlite3* db, const QString& sql) {
    SqliteStatement s(db, sql, false);
    s.exec();
    return s.next() ? s.value(0) : QVariant();
}

void execPragma(sqlite3* db, const QString& sql) {
    firstValue(db, sql);
}

// A connection that finds another one writing tries again every millisecond,
// for up to ten seconds. SQLite's own wait backs off to a tenth of a second
// between tries, and a till that arrives while an import (or a batch
// posting) writes document after document would wait for nearly the whole
// of it: the gaps between two documents are that short.
int waitForTheWriter(void*, int tries) {
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        since = now;
    if (now - since >= std::chrono::seconds(10))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return 1;
}

QString notOursText(const QString& path) {
    return QStringLiteral("Файл не является базой данных программы:\r%1").arg(QDir::toNativeSeparators(path));
}

// A database of the programs has had its users and its application
// parameters from the first structure on; an empty file (which SQLite would
// take for an empty database) or another program's database has not. Its
// structure version (parameter 100), returned, must not be above the one this
// program is written for (Connection::structureIs).
double checkProgramDatabase(sqlite3* db, const QString& path) {
    if (firstValue(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                                      "lower(name) IN ('tuser', 'tparapl')"))
            .toInt() != 2)
        throw DbError(DbError::Kind::NotDatabase, notOursText(path));
    QVariant version;
    try {
        version = firstValue(db, QStringLiteral("SELECT snachInt FROM tParApl WHERE ParKod=100"));
    } catch (const DbError& e) {
        throw DbError(DbError::Kind::NotDatabase, notOursText(path) + QLatin1Char('\r') + e.text());
    }
    return version.toDouble();
}

} // namespace

SqliteConnection::SqliteConnection(Connection& front) : m_front(front) {}

SqliteConnection::~SqliteConnection() {
    close();
}

void SqliteConnection::open() {
    const QString& path = m_front.location().path;
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        throw DbError(DbError::Kind::Missing,
                      QStringLiteral("Файл базы данных не найден:\r%1").arg(QDir::toNativeSeparators(path)));
    if (!fi.isReadable())
        throw DbError(DbError::Kind::ReadOnly,
                      QStringLiteral("Нет доступа к файлу базы данных:\r%1").arg(QDir::toNativeSeparators(path)));
    if (m_front.mode() == OpenMode::ReadOnly) {
        try {
            openFile(true);
        } catch (...) {
            close();
            throw;
        }
        return;
    }
    if (!fi.isWritable() || !QFileInfo(fi.absolutePath()).isWritable())
        throw DbError(DbError::Kind::ReadOnly,
                      QStringLiteral("Файл базы данных или его папка доступны только для чтения:\r%1")
                          .arg(QDir::toNativeSeparators(path)));

    if (!acquireFileLock(path, m_front.mode() == OpenMode::Exclusive))
        throw DbError(DbError::Kind::Locked, m_front.mode() == OpenMode::Exclusive && !heldExclusively(path)
                                                 ? othersConnectedText(0)
                                                 : lockedText());
    m_holdsFileLock = true;

    try {
        openFile(false);
        // Nothing above writes to the file: a file that is refused here is
        // left as it was (switching the journal below would write to it).
        if (m_front.programDatabase())
            m_front.structureIs(checkProgramDatabase(m_handle, path));
        // A new database gets pages of 2 KB. Every line a document posts
        // lands on a page of its own in each of the registers' indexes by
        // goods, and each such page is written twice, to the log at the
        // commit and to the file at the checkpoint: pages half the size halve
        // what a document's commit writes, for a few percent more on the
        // readers that scan a register whole. The size is fixed once the
        // first page is written; an existing database keeps its own.
        if (QFileInfo(path).size() == 0)
            execPragma(m_handle, QStringLiteral("PRAGMA page_size=%1").arg(kPageSize));
        try {
            execPragma(m_handle, QStringLiteral("PRAGMA journal_mode=WAL"));
        } catch (const DbError& e) {
            if (e.text().contains(QLatin1String("readonly")))
                throw DbError(DbError::Kind::ReadOnly, e.text());
            throw DbError(DbError::Kind::Locked, lockedText() + QLatin1Char('\r') + e.text());
        }
        execPragma(m_handle, QStringLiteral("PRAGMA foreign_keys=OFF"));
        // Every commit a user was told about survives a power cut: the log
        // is synced at each commit (NORMAL would sync it only when it is
        // copied into the file, now tens of megabytes apart).
        execPragma(m_handle, QStringLiteral("PRAGMA synchronous=FULL"));
        // A log that grew while readers held it (see LogCheckpointer) is cut
        // back when it starts again.
        execPragma(m_handle, QStringLiteral("PRAGMA journal_size_limit=%1").arg(2 * LogCheckpointer::kIntervalBytes));
        // Postings nest in savepoints (a batch re-posting around them): their
        // journals, like sort space, stay in memory rather than in temporary
        // files written and thrown away. A posting walks the registers'
        // indexes all over: up to 64 MB of pages stay cached (taken as used).
        execPragma(m_handle, QStringLiteral("PRAGMA temp_store=MEMORY"));
        execPragma(m_handle, QStringLiteral("PRAGMA cache_size=-65536"));
        startCheckpointer();
    } catch (...) {
        close();
        throw;
    }
}

void SqliteConnection::openFile(bool readOnly) {
    const QString& path = m_front.location().path;
    installWalWriteBuffer();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_front.name());
    m_db.setDatabaseName(path);
    if (readOnly)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!m_db.open())
        throw DbError(DbError::Kind::NotDatabase, m_db.lastError().text());
    m_handle = sqliteHandle(m_db);
    installSqliteExtensions(m_db);
    sqlite3_busy_handler(m_handle, &waitForTheWriter, nullptr);
    try {
        execPragma(m_handle, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DbError& e) {
        throw DbError(DbError::Kind::NotDatabase, notOursText(path) + QLatin1Char('\r') + e.text());
    }
}

void SqliteConnection::startCheckpointer() {
    const int pageSize = firstValue(m_handle, QStringLiteral("PRAGMA page_size")).toInt();
    if (pageSize <= 0)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Не прочитан размер страницы базы данных"),
                      QStringLiteral("PRAGMA page_size"));
    m_checkpointer = std::make_unique<LogCheckpointer>(m_handle, m_front.location().path.toStdString(), pageSize,
                                                       LogCheckpointer::kIntervalBytes);
}

void SqliteConnection::closeDriver() {
    if (m_db.isValid()) {
        if (m_db.isOpen()) {
            if (m_front.transactionDepth() > 0)
                m_front.rollbackAll();
            m_control.clear();
            m_db.close();
        }
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_front.name());
    }
    m_handle = nullptr;
}

void SqliteConnection::close() {
    // The copying thread's connection closes first: the writer's close, the
    // last on the file in this program, copies the rest and removes the log.
    m_checkpointer.reset();
    closeDriver();
    if (m_holdsFileLock) {
        releaseFileLock(m_front.location().path);
        m_holdsFileLock = false;
    }
}

std::unique_ptr<StatementBackend> SqliteConnection::prepare(const QString& sql, bool persistent) {
    return std::make_unique<SqliteStatement>(m_handle, sql, persistent);
}

// Begin, commit and savepoint statements run at every posting: each is
// prepared once per connection. A transaction's savepoints each have a name
// of their own, so that a long one (a group posting) keeps only the latest.
void SqliteConnection::run(const QString& sql) {
    auto it = m_control.find(sql);
    if (it == m_control.end()) {
        if (m_control.size() >= 64)
            m_control.clear();
        it = m_control.emplace(sql, prepare(sql, true)).first;
    }
    StatementBackend& s = *it->second;
    try {
        s.exec();
    } catch (...) {
        s.finish();
        throw;
    }
    s.finish();
}

void SqliteConnection::begin() {
    // IMMEDIATE takes the write lock at once: a deferred transaction that
    // reads first and writes later could fail at once on a busy database
    // instead of waiting its turn.
    run(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteConnection::commit() {
    run(QStringLiteral("COMMIT"));
}

void SqliteConnection::rollback() {
    run(QStringLiteral("ROLLBACK"));
}

void SqliteConnection::copyLogIntoFile() {
    if (m_checkpointer)
        m_checkpointer->waitIdle();
    execPragma(m_handle, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

SqliteConnection* fileOf(Connection& c) {
    return dynamic_cast<SqliteConnection*>(&c.backend());
}

bool isOpenInProcess(const QString& path) {
    QMutexLocker guard(&g_lockMutex);
    const auto it = g_locks.find(canonicalFilePath(path));
    return it != g_locks.end() && it->second.users - it->second.claims > 0;
}

FileClaim::FileClaim(const QString& path, OpenMode mode) : m_path(canonicalFilePath(path)) {
    m_held = acquireFileLock(m_path, mode == OpenMode::Exclusive);
    if (m_held) {
        QMutexLocker guard(&g_lockMutex);
        ++g_locks[m_path].claims;
    }
}

FileClaim::~FileClaim() {
    if (!m_held)
        return;
    {
        QMutexLocker guard(&g_lockMutex);
        --g_locks[m_path].claims;
    }
    releaseFileLock(m_path, true);
}

void createEmptyFile(const QString& path) {
    QFileInfo fi(path);
    QDir().mkpath(fi.absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(DbError::Kind::ReadOnly, QStringLiteral("Не удалось создать файл базы данных:\r%1\r%2")
                                                   .arg(QDir::toNativeSeparators(path), f.errorString()));
    f.close();
}

} // namespace lv::db
