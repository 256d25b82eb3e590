#include "reports/StockSnapshot.h"

#include "core/db/Query.h"

namespace lv::reports {

void dropStockSnapshot(int kod, db::Connection& c) {
    if (kod != 0)
        db::exec(QStringLiteral("DELETE FROM tOstTMP WHERE kod=%1").arg(kod), {}, c);
}

SnapshotGuard::~SnapshotGuard() {
    try {
        dropStockSnapshot(m_kod);
    } catch (...) {
        // The rows stay until the next exclusive start empties the table.
    }
}

} // namespace lv::reports
