#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace lv::db {

// The engine's own handle of an open SQLite connection. Throws DbError when
// the connection is not an open SQLite one.
sqlite3* sqliteHandle(QSqlDatabase& db);

// Registers on an SQLite connection what the programs expect of their
// database engine: LIKE that ignores case for every alphabet (users search
// "молоко" and find "Молоко"), the collation RU_NOCASE for the same in
// comparisons and ordering, and ROUND with halves to the even neighbour.
void installSqliteExtensions(QSqlDatabase& db);

// Name of the case-insensitive collation.
inline constexpr const char* kNoCaseCollation = "RU_NOCASE";

} // namespace lv::db
