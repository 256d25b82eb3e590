// A connection to a database on a PostgreSQL server: the locks that keep the
// programs' promises (one writer at a time, exclusive mode), waiting for the
// server's answers without freezing the program, a broken connection made
// again, and a commit whose answer was lost told stored or not. Opening it
// is in PgConnect.cpp.
#include "core/db/pg/PgConnection.h"

#include "core/db/Schema.h"
#include "core/db/ServerNames.h"
#include "core/db/pg/PgPresence.h"
#include "core/db/pg/PgResults.h"
#include "core/db/pg/PgStatement.h"
#include "core/db/pg/PgWaiting.h"
#include "core/util/Clock.h"
#include "core/util/Messages.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>

#include <libpq-fe.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lv::db {

namespace {

// How long a commit whose answer was lost waits for the server to answer
// again, so that its user hears whether it was stored rather than a doubt.
std::atomic<int> g_doubtWaitMs{20000};

std::atomic<bool> g_loseNextCommitAnswer{false};
std::function<void(CommitMoment, int)> g_commitHook;
std::atomic<unsigned> g_connectionNumber{0};

QString notOursOnServer(const Location& where) {
    return QStringLiteral("База данных на сервере не является базой данных программы:\r%1").arg(where.display());
}

// The first value of a request's result, as text; throws its failure.
QString firstText(PgConnection& c, const QByteArray& sql) {
    PGresult* r = c.request([&](PGconn* pg) { return PQsendQuery(pg, sql.constData()); }, QString::fromUtf8(sql));
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const QString v =
        ok && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!ok)
        throw DbError(DbError::Kind::Statement, why, QString::fromUtf8(sql));
    return v;
}

} // namespace

int serverDoubtWaitMs() {
    return g_doubtWaitMs;
}

void setServerDoubtWaitMs(int ms) {
    g_doubtWaitMs = ms;
}

void loseNextCommitAnswerForTest() {
    g_loseNextCommitAnswer = true;
}

PgConnection::PgConnection(Connection& front)
    : m_front(front), m_markKey(qint64(QRandomGenerator::system()->generate64() >> 1) | 1) {}

PgConnection::~PgConnection() {
    close();
}

std::unique_ptr<StatementBackend> PgConnection::prepare(const QString& sql, bool persistent) {
    return std::make_unique<PgStatement>(m_front, *this, sql, persistent);
}

void PgConnection::commit() {
    endWrite(true);
}

void PgConnection::rollback() {
    noteWrite();
    endWrite(false);
}

void PgConnection::exec(const QByteArray& sql) {
    noteWrite(); // whatever it is: a read sent ahead of it is asked again
    PGresult* r = request([&](PGconn* pg) { return PQsendQuery(pg, sql.constData()); }, QString::fromUtf8(sql));
    const ExecStatusType st = PQresultStatus(r);
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw DbError(DbError::Kind::Statement, why, QString::fromUtf8(sql));
}

int liveServerConnections(Connection& c) {
    return serverOf(c)->othersConnected();
}

int PgConnection::othersConnected() {
    // Every session of a role (server processes of their own have none) on
    // this database, but this program's own.
    const QByteArray sql = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                           "usesysid IS NOT NULL AND pid <> pg_backend_pid() AND pid NOT IN (" +
                           ownBackends(m_front.location()) + ")";
    return firstText(*this, sql).toInt();
}

void PgConnection::connectNow() {
    if (m_pgTag.isEmpty())
        m_pgTag = programTag() + QLatin1Char(':') + QString::number(g_connectionNumber.fetch_add(1));
    m_pg = connectServer(m_front.location(), m_pgTag, m_front.sessionSettings());
    ++m_pgSession;
    ++m_preparedEpoch;
    m_pgBusy = m_pgRows = false;
    m_beginSent = false;
    dropQueue();
}

void PgConnection::open() {
    try {
        connectNow();
        if (m_front.programDatabase()) {
            // The server's catalog lists every table, whoever may read it.
            const int tables = firstText(*this, "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() "
                                                "AND tablename IN ('tuser', 'tparapl')")
                                   .toInt();
            if (tables != 2) {
                const int any =
                    firstText(*this, "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()").toInt();
                throw DbError(DbError::Kind::NotDatabase,
                              any == 0 ? QStringLiteral("База данных на сервере пуста:\r%1\rСоздайте в ней базу "
                                                        "программы командой LorvaneDb create.")
                                             .arg(m_front.location().display())
                                       : notOursOnServer(m_front.location()));
            }
            m_front.structureIs(firstText(*this, "SELECT snachInt FROM tParApl WHERE ParKod=100").toDouble());
        }
        if (m_front.mode() != OpenMode::ReadOnly) {
            const bool exclusive = m_front.mode() == OpenMode::Exclusive;
            acquirePresence(m_front.location(), exclusive);
            m_holdsPresence = true;
            noteBackend(m_front.location(), PQbackendPID(m_pg), true);
            // No program of ours holds it now; a connection of one that has
            // just closed may still be on its way out of the server's list.
            int others = exclusive ? othersConnected() : 0;
            for (int wait = 0; others > 0 && wait < 40; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                others = othersConnected();
            }
            if (others > 0)
                throw DbError(DbError::Kind::Locked, othersConnectedText(others));
        }
    } catch (...) {
        close();
        throw;
    }
}

void PgConnection::close() {
    const int backend = m_pg ? PQbackendPID(m_pg) : 0;
    if (m_pg) {
        // Whatever is open is rolled back by the server with the session.
        PQfinish(m_pg);
        m_pg = nullptr;
    }
    if (m_holdsPresence) {
        noteBackend(m_front.location(), backend, false);
        releasePresence(m_front.location());
        m_holdsPresence = false;
    }
}

bool PgConnection::awaitAnswer(bool cancellable, bool& cancelled) {
    Waiting wait(m_front.location(), cancellable, QStringLiteral("Ожидание ответа сервера базы данных:\r%1"));
    while (PQisBusy(m_pg)) {
        if (!pollSocket(PQsocket(m_pg), POLLIN, wait.sliceMs()))
            return false;
        if (!PQconsumeInput(m_pg))
            return false;
        checkAnswerBounds();
        if (wait.tick() && cancellable && !cancelled) {
            cancelled = true;
            if (PGcancel* cancel = PQgetCancel(m_pg)) {
                char err[256];
                PQcancel(cancel, err, sizeof err);
                PQfreeCancel(cancel);
            }
        }
    }
    return PQstatus(m_pg) == CONNECTION_OK;
}

void PgConnection::lost() {
    // The server's or libpq's own text of it (the server stopped, the
    // network failed) says no more than the sentence here.
    const bool inTransaction = transactionOpen();
    m_pgBusy = m_pgRows = false;
    m_beginSent = false;
    m_pgXid = 0; // gone with the session; a Transaction still open is ended by its owner
    m_pgMark = 0;
    ++m_breaks;
    dropQueue();
    if (m_pg) {
        m_pgLostBackend = PQbackendPID(m_pg);
        PQfinish(m_pg);
        m_pg = nullptr;
    }
    throw DbError(DbError::Kind::Lost,
                  QStringLiteral("Связь с сервером базы данных прервалась:\r%1\r%2Когда сервер снова будет доступен, "
                                 "повторите действие: программа подключится к нему сама.")
                      .arg(m_front.location().display(),
                           inTransaction ? QStringLiteral("Начатое действие не сохранено: из него ничего не "
                                                          "записано.\r")
                                         : QString()));
}

bool PgConnection::closedByServer() {
    // While a request's answer is read, what waits on the socket is that
    // answer: nothing to look at here.
    if (m_pgBusy || m_pgRows)
        return false;
    // A server that stops or restarts ends its idle sessions: each says why
    // (a notice to libpq, dropped) and closes its end. libpq learns it only
    // by reading, so a request sent now would fail. Whatever is there is read
    // now, before anything is sent; answers to reads queued ahead are only
    // buffered by this, and read as before.
    for (int reads = 0; reads < 16; ++reads) {
        pollfd p{PQsocket(m_pg), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        if (!PQconsumeInput(m_pg) || PQstatus(m_pg) != CONNECTION_OK)
            return true;
    }
    return false;
}

void PgConnection::noteSent(const QString& sql) {
    if (sql.startsWith(QLatin1String("BEGIN")))
        m_beginSent = true;
    else if (sql == QLatin1String("COMMIT") || sql == QLatin1String("ROLLBACK"))
        m_beginSent = false;
}

void PgConnection::ensureLive() {
    if (m_pg && PQstatus(m_pg) == CONNECTION_OK && !closedByServer())
        return;
    // An open transaction went with the connection: the action is lost
    // whole, never begun again on a new one.
    if (transactionOpen())
        lost();
    // Nothing of a transaction reached the server: the request goes on a new
    // connection. Reads queued ahead went with the old one; each is asked
    // again by the statement that takes it.
    if (m_pg) {
        m_pgLostBackend = PQbackendPID(m_pg);
        PQfinish(m_pg);
        m_pg = nullptr;
    }
    try {
        connectNow();
    } catch (const DbError& e) {
        // Said once, in the open's own words (the server unreachable, a
        // password changed since, ...).
        throw DbError(DbError::Kind::Lost, e.text());
    }
    // The server process of the broken connection, if the server still has
    // it (the network broke, the server did not), may hold a transaction
    // open and the write lock with it: it is ended. Only that process of this
    // very connection, known by its unique name.
    if (m_pgLostBackend > 0) {
        const int old = std::exchange(m_pgLostBackend, 0);
        const QByteArray tag = m_pgTag.toUtf8();
        const QByteArray pid = QByteArray::number(old);
        const char* values[] = {tag.constData()};
        PGresult* r = request(
            [&](PGconn* pg) {
                return PQsendQueryParams(pg,
                                         ("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = " + pid +
                                          " AND application_name = $1 AND pid <> pg_backend_pid()")
                                             .constData(),
                                         1, nullptr, values, nullptr, nullptr, 0);
            },
            QStringLiteral("pg_terminate_backend"));
        PQclear(r);
    }
    if (m_holdsPresence) {
        noteBackend(m_front.location(), PQbackendPID(m_pg), true);
        renewPresence(m_front.location());
    }
    if (m_doubt.xid != 0)
        resolveDoubt(false);
}

void PgConnection::sendRequest(const std::function<int(pg_conn*)>& send, const QString& sql) {
    if (m_pgBusy || m_pgRows)
        throw busyNow(sql);
    ensureLive();
    ++m_roundTrips;
    if (m_requestLog)
        m_requestLog(sql);
    noteSent(sql);
    if (send(m_pg))
        return;
    if (PQstatus(m_pg) != CONNECTION_OK)
        lost();
    throw DbError(DbError::Kind::Statement, pgErrorText(m_pg), sql);
}

pg_result* PgConnection::readCommand(bool cancellable, bool& cancelled) {
    PGresult* last = nullptr;
    for (;;) {
        if (!awaitAnswer(cancellable, cancelled)) {
            PQclear(last);
            lost();
        }
        PGresult* r = PQgetResult(m_pg);
        if (!r)
            return last;
        // The first failure stands; otherwise the last statement's result.
        if (last && failedStatus(PQresultStatus(last))) {
            PQclear(r);
            continue;
        }
        PQclear(last);
        last = r;
    }
}

pg_result* PgConnection::request(const std::function<int(pg_conn*)>& send, const QString& sql, bool cancellable,
                                 bool pipelinable) {
    if (!m_queue.empty()) {
        if (!pipelinable) {
            // Reads left queued outside a transaction on a connection the
            // server has closed since are dropped with it (ensureLive).
            ensureLive();
            syncQueue();
        } else {
            QString failure, failedSql;
            PGresult* r = pipelineRound(&send, sql, cancellable, failure, failedSql);
            if (!failure.isEmpty()) {
                PQclear(r);
                throw DbError(DbError::Kind::Statement, failure, failedSql);
            }
            return r;
        }
    }
    sendRequest(send, sql);
    m_pgBusy = true;
    bool cancelled = false;
    PGresult* last = readCommand(cancellable, cancelled);
    m_pgBusy = false;
    if (PQstatus(m_pg) != CONNECTION_OK || endsTheSession(last)) {
        PQclear(last);
        lost();
    }
    if (!last)
        last = PQmakeEmptyPGresult(m_pg, PGRES_COMMAND_OK);
    if (cancelled && failedStatus(PQresultStatus(last))) {
        PQclear(last);
        throw DbError(DbError::Kind::Statement, QStringLiteral("Запрос прерван пользователем."), sql);
    }
    return last;
}

void PgConnection::begin() {
    // Every writing transaction of the programs takes the write lock first
    // (PgPresence.cpp), so writers go one at a time as on the file. The
    // server transaction's number comes in the same answer: a commit whose
    // answer is lost is looked up by it.
    PGresult* r = nullptr;
    const QByteArray lock =
        m_takesWriteLock ? writeLockSql() : QByteArray("SELECT txid_current(), ") + serverClockSql();
    // The transaction's mark goes first: written before the write lock is
    // taken, it keeps no other writer waiting.
    const std::vector<QByteArray> marks = markStatements();
    QByteArray sql = "BEGIN; ";
    for (const QByteArray& m : marks)
        sql += m + "; ";
    sql += lock;
    QString failure, failedSql;
    if (m_queue.empty()) {
        r = request([&](PGconn* pg) { return PQsendQuery(pg, sql.constData()); }, QString::fromUtf8(sql));
    } else {
        // Reads sent ahead of the transaction go in the same round trip.
        queueControl(QStringLiteral("BEGIN"));
        for (const QByteArray& m : marks)
            queueControl(QString::fromUtf8(m));
        const std::function<int(PGconn*)> send = [&](PGconn* pg) {
            return PQsendQueryParams(pg, lock.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        };
        r = pipelineRound(&send, QString::fromUtf8(sql), false, failure, failedSql);
    }
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (failure.isEmpty() && st == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        m_pgXid = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
        noteServerClock(std::strtoll(PQgetvalue(r, 0, 1), nullptr, 10));
        PQclear(r);
        return;
    }
    const bool noRow = failure.isEmpty() && st == PGRES_TUPLES_OK;
    const QString why = !failure.isEmpty() ? failure : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    m_pgMark = 0;
    try {
        exec("ROLLBACK");
    } catch (const DbError&) {
    }
    if (why.contains(QLatin1String("lock timeout")))
        throw DbError(DbError::Kind::Locked,
                      QStringLiteral("База данных занята другой программой (database is locked)"),
                      QString::fromUtf8(sql));
    const LockTable table = noRow ? LockTable::NoRow : lockTableState(*this);
    if (table == LockTable::Usable)
        throw DbError(DbError::Kind::Statement, why, QString::fromUtf8(sql));
    // A database without the lock table (or its row) is written by no
    // program that shares it with others: only by one that has it
    // exclusively (the structure upgrade that makes the table, a database
    // being made, its repair) and by the tools' own connections, which are no
    // program's (LorvaneDb's rights).
    if ((m_holdsPresence && !m_front.isExclusive()) || table == LockTable::NoRight)
        throw lockTableRefusal(*this, m_front.location(), table);
    r = request([&](PGconn* pg) { return PQsendQuery(pg, "BEGIN; SELECT txid_current()"); },
                QStringLiteral("BEGIN; SELECT txid_current()"));
    const bool begun = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    m_pgXid = begun ? std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) : 0;
    const QString refused = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!begun)
        throw DbError(DbError::Kind::Statement, refused, QStringLiteral("BEGIN"));
}

void PgConnection::noteServerClock(qint64 serverMs) {
    // The answer came back a fraction of a millisecond after the server read
    // its clock: close enough for dating what the programs write.
    m_clockRead = serverMs;
    m_sinceClockRead.start();
}

std::optional<qint64> PgConnection::serverClockMs() {
    // A steady clock drifts from the server's by some milliseconds an hour:
    // outside a transaction a reading older than a few minutes is taken anew.
    constexpr qint64 kReadingKeptMs = 5 * 60 * 1000;
    const bool stale =
        !m_sinceClockRead.isValid() || (m_front.transactionDepth() == 0 && m_sinceClockRead.elapsed() > kReadingKeptMs);
    if (stale && m_pg && !m_pgRows) {
        try {
            const QElapsedTimer asked = [] {
                QElapsedTimer t;
                t.start();
                return t;
            }();
            const qint64 server = firstText(*this, "SELECT " + serverClockSql()).toLongLong();
            // Read halfway through the round trip, near enough.
            noteServerClock(server + asked.elapsed() / 2);
        } catch (const DbError&) {
            // The server does not answer: whatever is dated now fails with
            // its first statement.
        }
    }
    if (!m_sinceClockRead.isValid())
        return computerNowMs();
    return m_clockRead + m_sinceClockRead.elapsed();
}

void PgConnection::recordPresence() {
    int kind = 0, pid = 0;
    QByteArray name;
    if (!m_holdsPresence || m_front.transactionDepth() == 0 || !unrecordedPresence(m_front.location(), kind, pid, name))
        return;
    // In the transaction that made the lock table: a program that finds the
    // table finds this one's presence too. Counted as recorded from now: were
    // the transaction undone, the table would be gone with the row.
    const QByteArray sql = "INSERT INTO tblockingapl (kind, pid, appname) VALUES (" + QByteArray::number(kind) + ", " +
                           QByteArray::number(pid) + ", $1)";
    PGresult* r = request(
        [&](PGconn* pg) {
            const char* values[] = {name.constData()};
            return PQsendQueryParams(pg, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
        },
        QString::fromUtf8(sql), false, true);
    const bool stored = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!stored)
        throw DbError(DbError::Kind::Statement, why, QString::fromUtf8(sql));
    presenceRecorded(m_front.location());
}

std::vector<QByteArray> PgConnection::markStatements() {
    m_pgMark = 0;
    if (!m_takesWriteLock)
        return {};
    std::vector<QByteArray> sql;
    if (m_markSession != m_pgSession || !m_pg) {
        // Asked once a session: a database of an older structure, or one
        // being made, has no marks yet.
        PGresult* r = request(
            [](PGconn* pg) {
                return PQsendQueryParams(pg,
                                         "SELECT COALESCE(has_table_privilege(to_regclass('tcommitmark'), "
                                         "'INSERT, UPDATE, DELETE'), false)",
                                         0, nullptr, nullptr, nullptr, nullptr, 0);
            },
            QStringLiteral("tCommitMark"), false, true);
        m_markable = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't';
        PQclear(r);
        m_markSession = m_pgSession;
        // The rows of connections long gone (a month without a commit).
        if (m_markable)
            sql.push_back("DELETE FROM tcommitmark WHERE marked_at < extract(epoch FROM now())::bigint - 2678400");
    }
    if (!m_markable)
        return {};
    m_pgMark = ++m_marks;
    sql.push_back("INSERT INTO tcommitmark (conn_key, mark, marked_at) VALUES (" + QByteArray::number(m_markKey) +
                  ", " + QByteArray::number(m_pgMark) +
                  ", extract(epoch FROM now())::bigint) ON CONFLICT (conn_key) DO UPDATE SET mark = EXCLUDED.mark, "
                  "marked_at = EXCLUDED.marked_at");
    return sql;
}

void PgConnection::endWrite(bool commit) {
    const qint64 xid = std::exchange(m_pgXid, 0);
    const qint64 mark = std::exchange(m_pgMark, 0);
    m_beginSent = false;
    if (!commit) {
        // What was queued is undone with the rest, failed or not.
        if (!m_queue.empty()) {
            try {
                QString failure, failedSql;
                PQclear(pipelineRound(nullptr, {}, false, failure, failedSql));
            } catch (const DbError&) {
            }
        }
        // A broken connection has already rolled back with its session.
        if (m_pg && PQstatus(m_pg) == CONNECTION_OK && !m_pgBusy && !m_pgRows) {
            ++m_roundTrips;
            if (m_requestLog)
                m_requestLog(QStringLiteral("ROLLBACK"));
            PGresult* r = PQexec(m_pg, "ROLLBACK");
            PQclear(r);
        }
        return;
    }
    const bool loseAnswer = g_loseNextCommitAnswer.exchange(false);
    if (loseAnswer) // the commit alone on the wire, its answer the one lost
        syncQueue();
    PGresult* r = nullptr;
    bool commitSent = false;
    try {
        r = request(
            [&](PGconn* pg) {
                // With whatever was queued: the transaction's last writes
                // and its commit go in one round trip.
                if (g_commitHook)
                    g_commitHook(CommitMoment::Before, PQbackendPID(pg));
                const int sent = PQsendQueryParams(pg, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
                commitSent = sent != 0;
                if (g_commitHook) {
                    // Sent for good: what is queued goes out with it.
                    PQflush(pg);
                    std::exchange(g_commitHook, {})(CommitMoment::Sent, PQbackendPID(pg));
                }
                if (sent && loseAnswer) {
                    // As a network that fails just then: the server has the
                    // commit and answers, and the answer never arrives (the
                    // socket is replaced by one whose other end is gone).
                    pollfd p{PQsocket(pg), POLLIN, 0};
                    ::poll(&p, 1, 10000);
                    int ends[2];
                    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0) {
                        ::close(ends[1]);
                        ::dup2(ends[0], PQsocket(pg));
                        ::close(ends[0]);
                    }
                }
                return sent;
            },
            QStringLiteral("COMMIT"), false, true);
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::Lost || xid == 0 || !commitSent)
            throw;
        // The transaction is over, one way or the other.
        m_front.transactionEnded();
        m_doubt = {xid, mark};
        if (resolveDoubt(true))
            return;
        throw;
    }
    const ExecStatusType st = PQresultStatus(r);
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    const QByteArray tag = PQcmdStatus(r);
    PQclear(r);
    if (st != PGRES_COMMAND_OK)
        throw DbError(DbError::Kind::Statement, why, QStringLiteral("COMMIT"));
    // A transaction in which a statement failed is rolled back by the server,
    // and its COMMIT answered with ROLLBACK: nothing of it was stored.
    if (tag != "COMMIT")
        throw DbError(DbError::Kind::Statement,
                      QStringLiteral("Сервер базы данных отменил действие: одна из его команд не выполнилась, и "
                                     "ничего из него не сохранено."),
                      QStringLiteral("COMMIT"));
}

PgConnection::ColumnSpellings& PgConnection::columnSpellings() {
    if (m_spellings.session != m_pgSession)
        m_spellings = ColumnSpellings{m_pgSession, false, {}};
    return m_spellings;
}

void PgConnection::settleDoubt() {
    if (m_doubt.xid == 0)
        return;
    // A broken connection asks it as it is made again; a live one (the
    // server answered, the transaction was still being ended) asks it now.
    if (!m_pg || PQstatus(m_pg) != CONNECTION_OK)
        ensureLive();
    else
        resolveDoubt(false);
}

bool PgConnection::resolveDoubt(bool waitForServer) {
    // The connection broke between the commit and its answer. The
    // transaction's own mark tells whether the server stored it: never its
    // number alone, which a server that crashed before the commit reached
    // its disk gives again to the next transaction. Asked as soon as the
    // server answers again; the first time, waited for a while (shown), so
    // that the user hears stored or not stored, not a doubt.
    const Doubt doubt = m_doubt;
    Waiting wait(m_front.location(), false,
                 QStringLiteral("Связь с сервером прервалась в момент сохранения. Ожидание сервера:\r%1"));
    Fate fate = Fate::Unknown;
    for (;;) {
        try {
            if (!m_pg || PQstatus(m_pg) != CONNECTION_OK) {
                m_doubt = {}; // not asked again by the reconnection itself
                ensureLive();
            }
            // Its server process may still be ending it (the network broke,
            // the server did not): its mark is read once it is over. A number
            // the server has not given since its start is no transaction of
            // its; one too old to be known is over.
            const QByteArray xid = QByteArray::number(doubt.xid);
            if (firstText(*this, "SELECT CASE WHEN " + xid +
                                     " >= txid_snapshot_xmax(txid_current_snapshot()) THEN 'over' ELSE "
                                     "COALESCE(txid_status(" +
                                     xid + "), 'over') END") != QLatin1String("in progress")) {
                fate = fateOfMark(doubt.mark);
                break;
            }
        } catch (const DbError& e) {
            if (e.kind() != DbError::Kind::Lost && e.kind() != DbError::Kind::Missing) {
                m_doubt = doubt;
                throw;
            }
        }
        if (!waitForServer || wait.elapsed() > g_doubtWaitMs.load()) {
            m_doubt = doubt;
            throw DbError(DbError::Kind::InDoubt,
                          QStringLiteral("Связь с сервером базы данных прервалась в момент сохранения:\r%1\r"
                                         "Сохранено ли действие, программа узнает, когда сервер снова ответит, и "
                                         "скажет об этом.")
                              .arg(m_front.location().display()));
        }
        // Between two tries the wait stays on the screen.
        for (const qint64 until = wait.elapsed() + 500; wait.elapsed() < until;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait.sliceMs()));
            wait.tick();
        }
    }
    m_doubt = {};
    const bool committed = fate == Fate::Stored;
    const QString unknown = QStringLiteral("Сохранено ли действие, узнать нельзя: программа считает его не "
                                           "сохраненным. Прежде чем повторить его, проверьте, нет ли его в базе.");
    if (!waitForServer) {
        // Asked on a later action: the user hears it now.
        if (const DoubtResolvedHandler& told = doubtResolvedHandler())
            told(m_front.location(), committed);
        else
            ShowMessage(QStringLiteral("Действие, при сохранении которого прервалась связь с сервером базы данных, ") +
                        (fate == Fate::Stored      ? QStringLiteral("сохранено.")
                         : fate == Fate::NotStored ? QStringLiteral("не сохранено: повторите его.")
                                                   : QStringLiteral("может быть не сохранено.\r") + unknown));
        return committed;
    }
    if (!committed)
        throw DbError(
            DbError::Kind::Lost,
            QStringLiteral("Связь с сервером базы данных прервалась в момент сохранения:\r%1\r")
                    .arg(m_front.location().display()) +
                (fate == Fate::NotStored ? QStringLiteral("Действие не сохранено: повторите его.") : unknown));
    return true;
}

PgConnection::Fate PgConnection::fateOfMark(qint64 mark) {
    if (mark == 0)
        return Fate::Unknown;
    // Only this connection writes its row, and it writes nothing else before
    // the doubt is settled: the row holds the mark of its last stored
    // transaction.
    QString stored;
    try {
        stored = firstText(*this, "SELECT mark FROM tcommitmark WHERE conn_key = " + QByteArray::number(m_markKey));
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Lost || e.kind() == DbError::Kind::Missing)
            throw;
        return Fate::Unknown;
    }
    return stored == QString::number(mark) ? Fate::Stored : Fate::NotStored;
}

void onNextCommitForTest(std::function<void(CommitMoment, int)> hook) {
    g_commitHook = std::move(hook);
}

} // namespace lv::db
