#pragma once

// What every reader promises of the table it returns, checked by the reader
// fuzz targets: no row wider than the table, within the limits.
#include "exchange/SheetTable.h"

#include <cstdlib>

namespace lv::exchange {

inline void checkTable(const SheetTable& t, const SheetLimits& limits) {
    if (t.columns < 0 || static_cast<qint64>(t.rowCount()) * t.columns > limits.maxCells)
        std::abort();
    for (const auto& row : t.rows)
        if (static_cast<int>(row.size()) > t.columns)
            std::abort();
}

// Small bounds, so that a run spends its time on the format, not on memory.
inline SheetLimits fuzzLimits() {
    SheetLimits l;
    l.maxFileBytes = 1 << 20;
    l.maxPartBytes = 4 << 20;
    l.maxCells = 20000;
    l.maxColumns = 1000;
    return l;
}

} // namespace lv::exchange
