/*
 * Drives one prepared statement through the backend that the connection supplies. Values go
 * through bindAt(), which converts them and marks the position in m_bound. Running then ends the
 * previous use, checks the marks, raises any earlier failure and flushes batched rows before the
 * backend starts. Rows are read afterwards with next() and the value calls, until the next bind,
 * run or finish() releases them.
 */
#include "core/db/Statement.h"

#include "core/db/Query.h"
#include "core/db/StoredValue.h"

#include <QSqlField>

namespace lv::db {

// The stored form of a date-time as the engine takes it. A posting binds the
// same date into every row it writes: the last one is kept.
const QByteArray& storedDateTime(const QDateTime& dt) {
    // One entry per thread needs no lock. The returned reference shows the new text once this
    // thread asks for another date, so a caller keeping it must copy.
    thread_local QDateTime lastDt;
    thread_local QByteArray lastText;
    // Equal date-times may be the same moment in different time specs, such as 12:00 UTC and 15:00
    // local at UTC+3, whose texts can differ; hence the second test.
    if (!(dt == lastDt && dt.timeSpec() == lastDt.timeSpec())) {
        lastText = toDbDateTime(dt).toLatin1();
        lastDt = dt;
    }
    return lastText;
}

// A QVariant holding a null QString or an invalid date is not null itself in Qt 6, so the held
// value is examined too. An empty but non-null text is not NULL.
bool boundAsNull(const QVariant& v) {
    if (v.isNull())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate*>(v.constData())->isValid();
    default:
        return false;
    }
}

Statement::Statement(Connection& c, const QString& sql, bool persistent)
    : m_conn(c), m_b(c.prepare(sql, persistent)), m_sql(sql) {
    // The marks are never cleared later: a statement run again passes the check with the values it
    // still has.
    m_bound.assign(static_cast<size_t>(m_b->parameterCount()), false);
}

Statement::~Statement() = default;

void Statement::bindAt(int pos, const QVariant& v) {
    // Positions count from 1, the marks from 0. A list with more values than placeholders is
    // refused here.
    if (pos < 1 || pos > int(m_bound.size()))
        throw DbError(DbError::Kind::Statement, QStringLiteral("Лишний параметр запроса"), m_sql);
    struct To {
        StatementBackend& b;
        int pos;
        void null() { b.bindNull(pos); }
        void integer(qint64 v) { b.bindInt(pos, v); }
        void real(double v) { b.bindReal(pos, v); }
        void text(const QByteArray& v) { b.bindText(pos, v); }
        void bytes(const QByteArray& v) { b.bindBytes(pos, v); }
    };
    // The label is built only if asked for, sparing the lookup on the normal path. The mark
    // follows the conversion, so a value refused on first binding leaves the parameter unbound.
    putStored(v, To{*m_b, pos}, m_sql, [&] { return parameterLabel(pos); });
    m_bound[static_cast<size_t>(pos - 1)] = true;
}

QString Statement::parameterLabel(int pos) const {
    const QString name = m_b->parameterName(pos);
    return name.isEmpty() ? QString::number(pos) : name;
}

int Statement::indexOf(const char* name) const {
    // The names are mostly literals of the callers: looked up as they stand.
    if (name[0] == ':')
        return m_b->parameterIndex(name);
    // The temporary lives until the call returns, so its pointer is valid for the lookup.
    return m_b->parameterIndex((QByteArray(":") + name).constData());
}

Statement& Statement::bind(const QString& name, const QVariant& value) {
    // SQLite refuses to bind while a statement is mid-run, so its rows are released first; read
    // what is needed from them before binding.
    finish();
    // Index 0 means an unknown name. A mistyped name therefore surfaces only in checkBound(), and
    // only if the intended parameter was never bound.
    if (const int pos = indexOf(name.toUtf8().constData()))
        bindAt(pos, value);
    return *this;
}

Statement& Statement::bind(Params params) {
    finish();
    for (const auto& [name, value] : params)
        if (const int pos = indexOf(name))
            bindAt(pos, value);
    return *this;
}

Statement& Statement::bind(const ParamList& params) {
    for (const auto& [name, value] : params)
        bind(name, value);
    return *this;
}

void Statement::checkBound() const {
    // NULL must be bound explicitly too; the first parameter without a mark is the one named.
    for (size_t i = 0; i < m_bound.size(); ++i)
        if (!m_bound[i])
            throw DbError(DbError::Kind::Statement,
                          QStringLiteral("Не задан параметр %1 запроса").arg(parameterLabel(int(i) + 1)), m_sql);
}

Statement& Statement::exec() {
    // The check precedes all use of the connection, so a missing parameter sends nothing. Batched
    // rows go out before the statement, which keeps the order of the writes.
    finish();
    checkBound();
    m_conn.throwIfFailed();
    m_conn.sendBatchedRows();
    m_b->exec();
    m_changes = m_b->changes();
    return *this;
}

Statement& Statement::send(const QString& failureText) {
    finish();
    checkBound();
    m_conn.throwIfFailed();
    m_conn.sendBatchedRows();
    try {
        m_b->send(failureText);
    } catch (const DbError& e) {
        // Found at once (the file, or a write that could not be sent): it
        // fails what it belongs to as one found later does.
        m_conn.unawaitedFailed(e, m_conn.currentUnit());
        throw;
    }
    // The answer is not awaited, so numRowsAffected() gives 0 after a send, whatever the write
    // changes.
    m_changes = 0;
    return *this;
}

std::shared_ptr<ReadAheadTicket> Statement::prefetch() {
    // Outside the try on purpose: a missing parameter still throws to the caller, while a DbError
    // from the connection or backend below yields null.
    finish();
    checkBound();
    // A read that cannot go ahead now runs when it is taken, and fails there
    // as it would have without going ahead.
    try {
        m_conn.throwIfFailed();
        m_conn.sendBatchedRows();
        return m_b->prefetch();
    } catch (const DbError&) {
        return nullptr;
    }
}

std::shared_ptr<ReadAheadTicket> Statement::prefetch(Params params) {
    bind(params);
    return prefetch();
}

Statement& Statement::sendValues(std::initializer_list<QVariant> values) {
    return sendValues(std::span<const QVariant>(values.begin(), values.size()));
}

Statement& Statement::sendValues(std::span<const QVariant> values) {
    // bindAt() does not end the previous use as bind() does, so it is done here before the first
    // value.
    finish();
    bindValues(values);
    return send();
}

void Statement::bindValues(std::span<const QVariant> values) {
    // A shorter list leaves the later parameters as they were: after {1, 2, 3}, {7, 8} runs with
    // 7, 8, 3.
    int pos = 1;
    for (const QVariant& v : values)
        bindAt(pos++, v);
}

Statement& Statement::exec(Params params) {
    bind(params);
    return exec();
}

Statement& Statement::execValues(std::initializer_list<QVariant> values) {
    return execValues(std::span<const QVariant>(values.begin(), values.size()));
}

Statement& Statement::execValues(const QVariantList& values) {
    return execValues(std::span<const QVariant>(values.constData(), size_t(values.size())));
}

Statement& Statement::execValues(std::span<const QVariant> values) {
    finish();
    bindValues(values);
    return exec();
}

bool Statement::next() {
    return m_b->next();
}

QVariant Statement::value(int i) const {
    return m_b->value(i);
}

QVariant Statement::value(const QString& name) const {
    // Searches the columns on each call and takes the first match: of two columns named ID the
    // left one is returned. Loops over many rows do better with the index.
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return value(i);
    throw DbError(DbError::Kind::Statement, QStringLiteral("Нет поля %1 в результате запроса").arg(name), m_sql);
}

qint64 Statement::intAt(int i) const {
    return m_b->intAt(i);
}

double Statement::doubleAt(int i) const {
    return m_b->doubleAt(i);
}

int Statement::columnCount() const {
    return m_b->columnCount();
}

QString Statement::columnName(int i) const {
    return QString::fromUtf8(m_b->columnNameUtf8(i));
}

const char* Statement::columnNameUtf8(int i) const {
    return m_b->columnNameUtf8(i);
}

QSqlRecord Statement::record() const {
    QSqlRecord rec;
    for (int i = 0; i < columnCount(); ++i) {
        const QVariant v = value(i);
        // Without a row the value has no type, so the field is declared as text and the record
        // still carries the column names.
        QSqlField f(columnName(i), v.isValid() ? v.metaType() : QMetaType::fromType<QString>());
        f.setValue(v);
        rec.append(f);
    }
    return rec;
}

void Statement::finish() {
    m_b->finish();
}

} // namespace lv::db
