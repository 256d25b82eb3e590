#pragma once

#include "core/db/Database.h"

#include <QDateTime>

namespace lv {

// Creates a goods batch (tPart) of a supplier dated `date` and returns its
// number (NumPart). The number is taken and stored by one statement under the
// unique key on NumPart, so two workstations never share a batch; a clash on
// the key (possible only on a server database) is retried. A failed insert
// leaves no row, returns 0 and leaves the database's text in lastError().
int NewPart(int supplierID, const QDateTime& date, db::Connection& c = db::current());

// Moves a batch to another supplier and date (a saved receipt changed them);
// a number of 0 or less does nothing.
void UpdatePart(int numPart, int supplierID, const QDateTime& date, db::Connection& c = db::current());

} // namespace lv
