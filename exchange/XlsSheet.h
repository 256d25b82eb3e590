#pragma once

#include "exchange/SheetTable.h"

#include <QStringList>

namespace lv::exchange {

// Worksheets of an ".xls" workbook (the binary format of the older
// spreadsheet programs), read through FreeXL. Throws SheetError for a file
// that is not such a workbook, is protected by a password, or is too large.
QStringList readXlsSheetNames(const QString& path, const SheetLimits& limits = {});

// The cells of worksheet `index` (0 the first) up to its last used cell:
// numbers with the decimal comma, dates "dd.MM.yyyy", times "hh:mm:ss".
SheetTable readXlsSheet(const QString& path, int index, const SheetLimits& limits = {});

} // namespace lv::exchange
