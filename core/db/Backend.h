#pragma once

// What the front of the database layer (Connection, Statement, Query,
// Transaction) asks of an engine. Each engine is a wing of its own
// (core/db/sqlite, core/db/pg) implementing these; the front converts values
// and keeps the rules, the wing only speaks to its engine.
#include "core/db/DbError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace lv::db {

class Dialect;
class StatementBackend;

// A read sent ahead of its run (StatementBackend::prefetch): its answer comes
// with the next round trip, and the statement's next run with the same values
// takes it instead of asking again. Dropped, it is not taken: once every
// handle that sent it (Read) went without taking it.
struct ReadAheadTicket {
    virtual ~ReadAheadTicket() = default;
    bool dropped = false;
    int holders = 0; // the handles holding it, not taken
};

// One prepared statement on an engine. Values reach it already in the form
// the database keeps (Statement converts them once): NULL, an integer, a
// real, a text in UTF-8 or bytes. Parameters are numbered from 1, as they
// stand in the text, one number per distinct name.
class StatementBackend {
public:
    virtual ~StatementBackend() = default;

    virtual int parameterCount() const = 0;
    // The number of a parameter given by its name with its colon; 0 when
    // the statement holds none such.
    virtual int parameterIndex(const char* name) const = 0;
    // Its name with the colon; empty for a "?".
    virtual QString parameterName(int pos) const = 0;

    virtual void bindNull(int pos) = 0;
    virtual void bindInt(int pos, qint64 v) = 0;
    virtual void bindReal(int pos, double v) = 0;
    virtual void bindText(int pos, const QByteArray& utf8) = 0;
    virtual void bindBytes(int pos, const QByteArray& bytes) = 0;

    // Runs the statement up to its first row (the whole of it when it gives
    // none); throws DbError. Every parameter has been bound.
    virtual void exec() = 0;
    // Runs the statement where its answer need not be awaited: an engine
    // that can go on without it (a server, inside a transaction) sends it
    // with the next statement that waits, which throws its failure. No rows,
    // no count of changed rows. `failureText`, when given, heads the text
    // of its failure, found now or later. By default, exec().
    virtual void send(const QString& failureText) {
        try {
            exec();
        } catch (const DbError& e) {
            if (failureText.isEmpty())
                throw;
            throw DbError(e.kind(), failureText + QLatin1Char('\r') + e.text(), e.sql());
        }
    }
    // Sends the read with the values bound now, its answer not awaited: an
    // engine that waits for each answer (a server) takes it along with the
    // next request that waits. Null where the read is as cheap at its run
    // (the file) or cannot go ahead (a write, rows read one at a time).
    virtual std::shared_ptr<ReadAheadTicket> prefetch() { return nullptr; }
    // Moves onto the next row (the first one after exec()); false after the
    // last.
    virtual bool next() = 0;
    virtual bool onRow() const = 0;
    // A value of the current row: an integer as qlonglong, a real as double
    // (a whole number the engine holds as exact may come as qlonglong), a
    // text as QString, bytes as QByteArray, NULL as a null QString.
    virtual QVariant value(int i) const = 0;
    virtual qint64 intAt(int i) const = 0;
    virtual double doubleAt(int i) const = 0;
    virtual int columnCount() const = 0;
    virtual const char* columnNameUtf8(int i) const = 0;
    // What the current row's values take as the engine holds them, before
    // any is converted: texts and bytes by their length, other values by
    // eight bytes. 0 without a row.
    virtual qint64 rowBytes() const = 0;
    // Rows the last exec() changed.
    virtual int changes() const = 0;
    // Lets go of the rows and of the read snapshot they hold.
    virtual void finish() = 0;
    // Its rows are still open, or the answer of a read sent ahead is still
    // to be taken: a connection that lets go of statements it keeps does
    // not let go of this one.
    virtual bool inUse() const = 0;
    // Planned again every so many runs, for a statement whose best plan
    // follows how much its tables hold while they may grow fast (a register
    // a batched posting fills from nothing): a server's plan kept from when
    // they were small walks them whole once they are not. The file's engine
    // plans each statement once, well.
    virtual void setPlannedAgainAsTablesGrow(bool on) { (void)on; }
    // An insert that names its row's ID gives one its table's counter gave
    // already (Dialect::nextIdSql): the counter needs no raising after it.
    // Where the engine takes the largest ID by itself, nothing to do.
    virtual void setIdFromCounter() {}
    // The rows of the next runs are read one at a time from the engine as
    // next() asks, whatever the size of the result; `cancellable`: the user
    // may stop a long wait for them. A file's rows always come so.
    virtual void setStreamed(bool on, bool cancellable) {
        (void)on;
        (void)cancellable;
    }
};

// Rows of one table written the fastest way an engine takes many at once (a
// server's COPY): values added row by row in the columns' order, in the form
// the database keeps them (the front converts them as it binds a
// statement's). Nothing is stored before finish(), which awaits the engine
// and throws DbError; dropped unfinished, it stores nothing.
class RowStream {
public:
    virtual ~RowStream() = default;
    virtual void addNull() = 0;
    virtual void addInt(qint64 v) = 0;
    virtual void addReal(double v) = 0;
    virtual void addText(const QByteArray& utf8) = 0;
    virtual void addBytes(const QByteArray& bytes) = 0;
    virtual void endRow() = 0;
    virtual void finish() = 0;
};

// One connection's engine side: opening and closing it, its statements, and
// the outermost transaction (begun taking the database's write lock, one
// writer at a time on both engines). The front (Connection) keeps the
// transaction depth, the statement cache and the rules.
class ConnectionBackend {
public:
    virtual ~ConnectionBackend() = default;

    // Throws DbError in the programs' words; leaves nothing open on failure.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual std::unique_ptr<StatementBackend> prepare(const QString& sql, bool persistent) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Transaction control inside the outermost transaction (savepoints).
    virtual void run(const QString& sql) = 0;
    // The end of a savepoint whose failure fails its caller's unit with it:
    // a server need not await the writes sent inside it now (they go with
    // the next request that waits, which throws their failure). By default,
    // run(sql).
    virtual void releaseJoined(const QString& sql) { run(sql); }
    // Everything the engine's log holds is in the database file (nothing to
    // do where the engine keeps its own log).
    virtual void copyLogIntoFile() {}
    // A stream of rows into a table, inside the open transaction; null where
    // the engine writes many rows no faster than by its statements (the file).
    virtual std::unique_ptr<RowStream> streamRows(const QString& table, const QStringList& columns) {
        (void)table;
        (void)columns;
        return nullptr;
    }
    // Records the program's presence in the open transaction (recordPresence).
    virtual void recordPresence() {}
    // The clock of an engine that has one of its own (a server's), in
    // milliseconds since 1970-01-01 UTC: in a writing transaction the moment
    // its write lock was taken moved on by the time since; outside one the
    // last reading moved on likewise. None where the programs date by the
    // computer's clock (the file).
    virtual std::optional<qint64> serverClockMs() { return std::nullopt; }
    // A commit whose answer a broken connection lost (see Connection).
    virtual bool inDoubt() const { return false; }
    virtual void settleDoubt() {}
};

} // namespace lv::db
