#pragma once

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Read.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace lv::db {

// The values of one row by column: {{"name", text}, {"kod", 12}}. Every value
// is bound as a parameter, codes and IDs included.
using ColumnValues = std::vector<std::pair<QString, QVariant>>;

// Inserts a row and returns the ID the insert gave it. No values: a row of
// the columns' defaults. Table and column names come from code, never from a
// user: anything but a plain identifier is refused (DbError) before any SQL
// runs. Throws DbError on failure.
qint64 insertRow(const QString& table, const ColumnValues& values, Connection& c = current());

// A new row of a table whose ID its table's counter gives ahead of the row,
// where the engine keeps one apart from the table (a server's sequence): the
// counter's read goes ahead with others (send), and the row is then written
// under that ID without its insert awaited. Names are checked as for
// insertRow (DbError, before any SQL runs).
class NewRow {
public:
    NewRow(const QString& table, Connection& c = current());
    // Sends the counter's read ahead; false where the engine gives the ID
    // only at the insert (the file) or nothing goes ahead.
    bool send();
    // Inserts the row and returns its ID. Once the ID went ahead, under that
    // ID and not awaited: its failure comes with the next request that
    // waits and fails the unit of work it was written in (only inside a
    // transaction). Else as insertRow. Throws DbError.
    qint64 insert(const ColumnValues& values);

private:
    Connection& m_c;
    QString m_table;
    Read m_next; // the counter's read; none where the engine has no counter apart
    bool m_sent = false;
};

// Updates the columns of the row with that ID; nothing to do without values.
// Names are checked as for insertRow. Throws DbError on failure.
void updateRow(const QString& table, qint64 id, const ColumnValues& values, Connection& c = current());

// Inserts rows of one table and column set through one statement prepared
// once, the values bound in the columns' order (a document's lines stored at
// once). Names are checked as for insertRow. Throws DbError on failure.
class RowInserter {
public:
    RowInserter(const QString& table, const QStringList& columns, Connection& c = current());
    const QStringList& columns() const { return m_columns; }
    void insert(const QVariantList& values);

private:
    QStringList m_columns;
    CachedQuery m_q;
};

// Rows of one table and column set that a transaction writes many of (the
// posting's register rows), sent many rows to an INSERT: all those held in
// one statement where the engine takes a column's values as one parameter
// (a server: one statement and one run of its statement triggers for a
// sale's rows, whatever their number, up to kArrayMost), else up to kMost
// rows a statement, not one each. Inside a transaction a row
// added is held until the connection's next statement, savepoint, release
// or commit sends it (Connection::sendBatchedRows), so that whatever runs
// next sees it, and a rollback drops it with the rest; outside one it is
// written at once. The rows keep the order they were added in, and their
// IDs follow it. A failed send is thrown where it happens or later, and
// fails the unit the rows were written in as any unawaited write does
// (Connection::unawaitedFailed). Names are checked as
// for insertRow. Had through Connection::batchedRows.
class BatchedRows {
public:
    // Statements for 1, 2, 4 ... kMost rows: no more than six texts prepared
    // per table, whatever the counts of rows.
    static constexpr int kLargestPower = 5;
    static constexpr int kMost = 1 << kLargestPower;
    static constexpr int kArrayMost = 4096;

    BatchedRows(Connection& c, const QString& table, const QStringList& columns);
    // The row's values in the columns' order.
    void add(std::span<const QVariant> values);
    void add(std::initializer_list<QVariant> values) { add(std::span<const QVariant>(values.begin(), values.size())); }
    // Sends what is held (Connection::sendBatchedRows does it for all).
    void send();
    // Writes many rows now (the values of whole rows, one after the other),
    // after what is held: inside a transaction, from kStreamLeast rows on,
    // the fastest way the engine takes many (a server's COPY, awaited: a
    // failure throws here); else as rows added and sent.
    void write(std::span<const QVariant> values);
    static constexpr size_t kStreamLeast = 64;

private:
    friend class Connection;
    // The statement for 2^k rows, made on first use.
    const QString& text(int k);
    // The statement of any number of rows as arrays (Dialect::
    // insertFromArraysSql), made on first use; empty where the engine has
    // none or a column is not the schema's.
    const QString& arraysText();
    // Sends `rows` rows of `values` by the arrays statement; false, with
    // nothing sent, where it cannot take them.
    bool sendAsArrays(const QVariant* values, size_t rows);

    Connection& m_c;
    QString m_table;
    QStringList m_columnNames;
    QString m_head; // "INSERT INTO t (a, b) VALUES "
    int m_columns;
    std::array<QString, kLargestPower + 1> m_texts;
    std::optional<QString> m_arraysText;
    std::vector<QVariant> m_values; // the rows held, one after the other
};

// True for a plain SQL identifier: a letter or '_', then letters, digits, '_'.
bool isPlainIdentifier(const QString& name);

} // namespace lv::db
