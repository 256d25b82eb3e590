/*
 * Gives the bounds-checked cell lookup and the shared message and number texts of the import
 * readers.
 */
#include "exchange/SheetTable.h"

#include "core/util/Format.h"

namespace lv::exchange {

QString SheetTable::cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    const std::vector<QString>& r = rows[static_cast<size_t>(row)];
    // Checked against this row's own length, not the table's width: in a table 5 wide, column 4 of
    // a 3-field row reads as empty.
    return column < static_cast<int>(r.size()) ? r[static_cast<size_t>(column)] : QString();
}

QString tooLargeText(const SheetLimits& limits) {
    return QStringLiteral("Файл слишком велик для импорта (более %1 Мб)!").arg(limits.maxFileBytes / (1024 * 1024));
}

QString tooManyCellsText(const SheetLimits& limits) {
    return QStringLiteral("В файле слишком много ячеек для импорта (более %1)!").arg(limits.maxCells);
}

QString cellNumberText(double v) {
    return formatNumber(v);
}

} // namespace lv::exchange
