#include "core/services/RecordLock.h"

#include "core/db/DbError.h"

namespace lv {

RecordLock::RecordLock(int elementType, int kind, db::Connection& c) : m_c(c), m_type(elementType), m_kind(kind) {}

RecordLock::~RecordLock() {
    try {
        release();
    } catch (const db::DbError&) {
        // The connection may already be gone at program end; lock rows left
        // behind are emptied by the next exclusive start.
    }
}

bool RecordLock::take(int id) {
    if (m_ours && m_id == id)
        return true;
    release();
    m_id = id;
    m_heldElsewhere = false;
    if (id <= 0)
        return false;
    // One insert against the lock's unique key: of two windows opening the
    // record at once exactly one gets it.
    m_ours = SetBlocking(m_type, m_kind, id, true, m_c);
    m_heldElsewhere = !m_ours;
    return m_ours;
}

void RecordLock::release() {
    if (!m_ours)
        return;
    SetBlocking(m_type, m_kind, m_id, false, m_c);
    m_ours = false;
}

} // namespace lv
