#pragma once

#include "exchange/SheetTable.h"

#include <QStringList>

namespace lv::exchange {

// What an import file is, by its extension: delimited text (".txt", ".csv")
// or a workbook (".xls", ".xlsx"); anything else is not offered.
enum class SheetFileKind { Text, Workbook, Unknown };
SheetFileKind sheetFileKind(const QString& path);

// A workbook's sheets and cells, whichever of the two formats its first bytes
// show (a workbook saved under the other format's extension still opens).
// Throws SheetError.
QStringList workbookSheetNames(const QString& path, const SheetLimits& limits = {});
SheetTable workbookSheet(const QString& path, int index, const SheetLimits& limits = {});

} // namespace lv::exchange
