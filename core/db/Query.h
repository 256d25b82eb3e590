#pragma once

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Statement.h"

#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace lv::db {

// Start and end of a day, for day comparisons against stored date-times.
// dayEnd is the last moment of a day, never the end of a period: see periodEnd.
QDateTime dayStart(const QDate& d);
QDateTime dayEnd(const QDate& d);

// Where a period of days that ends on `lastDay` ends: the start of the next
// day, itself outside the period. Every period of days is compared as
// "col >= :pBeg AND col < :pEnd" with dayStart(first) and periodEnd(last):
// moments are stored with their milliseconds, so a period closed at a time of
// its last day would lose what follows it, and one closed at the next day's
// midnight would share that moment with the next period.
QDateTime periodEnd(const QDate& lastDay);

// The condition that the stored date-time `column` lies after `moment` (a
// parameter or a column). It is bounded above by the last moment a stored
// date-time can hold: the rows are the same, but a server's planner then
// takes the range for a narrow one whatever the moment, so that a statement
// kept prepared is planned once. With the bare lower bound the planner's
// guess of its rows grows with the register, and past some size the server
// plans the statement again at every execution, which costs more than the
// read of a few rows it plans.
QString afterMoment(const QString& column, const QString& moment);

// The stored form of a date-time: "yyyy-MM-ddTHH:mm:ss.zzz", local time. All
// date-times go into the database in this form so that comparisons, MAX and
// BETWEEN work on the text.
QString toDbDateTime(const QDateTime& dt);
// Reads a stored date-time back (the stored form, or a bare date).
QDateTime fromDbDateTime(const QVariant& v);

// The day of a stored date-time as text in SQL (see DayText). The only place
// that cuts the stored text: it is text on both engines, cut alike.
QString dayTextSql(const QString& expr, DayText form = DayText::Iso);

// Refuses a text that holds a NUL character, naming the field it was bound
// for (`param`: the parameter's name with its colon, or its number): the
// server cannot keep one, and the two engines keep the same texts.
void refuseNulText(const QString& text, const QString& sql, const QString& param);

// A real the database keeps: finite, within what its number columns sanely
// hold (the largest sum the program keeps, as the number parser allows). Both
// engines would keep more (an infinity, 1e308; NaN as empty on the file), and
// such a value would spoil every total after it.
bool isStorableNumber(double v);
// What is wrong with a number that is not storable, said to a user ("бесконечность, а в базе ...").
QString unstorableNumberText(double v);
// Refuses a real that is not storable, naming the field it was bound for
// (`param` as for refuseNulText).
void refuseUnstorableNumber(double v, const QString& sql, const QString& param);

// A statement on a connection. Every text, date and amount is bound as a named
// parameter; only integer IDs, kinds and codes may be written into the text.
// Failures throw DbError with the database's text. It runs as a Statement
// prepared for its one use, which gives the same values on every engine.
class Query {
public:
    explicit Query(Connection& c = current());
    Query(const QString& sql, Connection& c = current());
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& prepare(const QString& sql);
    // Binds by name (with or without the leading colon). A QDate is stored as
    // the start of its day; a QDateTime in the stored form.
    Query& bind(const QString& name, const QVariant& value);
    Query& bind(Params params);
    Query& bind(const ParamList& params);

    // Executes; throws DbError on failure.
    Query& exec();
    Query& exec(Params params);
    // Binds values by position, in the order the placeholders stand in the
    // statement, and executes: for statements run once per register row,
    // where looking placeholders up by name costs more than the insert.
    Query& execValues(std::initializer_list<QVariant> values);
    Query& execValues(std::span<const QVariant> values);
    // As exec(), for a write whose answer is not looked at (Statement::send).
    Query& send();

    bool next();
    // See Statement::rowBytes.
    qint64 rowBytes() const;
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    int toInt(const QString& name) const { return value(name).toInt(); }
    double toDouble(const QString& name) const { return value(name).toDouble(); }
    QString toString(const QString& name) const { return value(name).toString(); }
    QDateTime toDateTime(const QString& name) const { return fromDbDateTime(value(name)); }
    bool isNull(const QString& name) const { return value(name).isNull(); }

    int numRowsAffected() const;
    // The current row: its columns' names and values (the names alone
    // before the first row).
    QSqlRecord record() const;
    // Lets go of the rows read and of the read snapshot they hold.
    void finish();
    // Rows are read from the engine one at a time as next() asks, whatever
    // the size of the result (a statement typed by the user); `cancellable`:
    // the user may stop a long wait for them. Until the last row is read or
    // finish(), the connection serves nothing else.
    void setStreamed(bool on, bool cancellable = false);
    const QString& sql() const { return m_sql; }

private:
    Connection* m_conn;
    std::unique_ptr<Statement> m_st;
    QString m_sql;
    bool m_streamed = false;
    bool m_cancellable = false;
};

// A statement of the connection's cache (Connection::cachedQuery) for one
// use: prepared once per connection and kept while it is among the recently
// used, reset when this goes out of scope, so that a read never keeps its
// snapshot open after its caller is done. Two uses of one statement must not
// overlap.
class CachedQuery {
public:
    explicit CachedQuery(const QString& sql, Connection& c = current())
        : m_q(c.cachedQuery(sql, Connection::Kept::WhileRecent)) {
        m_q.hold();
    }
    ~CachedQuery() {
        m_q.finish();
        m_q.letGo();
    }
    CachedQuery(const CachedQuery&) = delete;
    CachedQuery& operator=(const CachedQuery&) = delete;

    Statement& operator*() { return m_q; }
    Statement* operator->() { return &m_q; }

private:
    Statement& m_q;
};

// Convenience one-liners.
void exec(const QString& sql, Params params = {}, Connection& c = current());
// A write whose answer is not looked at: on a server, inside a transaction, it
// goes with the next statement that waits (Statement::send).
void send(const QString& sql, Params params = {}, Connection& c = current());
// First column of the first row; an invalid QVariant when there is no row.
QVariant scalar(const QString& sql, Params params = {}, Connection& c = current());
// scalar() of a statement run again and again (a lookup per scanned code, per
// posted line): prepared once per connection, so its text is fixed and every
// value in it is bound.
QVariant cachedScalar(const QString& sql, Params params = {}, Connection& c = current());
// send() of a write run again and again (a posting's register rows, the event
// log, an unposting's deletes): prepared once per connection.
void cachedSend(const QString& sql, Params params = {}, Connection& c = current());
// The first row whole; nullopt when there is none.
std::optional<QSqlRecord> firstRow(const QString& sql, Params params = {}, Connection& c = current());
// Runs an INSERT and returns the ID of the new row. The statement must not end
// in ';' — " RETURNING ID" is appended.
qint64 insertReturningId(const QString& sql, Params params = {}, Connection& c = current());
// The same with parameters assembled at run time.
qint64 insertReturningId(const QString& sql, const ParamList& params, Connection& c = current());

// The current local date and time as the database engine reports it (the
// clock every workstation shares, where sessions are compared).
QDateTime engineNow(Connection& c = current());

// The moment the programs date by: on a server the server's clock, one for
// every computer (in a writing transaction the moment its write lock was
// taken, moved on by the time since: later than every commit before it);
// on the file the computer's own (core/util/Clock.h).
QDateTime clockNow(Connection& c = current());

// The text helpers below write for the dialect of the connection the
// statement runs on (the calling thread's by default).

// Case-insensitive (any alphabet) comparison or ordering of a text expression:
// "name" -> "name COLLATE RU_NOCASE" (on a server, its lower-case form). A
// comparison takes it on both sides: ci("name") + "=" + ci(":pName").
QString ci(const QString& expr, const Connection& c = current());

// `expr` rounded to `digits` decimal places (negative: tens, hundreds) in a
// statement, an exact half to the even neighbour as roundTo rounds in code.
// SQLite's own ROUND rounds halves away from zero and another engine's takes
// other types: each connection is given the one ROUND this names.
QString roundSql(const QString& expr, int digits, const Connection& c = current());

// A search typed by a user: a condition "expr LIKE :param" (case-insensitive
// in every alphabet) and the value to bind to :param, in which the user's own
// '%', '_' and '\' stand for themselves.
enum class LikeMatch { Prefix, Contains };
QString likeSql(const QString& expr, const QString& param, const Connection& c = current());
QString likePattern(const QString& text, LikeMatch how);

// "An ordering expression holds nothing", said in the terms the ordering's
// index holds, so that the index finds those rows at once (on a server the
// index holds the folded text: ci(expr)).
QString isNullInOrderSql(const QString& expr, const Connection& c);
// An ORDER BY that sorts the few rows another index found instead of
// walking the ordering's own index until they come (the file's planner is
// told so by a unary "+"; the server's chooses by itself).
QString sortFoundRowsSql(const QString& orderBy, const Connection& c);
// How many savepoints one transaction of many small units (a group posting)
// should hold: a server keeps a transaction's savepoints in a small cache,
// past which every statement looks its rows up the slow way.
int savepointsPerTransaction(const Connection& c);

// A condition that holds when a number column's expression holds what no
// number may be: something that is not a number (a text, a blob) or a number
// beyond ±`limitParam` (the name of a bound parameter), infinities included.
// NULL passes.
QString notSaneNumber(const QString& expr, const QString& limitParam, const Connection& c = current());

// Table and column names of the open database (for the upgrade and checks).
QStringList tableNames(Connection& c = current());
QStringList columnNames(const QString& table, Connection& c = current());

} // namespace lv::db

namespace lv {

// An integer ID, kind or code as a statement's text takes it: the only values
// ever written into the text (see db::Query).
inline QString num(int v) {
    return QString::number(v);
}

} // namespace lv
