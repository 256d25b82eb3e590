#pragma once

#include "core/db/DbError.h"
#include "core/db/Location.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace lv::db {

class BatchedRows;
class ConnectionBackend;
class Dialect;
class Statement;
class StatementBackend;

// ReadOnly: a file this program only reads (an exchange file): opened
// without writing a byte to it (no journal switch, no lock of ours), so a
// file on a read-only medium or another program's file stays as it was.
enum class OpenMode { Shared, Exclusive, ReadOnly };

// One open connection to the database, a file or a server's. The UI thread
// has the shared connection; every worker thread gets its own (a connection
// must not cross threads), opened on the same database with the same
// settings. What is the engine's own (its handle, its locks, its waits) is
// the connection's wing (backend()): core/db/sqlite or core/db/pg.
class Connection {
public:
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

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
    bool isOpen() const;

    // Transaction depth, kept by Transaction.
    int transactionDepth() const { return int(m_openUnits.size()); }
    // Rolls back whatever is open (used by the application's exception
    // handler so that a failed slot never leaves the connection mid-transaction).
    void rollbackAll();

    // What differs in the SQL text on this connection's engine.
    const Dialect& dialect() const { return *m_dialect; }
    // A statement on the connection's engine (Statement's wing);
    // `persistent`: to be run again and again. Throws DbError.
    std::unique_ptr<StatementBackend> prepare(const QString& sql, bool persistent);

    // A statement prepared once on this connection and kept, for statements
    // run again and again (the posting engine's reads and writes), its values
    // bound. UntilClose: kept until the connection closes, so that a caller
    // may hold on to it (only for the program's fixed texts: every one is
    // kept). WhileRecent: kept while it is among the kKeptStatements used
    // last, for texts that vary (a table's name pasted in, a list window's
    // query): its user holds it while it reads (CachedQuery, Read), and
    // beyond the cap the one used longest ago that is neither held nor
    // awaited is let go of (finalized, deallocated on the server).
    enum class Kept { UntilClose, WhileRecent };
    Statement& cachedQuery(const QString& sql, Kept kept = Kept::UntilClose);
    // The statements kept at most while others are let go of. A till selling
    // and posting keeps about seventy, so the work at hand is never prepared
    // twice while a window's varying texts come and go; what each kept
    // statement costs (the engine's program of it, the server's plans for
    // the session) stays within a few megabytes a connection.
    static constexpr size_t kKeptStatements = 256;
    size_t keptStatements() const { return m_cached.size(); }

    // Rows of one table and column set written inside a transaction and sent
    // many to a statement (see BatchedRows), kept like cachedQuery.
    BatchedRows& batchedRows(const QString& table, const QStringList& columns);
    // Sends the rows batches still hold: before any other statement of the
    // connection runs, and before a savepoint, a release or a commit, so that
    // what runs next sees them. Cheap when none is held.
    void sendBatchedRows() {
        if (!m_heldBatches.empty())
            sendHeldBatches();
    }

    // The engine's side of the connection.
    ConnectionBackend& backend() { return *m_backend; }
    // A database of the programs (the shared connection and its threads'):
    // its open refuses a database that is not one.
    bool programDatabase() const { return m_programDatabase; }
    // Settings a server gives the session from its start ("name=value").
    const QStringList& sessionSettings() const { return m_sessionSettings; }
    // The engine ended the open transaction itself (its connection broke).
    void transactionEnded() {
        dropBatchedRows();
        endUnits(0, true);
    }

    // The unit of work open now (Transaction): its number within the
    // transaction, 1 for the outermost; 0 outside a transaction.
    int currentUnit() const { return m_openUnits.empty() ? 0 : m_openUnits.back(); }
    // A write sent without its answer awaited (Statement::send) in the unit
    // `unit` failed, found there or later: it fails the innermost unit still
    // open that holds it and every unit around that one. Until one of those
    // is rolled back, every statement of the connection throws that failure
    // and none of those units commits, whoever caught it meanwhile: as if it
    // had been thrown out of them all. Nothing outside a transaction, nor for
    // a write a rollback has undone.
    void unawaitedFailed(const DbError& e, int unit);
    // Throws the failure of an unawaited write that stands, if any.
    void throwIfFailed() const {
        if (m_failure)
            throw *m_failure;
    }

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
    // A commit whose answer a broken connection lost (DbError InDoubt): its
    // outcome is asked of the server now and told through the doubt handler
    // (setDoubtResolvedHandler). Throws DbError while the server does not
    // answer; nothing to do when no commit is in doubt, as on the file.
    bool inDoubt() const;
    void settleDoubt();

    // The structure version the database says it has, as its open read it:
    // one newer than this program's is refused (DbError Newer). Opened
    // shared on an older one, the connection refuses every statement that
    // names a table the upgrade to this program's structure makes: what
    // needs it waits for the upgrade, said in the programs' words, instead
    // of failing in the engine's.
    void structureIs(double version);

private:
    // Refuses (DbError Refused) a statement that names a table the
    // database's older structure lacks.
    void refuseTablesOfNewerStructure(const QString& sql) const;

    friend class Transaction;
    friend class BatchedRows;
    void sendHeldBatches();
    // A rollback drops the rows held, all written after the last statement.
    void dropBatchedRows();
    // Units of work, kept by Transaction: the number the next one gets; a
    // unit begun; the units above `level` ended (committed, or rolled back:
    // their writes are gone, and a failure of one of them with them).
    int nextUnit() const { return m_openUnits.empty() ? 1 : int(m_units.size()) + 1; }
    void beginUnit();
    void endUnits(int level, bool rolledBack);
    // A failure stands that belongs to a unit around the one at `level`:
    // rolling that one back does not clear it.
    bool failedAround(int level) const;
    friend Connection& openShared(const Location&, OpenMode);
    friend void closeShared();
    friend Connection& current();
    friend std::unique_ptr<Connection> openSeparate(const Location&, OpenMode, const QStringList&);
    Connection(const Location& loc, OpenMode mode, const QString& name, bool programDatabase = false);
    void open();
    void close();

    Location m_loc;
    const Dialect* m_dialect;
    OpenMode m_mode;
    int m_structure = 0;
    QStringList m_newerTables; // of this program's structure, not yet in the database's
    QString m_name;
    struct KeptStatement {
        std::unique_ptr<Statement> statement;
        quint64 lastUse = 0;
        bool untilClose = false;
    };
    // Lets go of the statement used longest ago that may go, if any.
    void dropLeastRecent();
    std::map<QString, KeptStatement> m_cached;
    quint64 m_uses = 0;
    std::map<QString, std::unique_ptr<BatchedRows>> m_batches;
    std::vector<BatchedRows*> m_heldBatches; // those holding rows, in the order they took their first
    // The units of the open transaction: those open, outermost first, and
    // every one it has begun (by number - 1): the unit it was begun in, and
    // whether it was rolled back.
    struct Unit {
        int parent;
        bool rolledBack;
    };
    std::vector<int> m_openUnits;
    std::vector<Unit> m_units;
    // The failure of an unawaited write, and the unit it fails.
    std::unique_ptr<DbError> m_failure;
    int m_failureOwner = 0;
    bool m_programDatabase = false; // refuse a database that is not one of the programs
    QStringList m_sessionSettings;
    StatementCheck m_statementCheck;
    std::function<void()> m_afterStatement;
    std::unique_ptr<ConnectionBackend> m_backend;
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

// On a server whose database had no lock table when this program opened it
// (a structure upgrade makes it): records the program's presence there in
// the connection's open transaction, so that a program that finds the table
// also finds this one, exclusive or not. Nothing on the file, nor where the
// presence is recorded already.
void recordPresence(Connection& c);

// Texts of the open failures: another program holds the database
// exclusively; other programs (`count` of them, 0 when not known) have it
// open, so it cannot be had exclusively.
QString lockedText();
QString othersConnectedText(int count);
// A server database of an older structure (`version`), which only its owner
// may bring up to date.
QString serverUpgradeText(int version);
// Refuses (DbError Newer) a database whose structure version is newer than
// this program knows.
void refuseNewerStructure(double version);
// What a program opened shared on an older structure says of an action
// that needs the newer one: who brings the structure up to date, and how.
QString olderStructureText(const Connection& c, int version);

} // namespace lv::db
