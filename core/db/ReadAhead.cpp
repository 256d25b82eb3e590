/*
 * Keeps weak handles on the answers of reads sent ahead and marks those still alive as dropped
 * when destroyed.
 */
#include "core/db/ReadAhead.h"

namespace lv::db {

ReadAhead::~ReadAhead() {
    for (const std::weak_ptr<ReadAheadTicket>& t : m_tickets)
        if (const auto held = t.lock())
            held->dropped = true;
}

bool ReadAhead::add(Statement& s, Params params) {
    auto t = s.prefetch(params);
    if (!t)
        return false;
    m_tickets.push_back(t);
    return true;
}

} // namespace lv::db
