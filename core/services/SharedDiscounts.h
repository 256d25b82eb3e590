#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv {

// The shared discount database: a second database, named by application
// parameter 72, whose one table tDiskont holds the discount cards several
// shops use together (the holder by name, KontraName). Both programs open it
// at start; its cards are listed, edited and read at the till through
// discountConnection() (core/app/StartValues.h) while gShareDK holds.
// Parameter 72 holds a file's full path, or a database on a server as
// db::Location::toText() spells it: "postgresql|host|port|name|user" (port 0
// and an empty user: libpq's defaults).

// Opens the database that parameter 72 names, replacing a connection opened
// before. Nothing is configured (empty or "0"): false, silently. A database
// that is missing, cannot be opened or holds no table of discount cards:
// "Ошибка при доступе к базе данных скидок!" and false; the program goes on
// with the cards of its own database.
bool openSharedDiscountDb(db::Connection& main = db::current());
// Closes it (gShareDK false).
void closeSharedDiscountDb();

// Whether the connection's database has the table of shared discount cards.
bool isSharedDiscountDb(db::Connection& c);

// Writes an empty shared discount database (its table and the index of card
// numbers): a file, which must not exist yet, or in an empty database on a
// server. Throws db::DbError, and changes nothing then.
void createSharedDiscountDb(const db::Location& where);
inline void createSharedDiscountDb(const QString& path) {
    createSharedDiscountDb(db::Location::file(path));
}

// The message of a shared discount database that cannot be used.
QString sharedDiscountDbMessage();

} // namespace lv
