#pragma once

#include "core/db/DbError.h"
#include "core/db/Location.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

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
    // The connection's name, unique in the program: what is kept per
    // connection (prepared statements, caches of a thread) is kept by it.
    const QString& name() const { return m_name; }
    // The file of an SQLite connection; empty for a server's.
    const QString& path() const { return m_loc.path; }
    const Location& location() const { return m_loc; }
    Engine engine() const { return m_loc.engine; }
    bool isServer() const { return m_loc.isServer(); }
    OpenMode mode() const { return m_mode; }
    bool isExclusive() const { return m_mode == OpenMode::Exclusive; }
    bool isOpen() const { return isServer() ? m_pg != nullptr : m_db.isOpen(); }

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

    // The server connection's libpq handle (null on SQLite). It changes when
    // a broken connection is made again: never keep it.
    pg_conn* pgHandle() const { return m_pg; }
    // The server session the connection has now: 1 at the open, one more at
    // every reconnection. What was prepared in an earlier session is gone.
    quint64 pgSession() const { return m_pgSession; }
    // On a server: a check every statement of this connection passes before
    // it runs (the statement's own text, the server's text, its values as
    // sent); it throws DbError to refuse. Statements typed by a user.
    using StatementCheck =
        std::function<void(const QString& sql, const QByteArray& serverSql, const std::vector<const char*>& values)>;
    void setStatementCheck(StatementCheck check) { m_statementCheck = std::move(check); }
    const StatementCheck& statementCheck() const { return m_statementCheck; }
    // On a server: what runs after every statement of the connection, once
    // its rows are read (the guard's reset of the session); it may throw.
    void setAfterStatement(std::function<void()> after) { m_afterStatement = std::move(after); }
    const std::function<void()>& afterStatement() const { return m_afterStatement; }
    // A server's writing transaction, begun and ended: the first statement
    // of every one takes the database's write lock (one writer at a time, as
    // on the file), held to its end.
    void pgBeginWrite();
    void pgEndWrite(bool commit);
    // One request to the server (PgConnection.cpp): `send` hands it to libpq
    // (libpq's PQsend... calls; 0 when it could not), and the answer is
    // waited for without freezing the program (ServerWaitNotice). Returns the
    // result of the last statement of the request, or its first failure,
    // for the caller to PQclear. A broken connection throws DbError Lost; the
    // next request outside a transaction connects again.
    pg_result* pgRequest(const std::function<int(pg_conn*)>& send, const QString& sql, bool cancellable = false);
    // A request whose rows are read one at a time (a statement typed by the
    // user, whatever the size of its result): pgNextRow gives each row's
    // result (PQclear it), null after the last; pgEndRows cancels what is not
    // read and makes the connection ready for the next request.
    void pgBeginRows(const std::function<int(pg_conn*)>& send, const QString& sql, bool cancellable);
    // Before a request: a broken connection is made again when no
    // transaction was open on it (else DbError Lost).
    void pgEnsureLive();
    pg_result* pgNextRow();
    void pgEndRows();
    // What the server's catalog said, this session, of the tables whose
    // columns results named: each table's columns (by OID, in order) as the
    // schema spells them, "" where it has no such column. Forgotten when the
    // connection is made again (PgStatement).
    struct PgColumnSpellings {
        quint64 session = 0;
        bool wholeSchema = false; // every table of the schema is known
        std::map<unsigned, std::vector<QString>> tables;
    };
    PgColumnSpellings& pgColumnSpellings();
    // A commit whose answer a broken connection lost (DbError InDoubt): its
    // outcome is asked of the server now and told through the doubt handler
    // (setDoubtResolvedHandler). Throws DbError while the server does not
    // answer; nothing to do when no commit is in doubt, as on the file.
    bool inDoubt() const { return m_pgDoubtXid != 0; }
    void settleDoubt();

private:
    friend class Transaction;
    friend Connection& openShared(const Location&, OpenMode);
    friend void closeShared();
    friend Connection& current();
    // Closes the calling worker thread's own connection (done by itself when the
    // thread finishes).
    void closeThreadConnection();
    friend std::unique_ptr<Connection> openSeparate(const Location&, OpenMode);
    friend std::unique_ptr<Connection> openSeparate(const Location&, OpenMode, const QStringList&);
    friend void copyLogIntoFile(Connection&);
    Connection(const Location& loc, OpenMode mode, const QString& name, bool programDatabase = false);
    void open();
    void openServer();
    void closeServer();
    // The server connection, (re)made; throws DbError.
    void pgConnect();
    // Waits for libpq to hold a whole answer; false when the connection broke.
    bool pgAwait(bool cancellable, bool& cancelled);
    [[noreturn]] void pgLost(const QString& why);
    // Hands a request to libpq on a live connection that awaits no other.
    void pgSend(const std::function<int(pg_conn*)>& send, const QString& sql);
    // A commit whose answer the broken connection lost: its outcome asked
    // of the server once it answers again. True when it was committed.
    bool pgResolveDoubt(bool waitForServer);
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
    quint64 m_pgSession = 0;
    bool m_pgBusy = false; // a request's answer is awaited
    bool m_pgRows = false; // rows of a request are being read one at a time
    bool m_pgRowsCancellable = false;
    bool m_pgRowsCancelled = false;
    qint64 m_pgXid = 0;       // the server transaction of the open writing transaction
    qint64 m_pgDoubtXid = 0;  // a commit whose answer was lost
    int m_pgLostBackend = 0;  // the server process of the broken connection
    QString m_pgTag;          // the connection's application name, unique
    QStringList m_pgSettings; // session settings given at every connection
    bool m_holdsPresence = false;
    StatementCheck m_statementCheck;
    PgColumnSpellings m_pgSpellings;
    std::function<void()> m_afterStatement;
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
// A read-only connection of its own that Qt's SQL classes can read through
// (QSqlDatabase::database(its name())), for code outside the programs (a
// plug-in module); null where the engine has none (a server) or it cannot be
// opened.
std::unique_ptr<Connection> openQtReader(const Location& where);
// The same with settings the server gives the connection's session from its
// start ("name=value"; on the file they are ignored): a session reset back
// to its defaults keeps them.
std::unique_ptr<Connection> openSeparate(const Location& where, OpenMode mode, const QStringList& serverSettings);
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

// Texts of the open failures: another program holds the database
// exclusively; other programs (`count` of them, 0 when not known) have it
// open, so it cannot be had exclusively.
QString lockedText();
QString othersConnectedText(int count);
// Refuses (DbError Newer) a database whose structure version is newer than
// this program knows.
void refuseNewerStructure(double version);

// The engine the statements of this program speak: the shared connection's
// (SQLite while none is open). The text helpers of the layer (ci, likeSql,
// roundSql, ...) write for it.
Engine programEngine();

} // namespace lv::db
