#pragma once

#include "core/db/Transaction.h"

#include <QElapsedTimer>

#include <optional>

namespace lv::db {

// Units of work that share transactions (each unit a savepoint of its own
// inside, whole or not at all), so that a run of many pays for one synced
// commit per group, not one per unit. A group is full after `maxUnits` units
// or once it has been open `maxMs` milliseconds, so that the other programs
// are not kept from writing for longer than that.
class TransactionGroup {
public:
    TransactionGroup(Connection& c, int maxUnits, int maxMs) : m_c(c), m_maxUnits(maxUnits), m_maxMs(maxMs) {}

    // Before a unit: opens a group when none is open.
    void open();
    // After a unit; `stored`: it wrote something the group's commit keeps.
    void unitDone(bool stored);
    bool full() const { return m_tr && (m_units >= m_maxUnits || m_open.elapsed() > m_maxMs); }
    // Commits the open group, if any. On DbError the group is rolled back and
    // stored() still says how many units it lost.
    void commit();
    // The units stored in the group open now, or in the one whose commit failed.
    int stored() const { return m_stored; }

private:
    Connection& m_c;
    const int m_maxUnits;
    const int m_maxMs;
    std::optional<Transaction> m_tr; // an open group rolls back with this object
    QElapsedTimer m_open;
    int m_units = 0;
    int m_stored = 0;
};

} // namespace lv::db
