#pragma once

// The floors of a posting's writes: the register rows a posting wrote, read
// back and written again bare, on the file and on a server by the layer's
// kept statements (the insert floor), on a server also by COPY in one
// transaction (the fastest way a server takes rows).

#include "core/db/Database.h"
#include "core/db/Location.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

struct pg_conn;

namespace lv::bench {

// The registers a posting writes, in the order the floors write them.
const std::vector<QString>& registerTables();

// The largest ID of each register (registerTables()'s order): the rows a
// later read leaves out, those written before.
using RegisterIds = std::vector<qint64>;
RegisterIds largestRegisterIds(db::Connection& c = db::current());

// "DELETE FROM <register> WHERE ID > <id>": the rows `after` leaves out.
QString deleteAfterSql(size_t table, const RegisterIds& after);

// Register rows held in memory, every column but the ID.
class RegisterRows {
public:
    // The rows of every register in ID order; with `after`, only those with
    // a larger ID than its own for that register.
    static RegisterRows read(const RegisterIds& after = {}, db::Connection& c = db::current());

    size_t tables() const { return m_tables.size(); }
    size_t rows(size_t table) const { return m_tables[table].rows.size(); }
    qint64 count() const;
    // The document that wrote a row: (kind, ID); -1 where the register has no
    // such column.
    std::pair<int, int> document(size_t table, size_t row) const;

    // Sends one row as the register writers send theirs: through one
    // statement kept prepared, on a server without awaiting its answer.
    void send(size_t table, size_t row, db::Connection& c = db::current()) const;
    // Every row in one transaction; its seconds. With `replacing`, the rows
    // after its IDs are deleted first in the same transaction (what a run
    // that posts every document to other rows writes at the least).
    double insertAll(db::Connection& c = db::current(), const RegisterIds* replacing = nullptr) const;

private:
    struct Table {
        QString insert;
        qsizetype kindAt = -1, docAt = -1;
        std::vector<std::vector<QVariant>> rows;
    };
    std::vector<Table> m_tables;
};

// A libpq connection of its own on a server database, for what the layer
// does not do: COPY.
class RawServer {
public:
    explicit RawServer(const db::Location& where);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    // The server's text, empty while all went well.
    QString error() const { return m_error; }
    bool ok();
    void exec(const QByteArray& sql);
    // The rows of `select` in COPY's text form.
    QByteArray copyOut(const QByteArray& select);
    // `rows` (COPY's text form) into `table`'s `columns`, sent in pieces of a
    // megabyte, as a run would send its rows.
    void copyIn(const QByteArray& table, const QByteArray& columns, const QByteArray& rows);

private:
    void fail();
    void finishCopy();

    pg_conn* m_pg;
    QString m_error;
};

// The register rows of a server database in COPY's text form, to be written
// by COPY into another (the server's floor of a posting's writes).
class CopyRows {
public:
    // The rows of every register of the database `c` is open on, in ID order
    // (after `after`'s IDs, as RegisterRows::read), read on a connection of
    // their own. False with the server's text in `error`.
    bool read(db::Connection& c, const RegisterIds& after, QString& error);
    // Writes them into the database `to` in one transaction, each register's
    // rows by one COPY; the seconds from BEGIN to COMMIT, or -1 with the
    // server's text in `error`. With `replacing`, each register's rows after
    // its ID there are deleted first in the same transaction.
    double write(const db::Location& to, QString& error, const RegisterIds* replacing = nullptr) const;

private:
    struct Table {
        QByteArray table, columns, rows;
    };
    std::vector<Table> m_tables;
};

} // namespace lv::bench
