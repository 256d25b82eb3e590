#pragma once

#include "core/db/Database.h"
#include "core/db/KeptBalances.h"
#include "core/db/Schema.h"

namespace lv::db {

// The structure of an empty database, without any rows: what both a new
// database (core/content/DatabaseBuilder.h) and a shop's file copied onto a
// server (ServerCopy.h) are built on. The kept balances' own functions
// (rebuildKeptBalances, keptBalanceDifferences, ...) are the rule's, in
// KeptBalances.h.

// Creates every table (and its indexes) as the structure stands at a version.
void createSchema(Connection& c, int version = schema::kVersion);

// The lock table's own rows (schema::kWriteLockRow, kPresenceLockRow), where
// they are missing. The table must be there.
void seedLockRows(Connection& c);
// The lock table with its rows, where the database has none: a database the
// programs write that is not theirs (the shared discount cards).
void createLockTable(Connection& c);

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
