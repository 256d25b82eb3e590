#pragma once

#include "core/db/Database.h"
#include "core/db/Schema.h"

namespace lv::db {

// The structure of an empty database, without any rows: what both a new
// database (core/content/DatabaseBuilder.h) and a shop's file copied onto a
// server (ServerCopy.h) are built on.

// Creates every table (and its indexes) as the structure stands at a version.
void createSchema(Connection& c, int version = schema::kVersion);

// On a server, makes every table's next ID follow the largest one it holds
// (rows written with their IDs given: the delivered rows, a copied shop).
// Nothing on SQLite, which does so by itself.
void syncIdCounters(Connection& c);

// Refuses (DbError with a message) a server database that the programs'
// database cannot be made in: one that holds any table, whose encoding or
// character classification cannot keep and fold Russian text, or where the
// server user may not create tables (one the user does not own).
void requireEmptyServerDatabase(Connection& c);

// A connection on a database of nothing yet, to build one in: a new file
// (refused when one is there already), or a server's database that
// requireEmptyServerDatabase accepts, held exclusively. Throws DbError.
std::unique_ptr<Connection> openEmptyDatabase(const Location& where);

} // namespace lv::db
