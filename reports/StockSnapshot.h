#pragma once

#include "core/db/Database.h"

namespace lv::reports {

// Removes the rows of a stock snapshot (FillOstTMP) once a report has read
// them.
void dropStockSnapshot(int kod, db::Connection& c = db::current());

// Removes a snapshot when it goes out of scope, whatever happened meanwhile.
class SnapshotGuard {
public:
    explicit SnapshotGuard(int kod) : m_kod(kod) {}
    ~SnapshotGuard();
    SnapshotGuard(const SnapshotGuard&) = delete;
    SnapshotGuard& operator=(const SnapshotGuard&) = delete;

private:
    int m_kod;
};

} // namespace lv::reports
