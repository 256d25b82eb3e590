#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv {

// The shared discount database: a second database file, named by
// application parameter 72, whose one table tDiskont holds the discount
// cards several shops use together (the holder by name, KontraName). Both
// programs open it at start; its cards are listed, edited and read at the
// till through discountConnection() (core/app/StartValues.h) while gShareDK
// holds.

// Opens the file that parameter 72 names, replacing a connection opened
// before. Nothing is configured (empty or "0"): false, silently. A file
// that is missing, cannot be opened or holds no table of discount cards:
// "Ошибка при доступе к базе данных скидок!" and false; the program goes on
// with the cards of its own database.
bool openSharedDiscountDb(db::Connection& main = db::current());
// Closes it (gShareDK false).
void closeSharedDiscountDb();

// Whether the connection's database has the table of shared discount cards.
bool isSharedDiscountDb(db::Connection& c);

// Writes an empty shared discount database (its table and the index of card
// numbers) at `path`, which must not exist yet. Throws db::DbError.
void createSharedDiscountDb(const QString& path);

// The message of a shared discount database that cannot be used.
QString sharedDiscountDbMessage();

} // namespace lv
