#pragma once

#include "core/db/Database.h"
#include "core/db/Schema.h"

namespace lv::db {

// Creates every table (and its indexes) as the structure stands at a version.
void createSchema(Connection& c, int version = schema::kVersion);

// The rows every database starts with: document kinds, the three built-in
// currencies, the structure version, the administrator with all rights
// (login "Admin", empty password) and cash desk 1.
void seedDeliveredRows(Connection& c);

// Name of a built-in document kind 1..14 as tVidDoc holds it; empty outside.
QString builtInDocKindName(int kind);

// Inserts built-in currency `kod` (0 roubles, 1 dollars, 2 euros) into
// tValuta; nothing for another code. Throws DbError.
void insertBuiltInCurrency(int kod, Connection& c);

// On a server, makes every table's next ID follow the largest one it holds
// (rows written with their IDs given: the delivered rows, a copied shop).
// Nothing on SQLite, which does so by itself.
void syncIdCounters(Connection& c);

// Refuses (DbError with a message) a server database that the programs'
// database cannot be made in: one that holds any table, whose encoding or
// character classification cannot keep and fold Russian text, or where the
// server user may not create tables (one the user does not own).
void requireEmptyServerDatabase(Connection& c);

// Creates the programs' database, at the current structure version with the
// seed rows, in an empty database on a server (UTF8, a character
// classification that folds Cyrillic), in one transaction. Refuses (DbError
// with a message) a database requireEmptyServerDatabase refuses, and changes
// nothing then or when it fails.
void createServerDatabase(const Location& where);

// Writes a new empty database at the current structure version, with the seed
// rows. The file must not exist. Used for the delivered database and for test
// fixtures alike.
void createDeliveredDatabase(const QString& path);

} // namespace lv::db
