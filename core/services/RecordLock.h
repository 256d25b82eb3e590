#pragma once

#include "core/db/Database.h"
#include "core/services/Locks.h"

namespace lv {

// The record lock of a window: who edits a document or a reference element.
// take() claims the record (atomically, against the lock's unique key) and
// tells whether the claim is ours; a record someone else holds stays theirs.
// Only a lock this object took is ever released: by release(), by taking
// another record, or when the object goes away.
class RecordLock {
public:
    // `elementType`: lock::Document (with its document kind) or
    // lock::Reference (with its reference-book kind).
    RecordLock(int elementType, int kind, db::Connection& c = db::current());
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    // Claims record `id`, first releasing one held for another record. True
    // when the lock is ours now (also when it already was); false when
    // another holds it. IDs of 0 or less (new records) are never locked.
    bool take(int id);
    // True while this object holds the lock of its record.
    bool ours() const { return m_ours; }
    // True when the last take() found the record held by someone else.
    bool heldElsewhere() const { return m_heldElsewhere; }
    int id() const { return m_id; }
    int kind() const { return m_kind; }

    // Releases the lock when it is ours; nothing otherwise. Throws
    // db::DbError when the database refuses (the lock is then kept).
    void release();

private:
    db::Connection& m_c;
    int m_type;
    int m_kind;
    int m_id = 0;
    bool m_ours = false;
    bool m_heldElsewhere = false;
};

} // namespace lv
