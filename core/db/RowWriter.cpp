/*
 * Builds INSERT and UPDATE texts from table and column names and runs them with the values bound
 * as parameters. Names cannot be bound, so they pass isPlainIdentifier before they enter a text.
 * Single rows are written at once, or under an ID read ahead by NewRow. BatchedRows holds the rows
 * added inside a transaction and sends them in groups, as one array per column where the dialect
 * offers that, else as multi-row VALUES lists. A batch with held rows is listed on its connection,
 * which can then send them before other statements.
 */
#include "core/db/RowWriter.h"

#include "core/db/Backend.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/StoredValue.h"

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
    // params[i] names values[i], because checkedParams makes one parameter per value in the same
    // order.
    for (int i = 0; i < params.size(); ++i)
        q.bind(params[i], values[static_cast<size_t>(i)].second);
}

} // namespace

// Accepts ASCII letters, digits and underscores, with no digit in front: "A1" and "_x" pass, while
// "1A", "a.b", a quoted name, a Cyrillic one and the empty string do not.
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

namespace {

// "INSERT INTO table (columns) VALUES (:p0, ...)", or of the defaults.
QString insertSql(const QString& table, const QStringList& params, const ColumnValues& values) {
    // With no columns the usual form would give empty brackets, which SQLite does not parse, so
    // the row is asked for by DEFAULT VALUES.
    if (values.empty())
        return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES");
    QStringList cols;
    for (const auto& [name, value] : values)
        cols << name;
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + params.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

// Inserts one row and waits for its ID, which comes back as the single column of the RETURNING
// row. With no values the row is made of the table's defaults.
qint64 insertRow(const QString& table, const ColumnValues& values, Connection& c) {
    const QStringList params = checkedParams(table, values);
    const QString sql = insertSql(table, params, values) + QStringLiteral(" RETURNING ID");
    CachedQuery q(sql, c);
    bindAll(*q, params, values);
    q->exec();
    if (!q->next())
        throw DbError(DbError::Kind::Statement, QStringLiteral("Строка не добавлена в таблицу %1").arg(table), sql);
    return q->value(0).toLongLong();
}

NewRow::NewRow(const QString& table, Connection& c) : m_c(c), m_table(table) {
    requireIdentifier(table, QStringLiteral("таблицы"));
    // Where the dialect has no statement for the next ID, m_next stays a null Read. Its send()
    // then returns false, and insert() takes the plain insertRow path.
    if (const QString next = c.dialect().nextIdSql(table); !next.isEmpty())
        m_next = Read(c, next);
}

bool NewRow::send() {
    m_sent = m_next.send();
    return m_sent;
}

qint64 NewRow::insert(const ColumnValues& values) {
    if (!m_sent)
        return insertRow(m_table, values, m_c);
    // The INSERT below goes by send(), whose answer is not looked at here, so a failure must have
    // a surrounding transaction to fail.
    if (m_c.transactionDepth() == 0)
        throw DbError(DbError::Kind::Statement,
                      QStringLiteral("Строка с заранее взятым ID пишется только в транзакции"));
    qint64 id = 0;
    {
        // The inner scope lets go of the ID statement before the INSERT is prepared. A second
        // insert() takes the read again, which runs it anew.
        Rows n = m_next.take();
        if (!n->next())
            throw DbError(DbError::Kind::Statement, QStringLiteral("Нет ID для строки таблицы %1").arg(m_table),
                          n->sql());
        id = n->value(0).toLongLong();
    }
    ColumnValues row;
    row.reserve(values.size() + 1);
    // The ID becomes :p0 and the caller's values move up by one: for NAME the text is "(ID, NAME)
    // VALUES (:p0, :p1)". The caller must not pass an ID column as well, or it would be named
    // twice.
    row.emplace_back(QStringLiteral("ID"), id);
    row.insert(row.end(), values.begin(), values.end());
    const QStringList params = checkedParams(m_table, row);
    CachedQuery q(insertSql(m_table, params, row), m_c);
    q->setIdFromCounter();
    bindAll(*q, params, row);
    q->send();
    return id;
}

namespace {

QString insertText(const QString& table, const QStringList& columns) {
    requireIdentifier(table, QStringLiteral("таблицы"));
    for (const QString& c : columns)
        requireIdentifier(c, QStringLiteral("столбца"));
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES");
    // Three columns give "?" and then ", ?" twice. The early return above keeps the repeat count
    // from going below zero.
    QString marks = QStringLiteral("?");
    marks += QStringLiteral(", ?").repeated(columns.size() - 1);
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks + QLatin1Char(')');
}

} // namespace

RowInserter::RowInserter(const QString& table, const QStringList& columns, Connection& c)
    : m_columns(columns), m_q(insertText(table, columns), c) {}

// Values are matched to columns by position alone, so they must come in the order given to the
// constructor. The row is executed here, not held.
void RowInserter::insert(const QVariantList& values) {
    if (values.size() != m_columns.size())
        throw DbError(DbError::Kind::Statement, QStringLiteral("Число значений не равно числу столбцов"));
    m_q->execValues(values);
}

BatchedRows::BatchedRows(Connection& c, const QString& table, const QStringList& columns)
    : m_c(c), m_table(table), m_columnNames(columns), m_columns(static_cast<int>(columns.size())) {
    requireIdentifier(table, QStringLiteral("таблицы"));
    for (const QString& col : columns)
        requireIdentifier(col, QStringLiteral("столбца"));
    // At least one column is required: send() and write() divide by the column count.
    if (columns.isEmpty())
        throw DbError(DbError::Kind::Statement, QStringLiteral("Нет столбцов для записи в таблицу %1").arg(table));
    m_head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
             QStringLiteral(") VALUES ");
}

// The INSERT text for 2^k rows, built on first use and kept. For two columns and k = 1 it ends in
// "(?, ?), (?, ?)". Using only powers of two keeps the number of different prepared texts small.
const QString& BatchedRows::text(int k) {
    QString& t = m_texts[size_t(k)];
    if (t.isEmpty()) {
        QString row = QStringLiteral("(?");
        row += QStringLiteral(", ?").repeated(m_columns - 1);
        row += QLatin1Char(')');
        QStringList rows;
        for (int i = 0; i < (1 << k); ++i)
            rows << row;
        t = m_head + rows.join(QStringLiteral(", "));
    }
    return t;
}

const QString& BatchedRows::arraysText() {
    if (!m_arraysText) {
        // Set to an empty text before the work starts, so that an early return is remembered too:
        // empty means this batch does not use arrays, and the schema is not searched again.
        m_arraysText.emplace();
        const schema::Table* t = schema::table(m_table);
        QStringList types;
        for (const QString& name : m_columnNames) {
            const schema::Column* col = t ? t->column(name) : nullptr;
            // A table or column the schema does not list, or an AutoInc column, rules arrays out
            // for the whole batch.
            if (!col || col->type == schema::Type::AutoInc)
                return *m_arraysText;
            schema::Column bare = *col;
            bare.defaultValue.clear();
            types << schema::sqlType(bare, m_c);
        }
        *m_arraysText = m_c.dialect().insertFromArraysSql(m_table, m_columnNames, types);
    }
    return *m_arraysText;
}

// Turns rows laid end to end into one array per column: with three columns, column 1 gathers the
// values at 1, 4, 7 and so on. Any false return comes before anything is sent, so send() can still
// write the same rows as VALUES lists.
bool BatchedRows::sendAsArrays(const QVariant* values, size_t rows) {
    const QString& sql = arraysText();
    if (sql.isEmpty())
        return false;
    const size_t width = static_cast<size_t>(m_columns);
    std::vector<QVariant> arrays;
    arrays.reserve(width);
    for (size_t col = 0; col < width; ++col) {
        QVariant a = m_c.dialect().arrayParam(values, rows, width, col, m_head, m_columnNames.at(int(col)));
        if (!a.isValid())
            return false;
        arrays.push_back(std::move(a));
    }
    m_c.cachedQuery(sql).sendValues(arrays);
    return true;
}

void BatchedRows::add(std::span<const QVariant> values) {
    if (static_cast<int>(values.size()) != m_columns)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Число значений не равно числу столбцов"), m_head);
    // Outside a transaction the row is executed at once with the one-row text, and nothing is
    // held.
    if (m_c.transactionDepth() == 0) {
        m_c.cachedQuery(text(0)).execValues(values);
        return;
    }
    // Only the first held row enters the batch in the connection's list, so that it is not listed
    // twice; send() takes it out again.
    if (m_values.empty())
        m_c.m_heldBatches.push_back(this);
    m_values.insert(m_values.end(), values.begin(), values.end());
    // The limit is in rows while m_values counts single values, hence the multiplication: a limit
    // of 100 rows of three columns is reached at 300 values.
    const int most = arraysText().isEmpty() ? kMost : kArrayMost;
    if (static_cast<int>(m_values.size()) >= most * m_columns)
        send();
}

void BatchedRows::send() {
    if (m_values.empty())
        return;
    // Taken out first: the statements below send the other batches' rows
    // before they run, and a failure leaves nothing held twice.
    std::vector<QVariant> values;
    values.swap(m_values);
    std::erase(m_c.m_heldBatches, this);
    const size_t width = static_cast<size_t>(m_columns);
    // A failed send fails the unit the rows belong to (Statement::send).
    if (values.size() > width && sendAsArrays(values.data(), values.size() / width))
        return;
    // The rows go out in order, in pieces of 2^k: 13 rows go as 8, 4 and 1 if kLargestPower is at
    // least 3. add() takes whole rows only, so at least one remains on each pass and the search
    // for k stops at 0 at the latest.
    size_t at = 0;
    while (at < values.size()) {
        // The largest power of two that fits.
        const size_t rows = (values.size() - at) / width;
        int k = kLargestPower;
        while ((size_t(1) << k) > rows)
            --k;
        const size_t n = (size_t(1) << k) * width;
        m_c.cachedQuery(text(k)).sendValues(std::span<const QVariant>(values.data() + at, n));
        at += n;
    }
}

// Writes many rows and leaves none held: a large set inside a transaction goes through the
// backend's stream if it gives one, else the rows pass through add() and a final send(). An empty
// span still sends what was added before.
void BatchedRows::write(std::span<const QVariant> values) {
    const size_t width = static_cast<size_t>(m_columns);
    // Refused before anything is written: seven values for three columns would leave a row cut
    // short.
    if (values.size() % width != 0)
        throw DbError(DbError::Kind::Statement, QStringLiteral("Число значений не равно числу столбцов"), m_head);
    if (m_c.transactionDepth() > 0 && values.size() / width >= kStreamLeast) {
        m_c.throwIfFailed();
        m_c.sendBatchedRows(); // what was added before goes first
        if (std::unique_ptr<RowStream> s = m_c.backend().streamRows(m_table, m_columnNames)) {
            // Hands each value to the stream by its stored kind; putStored picks the method to
            // call.
            struct To {
                RowStream& s;
                void null() { s.addNull(); }
                void integer(qint64 v) { s.addInt(v); }
                void real(double v) { s.addReal(v); }
                void text(const QByteArray& v) { s.addText(v); }
                void bytes(const QByteArray& v) { s.addBytes(v); }
            } to{*s};
            // Position within the current row. The lambda reads it by reference, so it names the
            // column of the value being put, and reaching the width ends the row.
            size_t column = 0;
            for (const QVariant& v : values) {
                putStored(v, to, m_head, [&] { return m_columnNames.at(int(column)); });
                if (++column == width) {
                    s->endRow();
                    column = 0;
                }
            }
            // Reached only when every value was put; an exception on the way destroys the stream
            // without finish().
            s->finish();
            return;
        }
    }
    // Outside a transaction add() executes row by row, so a failure midway leaves the earlier rows
    // written.
    for (size_t at = 0; at < values.size(); at += width)
        add(values.subspan(at, width));
    send();
}

// Sets only the given columns of one row: NAME and PRICE give "SET NAME=:p0, PRICE=:p1 WHERE
// ID=:pRowID". The names are checked even when there is nothing to set, and an ID that matches no
// row raises no error here.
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
