#pragma once

#include "core/db/Backend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lv::db {

// A statement on the file, stepped on SQLite's own handle: binding, stepping
// and reading a value cost what the engine costs. `persistent`: run again
// and again for as long as the connection is open (the engine keeps it
// apart from its statement cache).
class SqliteStatement final : public StatementBackend {
public:
    SqliteStatement(sqlite3* db, const QString& sql, bool persistent);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    int parameterCount() const override;
    int parameterIndex(const char* name) const override;
    QString parameterName(int pos) const override;
    void bindNull(int pos) override;
    void bindInt(int pos, qint64 v) override;
    void bindReal(int pos, double v) override;
    void bindText(int pos, const QByteArray& utf8) override;
    void bindBytes(int pos, const QByteArray& bytes) override;
    void exec() override;
    bool next() override;
    bool onRow() const override { return m_onRow; }
    QVariant value(int i) const override;
    qint64 intAt(int i) const override;
    double doubleAt(int i) const override;
    int columnCount() const override;
    const char* columnNameUtf8(int i) const override;
    qint64 rowBytes() const override;
    int changes() const override { return m_changes; }
    void finish() override;
    bool inUse() const override { return m_pendingRow || m_onRow; }

private:
    void check(int rc);
    [[noreturn]] void fail(int rc);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    bool m_pendingRow = false; // exec() stepped onto the first row, next() not yet called
    bool m_onRow = false;      // a row is current
    int m_changes = 0;
};

} // namespace lv::db
