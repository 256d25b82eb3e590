/*
 * Keeps one transaction across many units: open() starts it and zeroes the counts, commit() ends
 * it.
 */
#include "core/db/TransactionGroup.h"

namespace lv::db {

void TransactionGroup::open() {
    if (m_tr)
        return;
    m_tr.emplace(m_c);
    m_open.start();
    m_units = m_stored = 0;
}

void TransactionGroup::unitDone(bool stored) {
    ++m_units;
    if (stored)
        ++m_stored;
}

void TransactionGroup::commit() {
    if (!m_tr)
        return;
    try {
        m_tr->commit();
    } catch (...) {
        // Destroying the still active transaction rolls it back; open() can then begin another.
        m_tr.reset();
        throw;
    }
    m_tr.reset();
    m_stored = 0;
}

} // namespace lv::db
