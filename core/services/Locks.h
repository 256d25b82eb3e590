#pragma once

#include "core/db/Database.h"

namespace lv {

// What a lock row (tBlockingSprDoc.kodTypeElementa) guards.
namespace lock {
enum ElementType : int {
    Document = 0,  // a document, with its kind
    Reference = 1, // a reference element, with its reference-book kind
};
} // namespace lock

// True when the record is being edited somewhere (a lock row exists).
bool IsBlocked(int elementType, int kind, int id, db::Connection& c = db::current());

// Locks or unlocks a record. Locking is one insert against the record's
// unique key, so of two workstations opening the same record at once exactly
// one gets it; the result tells whether this call took the lock (false: it
// was already held). Unlocking removes the record's lock row and tells
// whether there was one. A window releases only a lock it took itself.
bool SetBlocking(int elementType, int kind, int id, bool lock, db::Connection& c = db::current());

} // namespace lv
