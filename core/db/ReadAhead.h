#pragma once

#include "core/db/Statement.h"

#include <memory>
#include <vector>

namespace lv::db {

// Reads an action knows it will make, sent together ahead of their runs
// (Statement::prefetch): on a server they ride with the next request that
// waits, so that several reads cost one round trip. What is not taken by the
// time this goes out of scope is dropped: an answer is never taken by a run
// long after it was read.
class ReadAhead {
public:
    ReadAhead() = default;
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Sends `s` with `params` bound; its next exec() with the same values
    // takes the answer. False where the connection sends no read ahead (the
    // read runs at that exec(), as without this).
    bool add(Statement& s, Params params = {});

private:
    std::vector<std::weak_ptr<ReadAheadTicket>> m_tickets;
};

} // namespace lv::db
