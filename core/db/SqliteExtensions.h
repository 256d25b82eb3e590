#pragma once

#include <QSqlDatabase>

namespace lv::db {

// Registers on an SQLite connection what the programs expect of their
// database engine: LIKE that ignores case for every alphabet (users search
// "молоко" and find "Молоко"), the collation RU_NOCASE for the same in
// comparisons and ordering, and ROUND with halves to the even neighbour.
void installSqliteExtensions(QSqlDatabase& db);

// Name of the case-insensitive collation.
inline constexpr const char* kNoCaseCollation = "RU_NOCASE";

} // namespace lv::db
