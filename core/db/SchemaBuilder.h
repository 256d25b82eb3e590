#pragma once

#include "core/db/Database.h"
#include "core/db/Schema.h"

#include <functional>
#include <optional>
#include <vector>

namespace lv::db {

// The structure of an empty database, without any rows: what both a new
// database (core/content/DatabaseBuilder.h) and a shop's file copied onto a
// server (ServerCopy.h) are built on.

// Creates every table (and its indexes) as the structure stands at a version.
void createSchema(Connection& c, int version = schema::kVersion);

// The lock table's own rows (schema::kWriteLockRow, kPresenceLockRow), where
// they are missing. The table must be there.
void seedLockRows(Connection& c);
// The lock table with its rows, where the database has none: a database the
// programs write that is not theirs (the shared discount cards).
void createLockTable(Connection& c);

// One batch's kept balance (tOstPart): its keys and what it holds.
struct KeptBalance {
    int tovar = 0;
    int sklad = 0;
    int part = 0;
    double cena = 0;
    int ndsInSumma = 0;
    double kolvo = 0;
    double summa = 0;
    double ndsSumma = 0;
};
// A batch whose kept balance is not what the balance register's rows sum
// to; either side may be missing (a balance of nothing).
struct BalanceDifference {
    std::optional<KeptBalance> kept;
    std::optional<KeptBalance> fromMovements;
};

// Makes the kept balances again from the balance register's rows, in one
// transaction. Throws DbError.
void rebuildKeptBalances(Connection& c);
// Counts one change of the kept balances and answers the count, inside the
// caller's transaction, whose writes to them it holds back till it ends (on
// a server the count's row stays taken). A reader that keeps the balances in
// memory between its transactions takes it first in each: when the count is
// not one more than it was at its last commit, another program changed them.
qint64 holdKeptBalances(Connection& c);
// The count of the changes as this transaction sees it.
qint64 keptBalancesChanges(Connection& c);
// Whether the database has the kept balances' tables (tOstPart, tOstPartVer)
// beside the register they follow: a structure before them has none.
bool keepsBalances(const std::function<bool(const QString& table)>& has);
// The batches whose kept balance differs from their rows' sums; none when
// they are in step. Throws DbError.
std::vector<BalanceDifference> keptBalanceDifferences(Connection& c);

// On a server, makes every table's next ID follow the largest one it holds
// (rows written with their IDs given: the delivered rows, a copied shop).
// Nothing on SQLite, which does so by itself.
void syncIdCounters(Connection& c);

// A connection on a database of nothing yet, to build one in, held
// exclusively: a new file (refused when one is there already), or a server's
// database that holds no table, whose encoding and character classification
// keep and fold Russian text, and where the server user may create tables (a
// database the user owns); another is refused. Throws DbError.
std::unique_ptr<Connection> openEmptyDatabase(const Location& where);

} // namespace lv::db
