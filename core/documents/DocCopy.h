#pragma once

#include "core/db/Database.h"

namespace lv {

// Copies a document from the journal. Payment orders (kind 9) are copied;
// for every other kind the user is told "Пока не реализовано..." and nothing
// is written. Returns the copy's ID, 0 when nothing was copied.
int CopyDocument(int kind, int documentID, db::Connection& c = db::current());

// Copies a payment order as a new one: the next number, dated now, created by
// and belonging to the current user, every other column as in the source
// (posted and current flags included). Returns the copy's ID; 0 when the
// source does not exist.
int CopyPaymentOrder(int documentID, db::Connection& c = db::current());

} // namespace lv
