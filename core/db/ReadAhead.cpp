#include "core/db/ReadAhead.h"

namespace lv::db {

ReadAhead::~ReadAhead() {
    for (const std::weak_ptr<ReadAheadTicket>& t : m_tickets)
        if (const auto held = t.lock())
            held->dropped = true;
}

void ReadAhead::add(Statement& s, Params params) {
    if (auto t = s.prefetch(params))
        m_tickets.push_back(t);
}

} // namespace lv::db
