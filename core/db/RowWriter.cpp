#include "core/db/RowWriter.h"

#include "core/db/Query.h"

#include <QStringList>

namespace lv::db {

namespace {

void requireIdentifier(const QString& name, const QString& what) {
    if (!isPlainIdentifier(name))
        throw DbError(DbError::Kind::Statement, QStringLiteral("Недопустимое имя %1: \"%2\"").arg(what, name));
}

// Checks the names and gives each value its parameter name (:p0, :p1, ...).
QStringList checkedParams(const QString& table, const ColumnValues& values) {
    requireIdentifier(table, QStringLiteral("таблицы"));
    QStringList params;
    params.reserve(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        requireIdentifier(values[i].first, QStringLiteral("столбца"));
        params << QStringLiteral(":p%1").arg(i);
    }
    return params;
}

// The statement texts repeat for a table and column set, so they are kept
// prepared on the connection: writing thousands of rows stays fast.
void bindAll(Statement& q, const QStringList& params, const ColumnValues& values) {
    for (int i = 0; i < params.size(); ++i)
        q.bind(params[i], values[static_cast<size_t>(i)].second);
}

} // namespace

bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar ch = name.at(i);
        const bool letter = (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
                            (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || ch == QLatin1Char('_');
        const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

qint64 insertRow(const QString& table, const ColumnValues& values, Connection& c) {
    const QStringList params = checkedParams(table, values);
    QString sql = QStringLiteral("INSERT INTO ") + table;
    if (values.empty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList cols;
        for (const auto& [name, value] : values)
            cols << name;
        sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               params.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    sql += QStringLiteral(" RETURNING ID");
    CachedQuery q(sql, c);
    bindAll(*q, params, values);
    q->exec();
    if (!q->next())
        throw DbError(DbError::Kind::Statement, QStringLiteral("Строка не добавлена в таблицу %1").arg(table), sql);
    return q->value(0).toLongLong();
}

void updateRow(const QString& table, qint64 id, const ColumnValues& values, Connection& c) {
    const QStringList params = checkedParams(table, values);
    if (values.empty())
        return;
    QStringList sets;
    for (size_t i = 0; i < values.size(); ++i)
        sets << values[i].first + QLatin1Char('=') + params[static_cast<int>(i)];
    // The ID is bound too, so that one prepared statement serves every row.
    CachedQuery q(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                      QStringLiteral(" WHERE ID=:pRowID"),
                  c);
    bindAll(*q, params, values);
    q->bind(QStringLiteral(":pRowID"), id);
    q->exec();
}

} // namespace lv::db
