/*
 * Runs one prepared statement directly through SQLite's C interface. Construction compiles the
 * text and refuses a second statement in it; parameters are bound next, exec() takes the first
 * step, and next() moves through the rows. Two flags carry the state between calls: one for a
 * first row fetched but not yet handed out, one for a current row, which the value readers depend
 * on. Engine errors after construction go through fail(), which resets the statement and throws.
 */
#include "core/db/sqlite/SqliteStatement.h"

#include "core/db/DbError.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

namespace lv::db {

namespace {

// Blanks, comments and ";" only: what may follow the one statement of a
// text. Read, not prepared, so that the rest never reaches the engine.
bool onlyBlanks(const char* p) {
    while (*p) {
        // isspace() is undefined for negative values, which UTF-8 bytes become where char is
        // signed, hence the cast.
        if (*p == ';' || std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end)
                return true; // an unclosed comment runs to the end
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql, bool persistent) : m_db(db), m_sql(sql) {
    // tail points into this array, so it must outlive the onlyBlanks() check.
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), static_cast<int>(text.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, &tail);
    QString error;
    if (rc != SQLITE_OK || !m_stmt)
        error = QString::fromUtf8(sqlite3_errmsg(m_db));
    else if (tail && !onlyBlanks(tail))
        // The rest would be dropped unseen: one statement at a time, as the
        // server takes a statement with parameters.
        error = QStringLiteral("В тексте запроса больше одного оператора");
    if (!error.isEmpty() || !m_stmt) {
        // A constructor that throws gets no destructor call, so the statement is released here;
        // finalizing null does nothing.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(DbError::Kind::Statement, error.isEmpty() ? QStringLiteral("Пустой текст запроса") : error, sql);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::fail(int rc) {
    QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (text.isEmpty())
        text = QString::fromUtf8(sqlite3_errstr(rc));
    // The message is copied before this reset, since later calls on the connection may replace it.
    sqlite3_reset(m_stmt);
    m_pendingRow = m_onRow = false;
    // A read that ran out of the computer's memory: said as such.
    if (rc == SQLITE_NOMEM && sqlite3_stmt_readonly(m_stmt))
        throw resultOutOfMemory();
    throw DbError(DbError::Kind::Statement, text, m_sql);
}

void SqliteStatement::check(int rc) {
    if (rc != SQLITE_OK)
        fail(rc);
}

int SqliteStatement::parameterCount() const {
    return sqlite3_bind_parameter_count(m_stmt);
}

int SqliteStatement::parameterIndex(const char* name) const {
    return sqlite3_bind_parameter_index(m_stmt, name);
}

// Positions count from 1. A bare "?" or a numbered "?5" gives an empty string, while ":id" keeps
// its colon.
QString SqliteStatement::parameterName(int pos) const {
    const char* name = sqlite3_bind_parameter_name(m_stmt, pos);
    return name && name[0] != '?' ? QString::fromUtf8(name) : QString();
}

void SqliteStatement::bindNull(int pos) {
    check(sqlite3_bind_null(m_stmt, pos));
}

void SqliteStatement::bindInt(int pos, qint64 v) {
    check(sqlite3_bind_int64(m_stmt, pos, v));
}

void SqliteStatement::bindReal(int pos, double v) {
    check(sqlite3_bind_double(m_stmt, pos, v));
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's array may go at once. SQLite
// refuses to bind while a row is open: call finish() or read to the end first.
void SqliteStatement::bindText(int pos, const QByteArray& utf8) {
    check(sqlite3_bind_text64(m_stmt, pos, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
}

void SqliteStatement::bindBytes(int pos, const QByteArray& bytes) {
    check(sqlite3_bind_blob64(m_stmt, pos, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                              SQLITE_TRANSIENT));
}

void SqliteStatement::exec() {
    // Rows left from an earlier run are dropped first; otherwise the step would continue that run.
    finish();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_pendingRow = true;
        m_changes = sqlite3_changes(m_db);
        return;
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    m_changes = sqlite3_changes(m_db);
    // Nothing more to read: the statement lets go of the database at once.
    sqlite3_reset(m_stmt);
}

// With two rows, exec() steps onto the first, the first call here only hands it over, the second
// steps to the next, and the third meets the end and returns false. Calls after that do not step,
// because stepping a reset statement would run it again.
bool SqliteStatement::next() {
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

QVariant SqliteStatement::value(int i) const {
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
        // The text is fetched before its length, as fetching may convert it to UTF-8 and change
        // the byte count.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i));
    }
    }
}

// SQLite converts other types, so NULL reads as 0. The caller keeps i below columnCount().
qint64 SqliteStatement::intAt(int i) const {
    return m_onRow ? sqlite3_column_int64(m_stmt, i) : 0;
}

double SqliteStatement::doubleAt(int i) const {
    return m_onRow ? sqlite3_column_double(m_stmt, i) : 0.0;
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

// The pointer belongs to the statement: copy the name if it must outlive it.
const char* SqliteStatement::columnNameUtf8(int i) const {
    const char* name = sqlite3_column_name(m_stmt, i);
    return name ? name : "";
}

qint64 SqliteStatement::rowBytes() const {
    if (!m_onRow)
        return 0;
    qint64 n = 0;
    for (int i = 0, count = sqlite3_column_count(m_stmt); i < count; ++i) {
        // Asked of a text or blob only: asked of a number, SQLite would turn
        // it into text.
        const int type = sqlite3_column_type(m_stmt, i);
        // An integer, a five-byte text and a NULL count as 8 + 5 + 8 = 21.
        n += type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_column_bytes(m_stmt, i) : 8;
    }
    return n;
}

// Bound parameters survive the reset, so the statement can be run again with the same values.
void SqliteStatement::finish() {
    if (m_pendingRow || m_onRow)
        sqlite3_reset(m_stmt);
    m_pendingRow = m_onRow = false;
}

} // namespace lv::db
