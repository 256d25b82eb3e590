/*
 * Reads register rows into memory and writes them back in two ways: by INSERT statements through
 * the database layer, and by COPY on a separate libpq connection. Tables are matched by position:
 * an index into registerTables() also picks the entry of a RegisterIds and of m_tables, so their
 * order must agree. IDs taken by largestRegisterIds() before new rows are written let a read pick
 * up just the later rows, and let a write delete such rows first. The libpq side keeps its first
 * error and skips the commands after it, so callers can check once after a series of steps.
 */
#include "bench/RegisterFloors.h"

#include "core/db/Query.h"
#include "core/db/Statement.h"
#include "core/db/Transaction.h"

#include <QElapsedTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <span>

namespace lv::bench {

// The order matters beyond this list: changing it while a RegisterIds or a set of read rows is
// held would pair them with the wrong tables.
const std::vector<QString>& registerTables() {
    static const std::vector<QString> tables{QStringLiteral("tRegDvigTMC"), QStringLiteral("tRegDvigToROL"),
                                             QStringLiteral("tRegRealTov"), QStringLiteral("tRegUslug"),
                                             QStringLiteral("tRegDvigBabos")};
    return tables;
}

// An empty register gives 0 through COALESCE instead of NULL, so a later "ID > 0" takes all rows
// with positive IDs.
RegisterIds largestRegisterIds(db::Connection& c) {
    RegisterIds ids;
    for (const QString& reg : registerTables())
        ids.push_back(db::scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(reg), {}, c).toLongLong());
    return ids;
}

// `after` must have an entry for `table`; unlike selectRows(), there is no fallback for a short
// list. Table 3 with the ID 40 gives "DELETE FROM tRegUslug WHERE ID > 40".
QString deleteAfterSql(size_t table, const RegisterIds& after) {
    return QStringLiteral("DELETE FROM %1 WHERE ID > %2").arg(registerTables()[table]).arg(after[table]);
}

namespace {

// A register's columns but its ID.
QStringList rowColumns(const QString& reg, db::Connection& c) {
    QStringList cols = db::columnNames(reg, c);
    // With the ID left out of both the reading and the INSERT, the rows can be written again
    // beside the originals without repeating their keys.
    cols.removeAll(QStringLiteral("ID"));
    return cols;
}

// The statement reading a register's rows in ID order, after the `table`th ID
// of `after` when it has one.
QString selectRows(const QStringList& cols, size_t table, const RegisterIds& after) {
    const QString reg = registerTables()[table];
    // An empty `after`, the default of RegisterRows::read(), leaves out the condition and reads
    // the whole register.
    const QString where = table < after.size() ? QStringLiteral(" WHERE ID > %1").arg(after[table]) : QString();
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY ID").arg(cols.join(QStringLiteral(", ")), reg, where);
}

} // namespace

RegisterRows RegisterRows::read(const RegisterIds& after, db::Connection& c) {
    RegisterRows out;
    for (size_t table = 0; table < registerTables().size(); ++table) {
        const QStringList cols = rowColumns(registerTables()[table], c);
        QStringList params;
        // Placeholders, selected columns and stored values all follow the order of `cols`, because
        // send() passes the values by position.
        for (const QString& col : cols)
            params << QLatin1Char(':') + col;
        Table t;
        t.insert =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(registerTables()[table], cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
        // Compared without regard to case, since PostgreSQL folds unquoted column names to lower
        // case while SQLite keeps them as declared.
        const auto at = [&](const char* name) {
            for (qsizetype i = 0; i < cols.size(); ++i)
                if (cols[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return i;
            return qsizetype(-1);
        };
        t.kindAt = at("kod_vid_doc");
        t.docAt = at("id_doc");
        db::Query q(selectRows(cols, table, after), c);
        q.exec();
        while (q.next()) {
            std::vector<QVariant> row;
            for (int i = 0; i < cols.size(); ++i)
                row.push_back(q.value(i));
            t.rows.push_back(std::move(row));
        }
        // A register without rows is kept as well, so that positions in m_tables still match
        // registerTables().
        out.m_tables.push_back(std::move(t));
    }
    return out;
}

qint64 RegisterRows::count() const {
    qint64 n = 0;
    for (const Table& t : m_tables)
        n += qint64(t.rows.size());
    return n;
}

std::pair<int, int> RegisterRows::document(size_t table, size_t row) const {
    const Table& t = m_tables[table];
    const std::vector<QVariant>& values = t.rows[row];
    return {t.kindAt >= 0 ? values[size_t(t.kindAt)].toInt() : -1, t.docAt >= 0 ? values[size_t(t.docAt)].toInt() : -1};
}

// The INSERT's text picks the kept statement, so rows of one register share it. The span only
// points into the stored row.
void RegisterRows::send(size_t table, size_t row, db::Connection& c) const {
    const std::vector<QVariant>& values = m_tables[table].rows[row];
    c.cachedQuery(m_tables[table].insert).sendValues(std::span<const QVariant>(values.data(), values.size()));
}

// The clock runs from before the transaction opens until after its commit, so the deletes and the
// commit are part of the time returned.
double RegisterRows::insertAll(db::Connection& c, const RegisterIds* replacing) const {
    QElapsedTimer t;
    t.start();
    db::Transaction tr(c);
    // The deletes come first: the new rows get IDs of their own, and deleting afterwards could
    // remove those just inserted.
    if (replacing)
        for (size_t table = 0; table < m_tables.size(); ++table)
            db::exec(deleteAfterSql(table, *replacing), {}, c);
    for (size_t table = 0; table < m_tables.size(); ++table)
        for (size_t row = 0; row < m_tables[table].rows.size(); ++row)
            send(table, row, c);
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

// ---------------------------------------------------------------------------

RawServer::RawServer(const db::Location& where) : m_pg(PQconnectdb(where.conninfo().toUtf8().constData())) {}

// libpq wants PQfinish even for a connection that failed to open, as its object still holds
// memory.
RawServer::~RawServer() {
    PQfinish(m_pg);
}

// The constructor does not look at the outcome of connecting; a failed connection is noticed and
// recorded on the first call here.
bool RawServer::ok() {
    if (m_error.isEmpty() && PQstatus(m_pg) != CONNECTION_OK)
        fail();
    return m_error.isEmpty();
}

void RawServer::exec(const QByteArray& sql) {
    if (!ok())
        return;
    PGresult* r = PQexec(m_pg, sql.constData());
    // A statement without a result set ends in COMMAND_OK, a SELECT in TUPLES_OK even when it
    // returns no rows.
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        fail();
    PQclear(r);
}

QByteArray RawServer::copyOut(const QByteArray& select) {
    QByteArray out;
    if (!ok())
        return out;
    PGresult* r = PQexec(m_pg, "COPY (" + select + ") TO STDOUT");
    const bool started = PQresultStatus(r) == PGRES_COPY_OUT;
    PQclear(r);
    // The error text belongs to the connection, not to the result, so fail() can still read it
    // after PQclear.
    if (!started) {
        fail();
        return out;
    }
    char* chunk = nullptr;
    int n = 0;
    // A positive value is the length of a chunk that libpq allocated and the caller must free. The
    // end of the data (-1) and an error (-2) both leave the loop; finishCopy() tells them apart.
    while ((n = PQgetCopyData(m_pg, &chunk, 0)) > 0) {
        out.append(chunk, n);
        PQfreemem(chunk);
    }
    finishCopy();
    return out;
}

void RawServer::copyIn(const QByteArray& table, const QByteArray& columns, const QByteArray& rows) {
    if (!ok())
        return;
    PGresult* r = PQexec(m_pg, "COPY " + table + " (" + columns + ") FROM STDIN");
    const bool started = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!started) {
        fail();
        return;
    }
    // Pieces may cut a row in two, as COPY reads its input as one stream. 2,621,440 bytes go out
    // as two pieces of 1,048,576 and one of 524,288.
    constexpr qsizetype kPiece = 1 << 20;
    for (qsizetype at = 0; at < rows.size(); at += kPiece)
        if (PQputCopyData(m_pg, rows.constData() + at, int(std::min(kPiece, rows.size() - at))) != 1)
            break;
    // The null message ends the data normally; a text there would make the server fail the COPY.
    PQputCopyEnd(m_pg, nullptr);
    finishCopy();
}

void RawServer::fail() {
    // The first error is kept, because those that follow are often just its consequences, such as
    // commands refused in an aborted transaction.
    if (m_error.isEmpty())
        m_error = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
}

void RawServer::finishCopy() {
    // Results have to be read until null before the connection takes another command. The COPY's
    // own outcome arrives here, too late for the status check at its start.
    while (PGresult* r = PQgetResult(m_pg)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            fail();
        PQclear(r);
    }
}

// ---------------------------------------------------------------------------

bool CopyRows::read(db::Connection& c, const RegisterIds& after, QString& error) {
    m_tables.clear();
    std::vector<QStringList> columns;
    for (const QString& reg : registerTables())
        columns.push_back(rowColumns(reg, c));
    // Being a separate connection, it sees committed rows only: what `c` has written in an open
    // transaction is not read.
    RawServer from(c.location());
    for (size_t table = 0; table < registerTables().size(); ++table)
        m_tables.push_back({registerTables()[table].toUtf8(), columns[table].join(QStringLiteral(", ")).toUtf8(),
                            from.copyOut(selectRows(columns[table], table, after).toUtf8())});
    // copyOut() has called ok() by now, so a failed connection is already in the error text.
    error = from.error();
    return from.ok();
}

double CopyRows::write(const db::Location& to, QString& error, const RegisterIds* replacing) const {
    RawServer server(to);
    // A run's connection knows its tables already: the first look at each is
    // not the writing's.
    for (const Table& t : m_tables)
        server.exec("SELECT " + t.columns + " FROM " + t.table + " LIMIT 0");
    if (!server.ok()) {
        error = server.error();
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    server.exec("BEGIN");
    if (replacing)
        for (size_t table = 0; table < m_tables.size(); ++table)
            server.exec(deleteAfterSql(table, *replacing).toUtf8());
    // After a failure the remaining copies and the COMMIT are skipped, and closing the connection
    // makes the server roll the transaction back.
    for (const Table& t : m_tables)
        server.copyIn(t.table, t.columns, t.rows);
    server.exec("COMMIT");
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The time of a failed write means nothing, so -1 is returned in its place.
    if (!server.ok()) {
        error = server.error();
        return -1;
    }
    return seconds;
}

} // namespace lv::bench
