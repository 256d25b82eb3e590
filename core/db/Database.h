#pragma once

#include "core/db/DbError.h"
#include "core/db/Location.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

struct pg_conn;

namespace lv::db {

class LogCheckpointer;
class Statement;

// ReadOnly: a file this program only reads (an exchange file): opened
// without writing a byte to it (no journal switch, no lock of ours), so a
// file on a read-only medium or another program's file stays as it was.
enum class OpenMode { Shared, Exclusive, ReadOnly };

// The page size of a new database (and of a compacted one).
inline constexpr int kPageSize = 2048;

// One open connection to the database, a file or a server's. The UI thread
// has the shared connection; every worker thread gets its own (QtSql
// connections must not cross threads), opened on the same database with the
// same settings.
class Connection {
public:
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    QSqlDatabase& qdb() { return m_db; }
    // The file of an SQLite connection; empty for a server's.
    const QString& path() const { return m_loc.path; }
    const Location& location() const { return m_loc; }
    Engine engine() const { return m_loc.engine; }
    bool isServer() const { return m_loc.isServer(); }
    OpenMode mode() const { return m_mode; }
    bool isExclusive() const { return m_mode == OpenMode::Exclusive; }
    bool isOpen() const { return m_db.isOpen(); }

    // Transaction depth, kept by Transaction.
    int transactionDepth() const { return m_depth; }
    // Rolls back whatever is open (used by the application's exception
    // handler so that a failed slot never leaves the connection mid-transaction).
    void rollbackAll();

    // A statement prepared once on this connection and kept until it closes,
    // for statements run again and again (the posting engine's reads and
    // writes). Only for fixed texts whose values are bound: every distinct
    // text is kept. Use it through CachedQuery, which resets it after use.
    Statement& cachedQuery(const QString& sql);

    // What copies this connection's log into the file; null on a connection
    // that only reads.
    const LogCheckpointer* checkpointer() const { return m_checkpointer.get(); }

    // The server connection's libpq handle (null on SQLite).
    pg_conn* pgHandle() const { return m_pg; }
    // On a server: a check every statement of this connection passes before
    // it runs (the statement's own text, the server's text, its values as
    // sent); it throws DbError to refuse. Statements typed by a user.
    using StatementCheck =
        std::function<void(const QString& sql, const QByteArray& serverSql, const std::vector<const char*>& values)>;
    void setStatementCheck(StatementCheck check) { m_statementCheck = std::move(check); }
    const StatementCheck& statementCheck() const { return m_statementCheck; }
    // A server's writing transaction, begun and ended: the first statement
    // of every one takes the database's write lock (one writer at a time, as
    // on the file), held to its end.
    void pgBeginWrite();
    void pgEndWrite(bool commit);

private:
    friend class Transaction;
    friend Connection& openShared(const Location&, OpenMode);
    friend void closeShared();
    friend Connection& current();
    // Closes the calling worker thread's own connection (done by itself when the
    // thread finishes).
    void closeThreadConnection();
    friend std::unique_ptr<Connection> openSeparate(const Location&, OpenMode);
    friend void copyLogIntoFile(Connection&);
    Connection(const Location& loc, OpenMode mode, const QString& name, bool programDatabase = false);
    void open();
    void openServer();
    void closeServer();
    void openReadOnly();
    // Opens the file through the driver and checks that it reads as a
    // database; writes nothing to it.
    void openFile(bool readOnly);
    void close();
    // Ends the driver's connection (rolling back what is open) and forgets it.
    void closeDriver();
    void startCheckpointer();

    Location m_loc;
    OpenMode m_mode;
    QString m_name;
    QSqlDatabase m_db;
    int m_depth = 0;
    std::map<QString, std::unique_ptr<Statement>> m_cached;
    bool m_holdsFileLock = false;
    bool m_programDatabase = false; // refuse a file that is not a database of the programs
    std::unique_ptr<LogCheckpointer> m_checkpointer;
    pg_conn* m_pg = nullptr;
    bool m_holdsPresence = false;
    StatementCheck m_statementCheck;
};

// Opens the shared connection of the UI thread (closing a previous one) on
// the programs' database. Throws DbError with a clear text: Missing,
// ReadOnly, Locked, NotDatabase (also for an empty file and for a database
// without the programs' tables) or Newer (a structure above the one this
// program is written for). A refused file is left as it was.
Connection& openShared(const Location& where, OpenMode mode = OpenMode::Shared);
inline Connection& openShared(const QString& path, OpenMode mode = OpenMode::Shared) {
    return openShared(Location::file(path), mode);
}
void closeShared();
bool hasShared();
Connection& shared();

// The connection of the calling thread: the shared one on the thread that
// opened it, else a connection of the thread's own, opened on first use and
// closed when the thread ends.
Connection& current();
// Closes the calling worker thread's own connection (done by itself when the
// thread finishes).
void closeThreadConnection();

// A connection of its own on any file (exchange files, a second workstation in
// tests). Closed when the object is destroyed.
std::unique_ptr<Connection> openSeparate(const Location& where, OpenMode mode = OpenMode::Shared);
inline std::unique_ptr<Connection> openSeparate(const QString& path, OpenMode mode = OpenMode::Shared) {
    return openSeparate(Location::file(path), mode);
}

// Copies everything the log holds into the database file and empties the log
// (when no other connection reads it), after the connection's own copying
// thread has finished: the file then stands on its own.
void copyLogIntoFile(Connection& c);

// True while a connection of this program is open on the file (replacing the
// file under an open connection would lose what it writes).
bool isOpenInProcess(const QString& path);

// Keeps this program's claim on a database file while no connection is open
// on it, e.g. while the file is copied or compacted between closing and
// reopening the connection in exclusive mode: no other program can open it
// meanwhile. Connections of this program are not affected, and a claim is not
// a connection: isOpenInProcess does not count it. A companion lock file this
// program made is removed when a claim ends as its last user, so that a file
// only looked at (and refused) is left with nothing beside it.
class FileClaim {
public:
    FileClaim(const QString& path, OpenMode mode);
    ~FileClaim();
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;
    // False when another program holds the file.
    bool held() const { return m_held; }

private:
    QString m_path;
    bool m_held = false;
};

// Creates an empty SQLite file (no tables). Throws DbError when it cannot.
void createEmptyFile(const QString& path);

// Texts of the open failures.
QString lockedText();
// Refuses (DbError Newer) a database whose structure version is newer than
// this program knows.
void refuseNewerStructure(double version);

// The engine the statements of this program speak: the shared connection's
// (SQLite while none is open). The text helpers of the layer (ci, likeSql,
// roundSql, ...) write for it.
Engine programEngine();

} // namespace lv::db
