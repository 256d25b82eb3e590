#pragma once

#include "exchange/SheetTable.h"

#include <QStringList>

namespace lv::exchange {

// Worksheets of an ".xls" workbook (the binary format of the older
// spreadsheet programs), read through FreeXL in the helper program
// "lv_xlsread" beside the program: a broken or hostile workbook that upsets
// the library takes down only the helper, never the program, and the user is
// told the file cannot be read. Throws SheetError for a file that is not such
// a workbook, is protected by a password, or is too large.
QStringList readXlsSheetNames(const QString& path, const SheetLimits& limits = {});

// The cells of worksheet `index` (0 the first) up to its last used cell:
// numbers with the decimal comma, dates "dd.MM.yyyy", times "hh:mm:ss".
SheetTable readXlsSheet(const QString& path, int index, const SheetLimits& limits = {});

// The helper program; by default "lv_xlsread" in the folder of the running
// program.
void setXlsReaderProgram(const QString& path);
QString xlsReaderProgram();

} // namespace lv::exchange
