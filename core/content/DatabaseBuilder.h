#pragma once

#include "core/db/Database.h"

// What a new database holds besides its structure (core/db/SchemaBuilder.h):
// the rows the programs cannot work without. They name document kinds,
// parameters and the administrator's password, which the database layer
// knows nothing of.
namespace lv::content {

// The rows every database starts with: document kinds, the three built-in
// currencies, the structure version, the administrator with all rights
// (login "Admin", empty password) and cash desk 1.
void seedDeliveredRows(db::Connection& c);

// Name of a built-in document kind 1..14 as tVidDoc holds it; empty outside.
QString builtInDocKindName(int kind);

// Inserts built-in currency `kod` (0 roubles, 1 dollars, 2 euros) into
// tValuta; nothing for another code. Throws DbError.
void insertBuiltInCurrency(int kod, db::Connection& c);

// Creates the programs' database, at the current structure version with the
// seed rows, in an empty database on a server (UTF8, a character
// classification that folds Cyrillic), in one transaction. Refuses (DbError
// with a message) a database db::openEmptyDatabase refuses, and changes
// nothing then or when it fails.
void createServerDatabase(const db::Location& where);

// Writes a new empty database at the current structure version, with the seed
// rows. The file must not exist. Used for the delivered database and for test
// fixtures alike.
void createDeliveredDatabase(const QString& path);

} // namespace lv::content
