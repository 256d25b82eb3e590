#pragma once

#include "core/db/Backend.h"
#include "core/db/Database.h"

#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace lv::db {

// Named parameters of a statement: {{":pDateDoc", date}, {":pName", name}}.
using Params = std::initializer_list<std::pair<const char*, QVariant>>;
// The same, kept for later (a list window re-runs its query on refresh).
using ParamList = std::vector<std::pair<QString, QVariant>>;

// A statement on a connection, on whichever engine it is: the one way every
// statement of the programs runs. Values are converted here, once, into what
// the database keeps (a QDate as the start of its day, a QDateTime in the
// stored form, true/false as 1/0, a null text or an invalid date as NULL,
// a text holding a NUL refused naming its field); the engine's wing binds,
// steps and reads. Values bound by name (or by position) stay bound until
// bound again, exec() runs the statement up to its first row, next() moves
// to each row in turn, and a failure throws DbError with the engine's text.
// A statement run again and again (the posting engine's reads and writes,
// the transaction statements, the event log) is kept prepared by the
// connection: Connection::cachedQuery, used through CachedQuery or Read.
class Statement {
public:
    // `persistent`: prepared to be run again and again while the connection
    // lasts; else for the one use of a Query.
    Statement(Connection& c, const QString& sql, bool persistent = true);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds by name (with or without the leading colon); a name the statement
    // does not hold is ignored. A QDate is stored as the start of its day, a
    // QDateTime in the stored form, a null text or an invalid date as NULL.
    Statement& bind(const QString& name, const QVariant& value);
    Statement& bind(Params params);
    Statement& bind(const ParamList& params);

    // Runs the statement up to its first row (all of it when it gives none);
    // throws DbError on failure, and when a parameter was never bound.
    Statement& exec();
    Statement& exec(Params params);
    // Binds values by position, in the order the placeholders stand in the
    // statement, and executes.
    Statement& execValues(std::initializer_list<QVariant> values);
    Statement& execValues(const QVariantList& values);
    Statement& execValues(std::span<const QVariant> values);

    // As exec(), for a write whose rows and count of changed rows are not
    // looked at: where the engine can go on without its answer (a server,
    // inside a transaction) it goes with the next statement that waits, many
    // in one round trip, and its failure is thrown there: at the latest by
    // the end of the enclosing savepoint or by the commit, so nothing after
    // a failed write is stored.
    // `failureText`, when given, heads the text of a failure found later.
    Statement& send(const QString& failureText = {});
    Statement& sendValues(std::initializer_list<QVariant> values);
    Statement& sendValues(std::span<const QVariant> values);

    // Sends the read with the values bound now, without awaiting its answer:
    // on a server it rides with the next request that waits, and the next
    // exec() with the same values takes that answer instead of asking again
    // (a round trip saved). The answer is the database as it stood then:
    // for reads that nothing the program writes meanwhile changes. Held by a
    // Read, which drops it if it is not taken. Null on the file, and where it
    // cannot go now (the read then runs at its exec()).
    std::shared_ptr<ReadAheadTicket> prefetch();
    std::shared_ptr<ReadAheadTicket> prefetch(Params params);

    // Moves to the next row (the first one after exec()); false after the last.
    bool next();
    // A value of the current row: an integer as qlonglong, a real as double,
    // a text as QString, NULL as a null QString. Invalid without a row.
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    // The value as a number, without a QVariant: for rows read by the thousand.
    qint64 intAt(int i) const;
    double doubleAt(int i) const;
    int toInt(const QString& name) const { return value(name).toInt(); }
    double toDouble(const QString& name) const { return value(name).toDouble(); }
    QString toString(const QString& name) const { return value(name).toString(); }
    bool isNull(const QString& name) const { return value(name).isNull(); }

    int columnCount() const;
    QString columnName(int i) const;
    // The same as the engine holds it (UTF-8), valid while the statement is.
    const char* columnNameUtf8(int i) const;
    // What the current row's values take in the engine before any is
    // converted (StatementBackend::rowBytes): a row too large to convert is
    // known before it is.
    qint64 rowBytes() const { return m_b->rowBytes(); }
    // Rows the last exec() changed.
    int numRowsAffected() const { return m_changes; }
    // The current row: its columns' names and values (the names alone
    // before the first row).
    QSqlRecord record() const;
    // See StatementBackend::setPlannedAgainAsTablesGrow.
    void setPlannedAgainAsTablesGrow(bool on) { m_b->setPlannedAgainAsTablesGrow(on); }
    // See StatementBackend::setIdFromCounter.
    void setIdFromCounter() { m_b->setIdFromCounter(); }
    // See Query::setStreamed.
    void setStreamed(bool on, bool cancellable) { m_b->setStreamed(on, cancellable); }
    const QString& sql() const { return m_sql; }

    // Ends the current use: the statement lets go of its rows and of the read
    // snapshot they hold. Bound values stay.
    void finish();

    // A use that may still read it (Rows, CachedQuery) holds it while it
    // lasts; held, its rows open or the answer of a read sent ahead still to
    // be taken, a statement the connection keeps is not let go of.
    void hold() { ++m_holders; }
    void letGo() { --m_holders; }
    bool inUse() const { return m_holders > 0 || m_b->inUse(); }

private:
    void bindAt(int pos, const QVariant& value);
    // A parameter as a refusal names it: its name with the colon, or its number.
    QString parameterLabel(int pos) const;
    // Throws when a parameter was never bound.
    void checkBound() const;
    void bindValues(std::span<const QVariant> values);
    int indexOf(const char* name) const;

    Connection& m_conn;
    std::unique_ptr<StatementBackend> m_b;
    QString m_sql;
    std::vector<bool> m_bound; // per parameter: bound at least once
    int m_changes = 0;
    int m_holders = 0;
};

} // namespace lv::db
