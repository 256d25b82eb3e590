#include "core/db/Statement.h"

#include "core/db/PgStatement.h"
#include "core/db/Query.h"
#include "core/db/SqliteExtensions.h"

#include <sqlite3.h>

namespace lv::db {

namespace {

// The stored form of a date-time as the engine takes it. A posting binds the
// same date into every row it writes: the last one is kept.
const QByteArray& storedDateTime(const QDateTime& dt) {
    thread_local QDateTime lastDt;
    thread_local QByteArray lastText;
    if (!(dt == lastDt && dt.timeSpec() == lastDt.timeSpec())) {
        lastText = toDbDateTime(dt).toLatin1();
        lastDt = dt;
    }
    return lastText;
}

// What the general query class binds as NULL: nothing, a null text or bytes,
// an invalid date.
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

int bindText(sqlite3_stmt* s, int pos, const QByteArray& utf8) {
    return sqlite3_bind_text64(s, pos, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

} // namespace

Statement::Statement(Connection& c, const QString& sql) : m_sql(sql) {
    if (c.isServer()) {
        m_pg = std::make_unique<PgStatement>(c, sql, true);
        return;
    }
    m_db = sqliteHandle(c.qdb());
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK || !m_stmt) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(DbError::Kind::Statement, error.isEmpty() ? QStringLiteral("Пустой текст запроса") : error, sql);
    }
    m_bound.assign(static_cast<size_t>(sqlite3_bind_parameter_count(m_stmt)), false);
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::fail(int rc) {
    QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (text.isEmpty())
        text = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_reset(m_stmt);
    m_pendingRow = m_onRow = false;
    throw DbError(DbError::Kind::Statement, text, m_sql);
}

void Statement::bindAt(int pos, const QVariant& v) {
    if (m_pg) {
        if (pos < 1 || pos > m_pg->parameterCount())
            throw DbError(DbError::Kind::Statement, QStringLiteral("Лишний параметр запроса"), m_sql);
        m_pg->bindAt(pos, v);
        return;
    }
    int rc = SQLITE_OK;
    if (boundAsNull(v)) {
        rc = sqlite3_bind_null(m_stmt, pos);
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
            rc = sqlite3_bind_int(m_stmt, pos, v.toInt());
            break;
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(m_stmt, pos, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, pos, v.toDouble());
            break;
        case QMetaType::QDateTime:
            rc = bindText(m_stmt, pos, storedDateTime(*static_cast<const QDateTime*>(v.constData())));
            break;
        case QMetaType::QDate:
            rc = bindText(m_stmt, pos, storedDateTime(dayStart(v.toDate())));
            break;
        case QMetaType::QByteArray: {
            const QByteArray* b = static_cast<const QByteArray*>(v.constData());
            rc = sqlite3_bind_blob64(m_stmt, pos, b->constData(), static_cast<sqlite3_uint64>(b->size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString text = v.toString();
            const char* name = sqlite3_bind_parameter_name(m_stmt, pos);
            refuseNulText(text, m_sql, name ? QString::fromUtf8(name) : QString::number(pos));
            rc = bindText(m_stmt, pos, text.toUtf8());
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(rc);
    m_bound[static_cast<size_t>(pos - 1)] = true;
}

Statement& Statement::bind(const QString& name, const QVariant& value) {
    finish();
    QByteArray key = name.toUtf8();
    if (!key.startsWith(':'))
        key.prepend(':');
    if (m_pg) {
        if (const int pos = m_pg->parameterIndex(key))
            m_pg->bindAt(pos, value);
        return *this;
    }
    if (const int pos = sqlite3_bind_parameter_index(m_stmt, key.constData()))
        bindAt(pos, value);
    return *this;
}

Statement& Statement::bind(Params params) {
    finish();
    if (m_pg) {
        for (const auto& [name, value] : params)
            bind(QString::fromLatin1(name), value);
        return *this;
    }
    for (const auto& [name, value] : params) {
        // The names are literals of the callers: looked up as they stand.
        int pos = name[0] == ':' ? sqlite3_bind_parameter_index(m_stmt, name) : 0;
        if (pos == 0 && name[0] != ':')
            pos = sqlite3_bind_parameter_index(m_stmt, (QByteArray(":") + name).constData());
        if (pos)
            bindAt(pos, value);
    }
    return *this;
}

Statement& Statement::bind(const ParamList& params) {
    for (const auto& [name, value] : params)
        bind(name, value);
    return *this;
}

Statement& Statement::exec() {
    finish();
    if (m_pg) {
        m_pg->exec();
        m_changes = m_pg->numRowsAffected();
        return *this;
    }
    for (size_t i = 0; i < m_bound.size(); ++i)
        if (!m_bound[i])
            throw DbError(DbError::Kind::Statement,
                          QStringLiteral("Не задан параметр %1 запроса")
                              .arg(QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, static_cast<int>(i) + 1))),
                          m_sql);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_pendingRow = true;
        m_changes = sqlite3_changes(m_db);
        return *this;
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    m_changes = sqlite3_changes(m_db);
    // Nothing more to read: the statement lets go of the database at once.
    sqlite3_reset(m_stmt);
    return *this;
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
    int pos = 1;
    for (const QVariant& v : values)
        bindAt(pos++, v);
    return exec();
}

bool Statement::next() {
    if (m_pg)
        return m_pg->next();
    if (m_pendingRow) {
        m_pendingRow = false;
        m_onRow = true;
        return true;
    }
    if (!m_onRow)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_onRow = false;
    if (rc != SQLITE_DONE)
        fail(rc);
    sqlite3_reset(m_stmt);
    return false;
}

QVariant Statement::value(int i) const {
    if (m_pg)
        return m_pg->value(i);
    if (!m_onRow || i < 0 || i >= sqlite3_column_count(m_stmt))
        return {};
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i));
    }
    }
}

QVariant Statement::value(const QString& name) const {
    for (int i = 0; i < columnCount(); ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return value(i);
    throw DbError(DbError::Kind::Statement, QStringLiteral("Нет поля %1 в результате запроса").arg(name), m_sql);
}

qint64 Statement::intAt(int i) const {
    if (m_pg)
        return m_pg->intAt(i);
    return m_onRow ? sqlite3_column_int64(m_stmt, i) : 0;
}

double Statement::doubleAt(int i) const {
    if (m_pg)
        return m_pg->doubleAt(i);
    return m_onRow ? sqlite3_column_double(m_stmt, i) : 0.0;
}

int Statement::columnCount() const {
    if (m_pg)
        return m_pg->columnCount();
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const {
    if (m_pg)
        return m_pg->columnName(i);
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

const char* Statement::columnNameUtf8(int i) const {
    if (m_pg)
        return m_pg->columnNameUtf8(i);
    return sqlite3_column_name(m_stmt, i);
}

void Statement::finish() {
    if (m_pg) {
        m_pg->finish();
        return;
    }
    if (m_pendingRow || m_onRow)
        sqlite3_reset(m_stmt);
    m_pendingRow = m_onRow = false;
}

} // namespace lv::db
