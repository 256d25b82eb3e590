#pragma once

#include "exchange/SheetTable.h"

#include <QStringList>

namespace lv::exchange {

// The ".xls" reading itself, through FreeXL, in the calling process. FreeXL
// is not safe against every broken file, so only the helper program
// "lv_xlsread" calls these; the programs go through XlsSheet.h, which runs
// that helper. Throw SheetError.
QStringList readXlsSheetNamesHere(const QString& path, const SheetLimits& limits);
SheetTable readXlsSheetHere(const QString& path, int index, const SheetLimits& limits);

} // namespace lv::exchange
