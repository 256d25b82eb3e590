// The requests of a server connection whose answers do not come whole and at
// once: those sent without awaiting their answers (libpq's pipeline, a
// savepoint's statements among them), rows read one at a time, and the
// bounds of time and memory a statement typed by a user has for its answer.
#include "core/db/pg/PgConnection.h"

#include "core/db/pg/PgResults.h"
#include "core/db/pg/PgStatement.h"
#include "core/db/pg/QueryRoles.h"

#include <libpq-fe.h>
#include <malloc.h>

namespace lv::db {

namespace {

// What the program holds of memory it asked for. libpq takes the room for a
// row (doubling its buffer up to the row's length) as soon as the row's
// first bytes tell its length, long before the rest has come. Asking walks
// the allocator's free lists (milliseconds in a worn heap): it is asked at
// the start of a statement, then after every few reads of the socket (each
// a few hundred kilobytes at most) or a moment, whichever comes first.
qint64 heldByProgram() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

constexpr int kWeighEveryReads = 16;
constexpr qint64 kWeighEveryMs = 50;

} // namespace

void PgConnection::queueControl(const QString& sql) {
    // A transaction begun behind reads queued ahead: a connection the
    // server has closed since is made again first, while nothing of the
    // transaction is on it (the reads are asked again by their takers).
    if (sql == QLatin1String("BEGIN") && !transactionOpen())
        ensureLive();
    const QByteArray text = sql.toUtf8();
    queue([&](PGconn* pg) { return PQsendQueryParams(pg, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0); },
          sql, Sent::Control);
}

void PgConnection::forgetPrepared(const QByteArray& name, quint64 epoch) {
    if (epoch != m_preparedEpoch)
        return;
    if (m_forgottenEpoch != epoch) {
        m_forgotten.clear();
        m_forgottenEpoch = epoch;
    }
    m_forgotten.push_back(name);
}

void PgConnection::queueForgotten() {
    if (m_forgotten.empty())
        return;
    const std::vector<QByteArray> names = std::move(m_forgotten);
    m_forgotten.clear();
    if (m_forgottenEpoch != m_preparedEpoch)
        return;
    for (const QByteArray& name : names)
        queueControl(QStringLiteral("DEALLOCATE ") + QString::fromLatin1(name));
}

void PgConnection::run(const QString& sql) {
    // A savepoint's statements ride with the next request that waits: a
    // savepoint is set for nothing but a failure, which no statement of it
    // can have until something is sent after it.
    if (sql.startsWith(QLatin1String("SAVEPOINT "))) {
        queueControl(sql);
        return;
    }
    if (sql.startsWith(QLatin1String("RELEASE "))) {
        // Released, the savepoint's statements can no longer be undone
        // alone: their answers are awaited first, and a failure among them
        // is the savepoint's, thrown while it can still be rolled back to.
        // (A failed statement stops the server at it, so the release is
        // skipped and the savepoint stays.)
        const bool writesAwaited = m_writesQueued > 0;
        queueControl(sql);
        if (writesAwaited)
            syncQueue();
        return;
    }
    // ROLLBACK TO: what was queued is undone with it, failed or not; a
    // rollback the server skipped after such a failure is run again, unless
    // the failure came before the savepoint was set: the savepoint then never
    // was, and the failure is a unit's around this one (told to the front),
    // whose own rollback ends it.
    noteWrite();
    if (!m_queue.empty()) {
        const QString set = QStringLiteral("SAVEPOINT ") + sql.mid(int(qstrlen("ROLLBACK TO ")));
        int setAt = -1;
        for (size_t i = 0; i < m_queue.size(); ++i)
            if (m_queue[i].what == Sent::Control && m_queue[i].sql == set)
                setAt = int(i);
        QString failure, failedSql;
        int failedAt = -1;
        queueControl(sql);
        PQclear(pipelineRound(nullptr, {}, false, failure, failedSql, &failedAt));
        if (failure.isEmpty())
            return;
        if (failedSql == sql) // the rollback itself failed, not what it undoes
            throw DbError(DbError::Kind::Statement, failure, sql);
        if (failedAt < setAt)
            return;
    }
    exec(sql.toUtf8());
}

void PgConnection::releaseJoined(const QString& sql) {
    queueControl(sql);
}

PgConnection* serverOf(Connection& c) {
    return dynamic_cast<PgConnection*>(&c.backend());
}

void pgExec(Connection& c, const QByteArray& sql) {
    serverOf(c)->exec(sql);
}

void PgConnection::dropQueue() {
    m_queue.clear();
    m_writesQueued = 0;
}

PgReadAhead::~PgReadAhead() {
    PQclear(result);
}

void PgConnection::queue(const std::function<int(pg_conn*)>& send, const QString& sql, Sent what,
                         const QString& failureText, std::shared_ptr<PgReadAhead> keep) {
    if (m_pgBusy || m_pgRows)
        throw busyNow(sql);
    if (m_queue.empty()) {
        ensureLive();
        if (!PQenterPipelineMode(m_pg))
            throw DbError(DbError::Kind::Statement, pgErrorText(m_pg), sql);
    }
    noteSent(sql);
    if (!send(m_pg)) {
        if (PQstatus(m_pg) != CONNECTION_OK)
            lost();
        const QString why = pgErrorText(m_pg);
        if (m_queue.empty())
            PQexitPipelineMode(m_pg);
        throw DbError(DbError::Kind::Statement, why, sql);
    }
    m_queue.push_back({sql, what, m_front.currentUnit(), failureText, std::move(keep)});
    if (what == Sent::Write)
        ++m_writesQueued;
    if (m_requestLog)
        m_requestLog(QStringLiteral("(queued) ") + sql);
    // Answers the program does not read fill the server's side of the
    // connection: past a thousand they are read, so that neither side
    // waits for the other to read.
    if (m_queue.size() >= 1000)
        syncQueue();
}

void PgConnection::syncQueue() {
    if (m_queue.empty())
        return;
    QString failure, failedSql;
    PQclear(pipelineRound(nullptr, {}, false, failure, failedSql));
    if (!failure.isEmpty())
        throw DbError(DbError::Kind::Statement, failure, failedSql);
}

pg_result* PgConnection::pipelineRound(const std::function<int(pg_conn*)>* own, const QString& ownSql, bool cancellable,
                                       QString& failure, QString& failedSql, int* failedAt) {
    if (m_pgBusy || m_pgRows)
        throw busyNow(ownSql);
    // The queue went on this very connection: a broken one lost it.
    if (!m_pg || PQstatus(m_pg) != CONNECTION_OK)
        lost();
    ++m_roundTrips;
    if (m_requestLog)
        m_requestLog(own ? ownSql : QStringLiteral("(the queued ones awaited)"));
    QString ownRefused;
    if (own && !(*own)(m_pg)) {
        ownRefused = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
        own = nullptr;
    }
    if (!PQpipelineSync(m_pg))
        lost();
    const std::vector<Queued> queued = std::move(m_queue);
    dropQueue();
    m_pgBusy = true;
    bool cancelled = false;
    bool endsSession = false;
    const Queued* failed = nullptr;
    if (failedAt)
        *failedAt = -1;
    for (const Queued& q : queued) {
        PGresult* r = readCommand(cancellable, cancelled);
        if (r && failedStatus(PQresultStatus(r)) && failure.isEmpty()) {
            failure = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            if (!q.failureText.isEmpty())
                failure = q.failureText + QLatin1Char('\r') + failure;
            failedSql = q.sql;
            failed = &q;
            if (failedAt)
                *failedAt = int(&q - queued.data());
            if (endsTheSession(r))
                endsSession = true;
        }
        if (q.keep) {
            q.keep->result = r;
            q.keep->answered = true;
        } else {
            PQclear(r);
        }
    }
    PGresult* mine = own ? readCommand(cancellable, cancelled) : nullptr;
    // The sync's own answer ends the round.
    for (int nulls = 0; nulls < 4;) {
        if (!awaitAnswer(false, cancelled)) {
            PQclear(mine);
            lost();
        }
        PGresult* r = PQgetResult(m_pg);
        if (!r) {
            ++nulls;
            continue;
        }
        const bool synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (synced)
            break;
    }
    PQexitPipelineMode(m_pg);
    m_pgBusy = false;
    if (PQstatus(m_pg) != CONNECTION_OK || endsSession || endsTheSession(mine)) {
        PQclear(mine);
        lost();
    }
    if (!failure.isEmpty())
        ++m_preparedEpoch; // a preparation among the skipped ones is not there
    // A read or a write whose answer nobody awaited fails the unit of work
    // it was sent in, whoever hears of it now.
    if (failed && failed->what != Sent::Control)
        m_front.unawaitedFailed(DbError(DbError::Kind::Statement, failure, failedSql), failed->unit);
    if (!ownRefused.isEmpty()) {
        if (failure.isEmpty()) {
            failure = ownRefused;
            failedSql = ownSql;
        }
        return nullptr;
    }
    if (own && !mine)
        mine = PQmakeEmptyPGresult(m_pg, PGRES_COMMAND_OK);
    if (mine && cancelled && failedStatus(PQresultStatus(mine))) {
        PQclear(mine);
        throw DbError(DbError::Kind::Statement, QStringLiteral("Запрос прерван пользователем."), ownSql);
    }
    return mine;
}

void PgConnection::beginRows(const std::function<int(pg_conn*)>& send, const QString& sql, bool cancellable) {
    syncQueue();
    sendRequest(send, sql);
    PQsetSingleRowMode(m_pg);
    m_pgRows = true;
    m_pgRowsCancellable = cancellable;
    m_pgRowsCancelled = false;
}

pg_result* PgConnection::nextRow() {
    if (!m_pgRows)
        return nullptr;
    if (!awaitAnswer(m_pgRowsCancellable, m_pgRowsCancelled))
        lost();
    PGresult* r = PQgetResult(m_pg);
    if (!r) {
        m_pgRows = false;
        return nullptr;
    }
    const ExecStatusType st = PQresultStatus(r);
    if (st == PGRES_SINGLE_TUPLE)
        return r;
    // The end of the rows (an empty result closes them) or a failure: the
    // request is over once libpq has nothing more of it.
    PGresult* rest;
    while (awaitAnswer(false, m_pgRowsCancelled) && (rest = PQgetResult(m_pg)) != nullptr)
        PQclear(rest);
    m_pgRows = false;
    if (PQstatus(m_pg) != CONNECTION_OK || endsTheSession(r)) {
        PQclear(r);
        lost();
    }
    if (failedStatus(st)) {
        const QString why = m_pgRowsCancelled ? QStringLiteral("Запрос прерван пользователем.")
                                              : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        // libpq could not hold a row: the computer's memory, not the statement.
        if (!m_pgRowsCancelled && why.startsWith(QLatin1String("out of memory")))
            throw resultOutOfMemory();
        throw DbError(DbError::Kind::Statement, why);
    }
    PQclear(r);
    return nullptr;
}

void PgConnection::boundAnswers(qint64 ms, qint64 bytes) {
    m_bounds.emplace();
    m_bounds->clock.start();
    m_bounds->ms = ms;
    m_bounds->bytes = bytes;
    m_bounds->heldBefore = heldByProgram();
}

void PgConnection::checkAnswerBounds() {
    if (!m_bounds)
        return;
    QString why;
    const qint64 now = m_bounds->clock.elapsed();
    if (now > m_bounds->ms) {
        why = statementTimeText();
    } else if (++m_bounds->readsUnweighed >= kWeighEveryReads || now - m_bounds->weighedAt >= kWeighEveryMs) {
        m_bounds->readsUnweighed = 0;
        m_bounds->weighedAt = now;
        if (heldByProgram() - m_bounds->heldBefore > m_bounds->bytes)
            why = answerTooLargeText(m_bounds->bytes);
    }
    if (why.isEmpty())
        return;
    m_bounds.reset();
    // A server blocked sending a row reads no cancel until the row is sent:
    // the session is ended instead, and its memory (the server's and libpq's)
    // goes with it.
    try {
        lost();
    } catch (const DbError&) {
    }
    throw DbError(DbError::Kind::Statement, why);
}

void PgConnection::endRows() {
    if (!m_pgRows || !m_pg)
        return;
    if (PGcancel* cancel = PQgetCancel(m_pg)) {
        char err[256];
        PQcancel(cancel, err, sizeof err);
        PQfreeCancel(cancel);
    }
    bool cancelled = true;
    PGresult* r;
    while (awaitAnswer(false, cancelled) && (r = PQgetResult(m_pg)) != nullptr)
        PQclear(r);
    m_pgRows = false;
}

} // namespace lv::db
