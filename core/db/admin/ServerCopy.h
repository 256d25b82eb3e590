#pragma once

#include "core/db/Database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace lv::db {

// Moving a shop from its database file onto a server: the file is copied
// whole into an empty database there, every row with its ID, and then checked
// against the file before anything is kept.

// How far a copy has come, for a progress display.
struct ServerCopyProgress {
    enum class Stage { Structure, Rows, Check, Done };
    Stage stage = Stage::Structure;
    QString table;    // the table being copied (Rows)
    qint64 done = 0;  // rows copied so far, of every table
    qint64 total = 0; // rows to copy, of every table
};

// What a copy moved and what its check compared (equal on both sides, or it
// would not have been kept).
struct ServerCopyResult {
    struct TableRows {
        QString table;
        qint64 rows = 0;
    };
    std::vector<TableRows> tables; // every table of the programs, in the order created
    int stockTotals = 0;           // goods by warehouse (and produced items by warehouse) compared
    int balanceTotals = 0;         // counterparties' balances by place compared
    // What the file holds beside the programs' tables and columns: not copied
    // (no program reads it), named so that nobody misses it.
    QStringList leftOut;

    qint64 rows() const;
    // What a user reads after a copy.
    QString text() const;
};

struct ServerCopyOptions {
    std::function<void(const ServerCopyProgress&)> progress;
    // Runs on the server's connection once the rows are in, before they are
    // checked (tests use it to spoil a copy).
    std::function<void(Connection& server)> beforeCheck;
};

// Copies the database file `file` into the empty database `server`: the
// programs' tables at the current structure, every row with its ID, the ID
// counters set past the largest ID of each table, and then checks that each
// table holds as many rows with the same IDs on both sides and that the
// registers' totals (stock by goods and warehouse, produced items by
// warehouse, balances by counterparty and place) are equal to the last digit.
// All of it is one transaction on the server: a copy that fails or does not
// check leaves the server's database empty. The file is only read, and no
// other program may open it meanwhile.
//
// Throws DbError with a message a user can act on: the file missing, not a
// database of the programs, of an older structure (to be brought up to date
// by the back office first) or a newer one, in use by another program; the
// server's database not empty, not UTF8, in use; a value the server cannot
// keep (named by table, ID and column); the check's differences.
ServerCopyResult copyFileToServer(const QString& file, const Location& server, const ServerCopyOptions& options = {});

} // namespace lv::db
