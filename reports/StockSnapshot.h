#pragma once

#include "core/db/Database.h"

#include <QDateTime>

namespace lv::reports {

// The stock snapshot the stock reports read: the balance of every batch at
// `date` (warehouse `sklad`, or all for 0 and -1; goods item `tovar`, minus
// a goods group's ID, or all for 0) staged in tOstTMP under a code of its
// own. Returns the code, or 0 when there is no stock.
int stockSnapshot(int sklad, int tovar, const QDateTime& date, db::Connection& c = db::current());

// Removes the rows of a snapshot once a report has read them.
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
