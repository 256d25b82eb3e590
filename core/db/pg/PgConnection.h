#pragma once

// The server side of a connection: waiting for the server's answers, the
// wait a user is shown, and what a broken connection does.
#include "core/db/Backend.h"
#include "core/db/Database.h"
#include "core/db/Ports.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace lv::db {

// A read sent ahead on a server (PgStatement::prefetch): the values it went
// with, and its answer once the round trip it rode in is over.
struct PgReadAhead final : ReadAheadTicket {
    ~PgReadAhead() override;
    std::vector<QByteArray> values;
    std::vector<bool> nulls;
    // The connection's writes before it was sent (PgConnection::writes):
    // one written since makes its answer old.
    quint64 writes = 0;
    pg_result* result = nullptr;
    bool answered = false;
};

// The server's side of a connection: its own libpq handle (Qt's driver is not
// used), a request at a time, its answer waited for without freezing the
// program, a broken connection made again, and one writer at a time.
class PgConnection final : public ConnectionBackend {
public:
    explicit PgConnection(Connection& front);
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_pg != nullptr; }
    std::unique_ptr<StatementBackend> prepare(const QString& sql, bool persistent) override;
    // A writing transaction, begun and ended: the first statement of every
    // one takes the database's write lock (one writer at a time, as on the
    // file), held to its end.
    void begin() override;
    void commit() override;
    void rollback() override;
    void run(const QString& sql) override;
    void releaseJoined(const QString& sql) override;
    void recordPresence() override;
    // Rows written by COPY in its text form (PgCopy.cpp).
    std::unique_ptr<RowStream> streamRows(const QString& table, const QStringList& columns) override;
    // Runs `sql`, a COPY from the program's side, with `data` as its rows,
    // awaited: libpq takes no COPY inside a pipeline, so what was queued is
    // awaited first. Throws DbError.
    void copyIn(const QByteArray& sql, const QByteArray& data);
    // The connection's writing transactions go without the programs' write
    // lock: the query editor's, whose roles have no right to it, so that
    // nothing a user types can hold the programs' writers. What it changes
    // is kept apart from the programs' writes by the server's row locks.
    void leaveWriteLockAlone() { m_takesWriteLock = false; }
    bool inDoubt() const override { return m_doubt.xid != 0; }
    void settleDoubt() override;
    std::optional<qint64> serverClockMs() override;

    // The libpq handle. It changes when a broken connection is made again:
    // never keep it.
    pg_conn* handle() const { return m_pg; }
    // The server session the connection has now: 1 at the open, one more at
    // every reconnection. What was prepared in an earlier session is gone.
    quint64 session() const { return m_pgSession; }
    // One request to the server: `send` hands it to libpq (libpq's PQsend...
    // calls; 0 when it could not), and the answer is waited for without
    // freezing the program (DatabaseWaitNotice). Returns the result of the last
    // statement of the request, or its first failure, for the caller to
    // PQclear. A broken connection throws DbError Lost; the next request
    // outside a transaction connects again.
    // `pipelinable`: `send` uses the extended protocol (PQsendQueryParams,
    // PQsendPrepare, PQsendQueryPrepared), so the request rides in the same
    // round trip as whatever was queued before it.
    pg_result* request(const std::function<int(pg_conn*)>& send, const QString& sql, bool cancellable = false,
                       bool pipelinable = false);
    // What a queued request is: a transaction's or a savepoint's own
    // statement, a read (or a statement's preparation), a write.
    enum class Sent { Control, Read, Write };
    // Sends a request without awaiting its answer (libpq's pipeline mode):
    // queued requests go to the server with the next request that waits,
    // in one round trip, and their first failure is thrown there (the
    // server skips the rest up to that point, so nothing after a failure
    // is stored); the failure of a read or a write inside a transaction is
    // also told to the connection's front (Connection::unawaitedFailed),
    // with the unit of work it was sent in. Only extended-protocol sends; a
    // transaction must be open for writes. `failureText`, when given, heads
    // the text of the request's failure. `keep`: a read sent ahead, whose
    // answer is kept for it.
    void queue(const std::function<int(pg_conn*)>& send, const QString& sql, Sent what, const QString& failureText = {},
               std::shared_ptr<PgReadAhead> keep = nullptr);
    // Awaits the answers of what was queued; throws the first failure.
    void syncQueue();
    // Queues a statement without parameters or rows: a transaction's or a
    // savepoint's own, or a statement's own deallocation.
    void queueControl(const QString& sql);
    bool hasQueued() const { return !m_queue.empty(); }
    // Statements prepared on the server stay prepared for one epoch: a new
    // session, or a round trip in which a queued request failed (a queued
    // preparation may have been skipped), starts another.
    quint64 preparedEpoch() const { return m_preparedEpoch; }
    // A statement prepared in `epoch` that the program let go of: its
    // deallocation rides with the next statement's preparation
    // (queueForgotten), so that dropping one costs no round trip. Nothing
    // when its epoch is over (the server forgot it with its session, or
    // never had it).
    void forgetPrepared(const QByteArray& name, quint64 epoch);
    void queueForgotten();
    // Runs a statement without parameters and rows (several may stand in it).
    void exec(const QByteArray& sql);
    // A request whose rows are read one at a time (a statement typed by the
    // user, whatever the size of its result): nextRow gives each row's
    // result (PQclear it), null after the last; endRows cancels what is not
    // read and makes the connection ready for the next request.
    void beginRows(const std::function<int(pg_conn*)>& send, const QString& sql, bool cancellable);
    pg_result* nextRow();
    void endRows();
    // Bounds of what the server answers from now on (a statement typed by a
    // user): the answer within `ms`, the transfer of its rows included (the
    // server's own time limit does not reach a statement blocked sending a
    // row), and at most `bytes` more of this program's memory taken while it
    // arrives, the rows its reader keeps included (libpq takes room for a
    // whole row before it has read it). Past either the session is ended at
    // once (a server blocked sending hears no cancel) and DbError Statement
    // says which; the next request connects again. Until unboundAnswers().
    void boundAnswers(qint64 ms, qint64 bytes);
    void unboundAnswers() { m_bounds.reset(); }
    // Before a request: a broken connection is made again when no
    // transaction was open on it (else DbError Lost). A connection the server
    // closed while it was idle (the server stopped or restarted since) counts
    // as broken before anything is sent on it, so that the first action after
    // a restart runs on a new connection instead of failing once.
    void ensureLive();
    // The times a live connection broke under a request (a read outside a
    // transaction is then asked once more, on a new connection).
    quint64 breaks() const { return m_breaks; }
    // What the server's catalog said, this session, of the tables whose
    // columns results named: each table's columns (by OID, in order) as the
    // schema spells them, "" where it has no such column. Forgotten when the
    // connection is made again (PgStatement).
    struct ColumnSpellings {
        quint64 session = 0;
        bool wholeSchema = false; // every table of the schema is known
        std::map<unsigned, std::vector<QString>> tables;
    };
    ColumnSpellings& columnSpellings();
    // The connections to the database that are not this program's own.
    int othersConnected();
    // The writes made on the connection so far, rollbacks included: a read
    // sent ahead before the last of them no longer answers for the database.
    quint64 writes() const { return m_writes; }
    void noteWrite() { ++m_writes; }
    // Round trips made: the times the program waited for the server's
    // answer. Each costs the network's latency, whatever the work.
    quint64 roundTrips() const { return m_roundTrips; }
    // For tests and benchmarks: told the text of every request as it is sent
    // (empty: nothing told).
    void setRequestLog(std::function<void(const QString&)> log) { m_requestLog = std::move(log); }

private:
    // The server connection, (re)made; throws DbError.
    void connectNow();
    // Waits for libpq to hold a whole answer; false when the connection broke.
    bool awaitAnswer(bool cancellable, bool& cancelled);
    [[noreturn]] void lost();
    // Throws, ending the session, when an answer went past its bounds.
    void checkAnswerBounds();
    // True when the server has closed the connection while it waited for the
    // program's next request: what it left there is read (its farewell, then
    // the end of the connection) without sending anything.
    bool closedByServer();
    // A writing transaction is open on the server (begun, or its BEGIN sent):
    // a broken connection took it with it.
    bool transactionOpen() const { return m_front.transactionDepth() > 0 || m_pgXid != 0 || m_beginSent; }
    // Notes the transaction statements a request carries (m_beginSent).
    void noteSent(const QString& sql);
    // Hands a request to libpq on a live connection that awaits no other.
    void sendRequest(const std::function<int(pg_conn*)>& send, const QString& sql);
    void endWrite(bool commit);
    // One round trip for everything queued and, when given, one request of
    // its own after it: the sync is sent and every answer read. Returns the
    // own request's result (null without one); the first failure of a
    // queued request goes to `failure` and its text to `failedSql`.
    // `failedAt`, when given, gets the place of the failed request among
    // the queued ones (-1: none of them).
    pg_result* pipelineRound(const std::function<int(pg_conn*)>* own, const QString& ownSql, bool cancellable,
                             QString& failure, QString& failedSql, int* failedAt = nullptr);
    // One command's results, up to the null that closes them: its first
    // failure, else its last result (null when it gave none).
    pg_result* readCommand(bool cancellable, bool& cancelled);
    // Forgets what was queued (the connection broke or was made again).
    void dropQueue();
    // A commit whose answer the broken connection lost: its outcome asked
    // of the server once it answers again. True when it was committed.
    bool resolveDoubt(bool waitForServer);
    // The statements that mark the transaction being begun as this
    // connection's next (tCommitMark), run before it takes the write lock;
    // none where the database keeps no marks or the connection takes no
    // write lock (the query editor's).
    std::vector<QByteArray> markStatements();
    // What a commit's own mark says of it, read once the server answers:
    // whether the server stored the transaction that wrote it.
    enum class Fate { Stored, NotStored, Unknown };
    Fate fateOfMark(qint64 mark);

    Connection& m_front;
    pg_conn* m_pg = nullptr;
    quint64 m_pgSession = 0;
    bool m_pgBusy = false; // a request's answer is awaited
    bool m_pgRows = false; // rows of a request are being read one at a time
    bool m_pgRowsCancellable = false;
    bool m_pgRowsCancelled = false;
    qint64 m_pgXid = 0;  // the server transaction of the open writing transaction
    qint64 m_pgMark = 0; // its mark in this connection's row of tCommitMark (0: unmarked)
    // The server's clock as last read (with the write lock of the last
    // transaction, or asked), and the time since on the computer's steady
    // clock: whatever the computer's own clock says or is set to meanwhile.
    void noteServerClock(qint64 serverMs);
    qint64 m_clockRead = 0;
    QElapsedTimer m_sinceClockRead;
    // A commit whose answer was lost: its server transaction and its mark.
    struct Doubt {
        qint64 xid = 0;
        qint64 mark = 0;
    };
    Doubt m_doubt;
    // This connection's row of commit marks: its key (random, so that no
    // other connection of any computer writes the row), the marks written so
    // far, and whether the database keeps marks (asked once a session).
    qint64 m_markKey = 0;
    qint64 m_marks = 0;
    quint64 m_markSession = 0;
    bool m_markable = false;
    bool m_beginSent = false; // a BEGIN went to the server, its transaction not ended yet
    quint64 m_breaks = 0;
    int m_pgLostBackend = 0; // the server process of the broken connection
    QString m_pgTag;         // the connection's application name, unique
    bool m_holdsPresence = false;
    bool m_takesWriteLock = true;
    ColumnSpellings m_spellings;
    quint64 m_roundTrips = 0;
    quint64 m_preparedEpoch = 0;
    std::vector<QByteArray> m_forgotten; // let go of in m_forgottenEpoch, not deallocated yet
    quint64 m_forgottenEpoch = 0;
    struct Queued {
        QString sql;
        Sent what;
        int unit; // the front's unit of work it was sent in
        QString failureText;
        std::shared_ptr<PgReadAhead> keep;
    };
    std::vector<Queued> m_queue; // sent, their answers not read yet
    int m_writesQueued = 0;      // of them, writes
    quint64 m_writes = 0;
    std::function<void(const QString&)> m_requestLog;
    struct AnswerBounds {
        QElapsedTimer clock;
        qint64 ms = 0;
        qint64 bytes = 0;
        qint64 heldBefore = 0;  // the program's memory when the statement began
        qint64 weighedAt = 0;   // ms on `clock` when it was last weighed
        int readsUnweighed = 0; // reads of the socket since
    };
    std::optional<AnswerBounds> m_bounds;
};

// The server's side of a connection; null when it is a file's.
PgConnection* serverOf(Connection& c);

// How long a commit whose answer a broken connection lost waits for the
// server to say whether it was stored before its user hears it is in doubt
// (20 s; tests shorten it).
int serverDoubtWaitMs();
void setServerDoubtWaitMs(int ms);

// Runs a statement without parameters and rows on the connection (several
// statements may stand in it), waiting as every request waits; throws DbError.
void pgExec(Connection& c, const QByteArray& sql);

// The number of connections to the connection's database on its server that
// are not this program's own.
int liveServerConnections(Connection& c);

// For tests: the next commit's answer is lost after the server has committed
// (the connection breaks at that moment), as when the network fails there.
void loseNextCommitAnswerForTest();
// For tests: called once, with the server process of the connection, just
// before the next commit is sent (Before) and just after (Sent), before its
// answer is awaited: a test stops that process, crashes the server, ...
enum class CommitMoment { Before, Sent };
void onNextCommitForTest(std::function<void(CommitMoment, int serverProcess)> hook);

} // namespace lv::db
