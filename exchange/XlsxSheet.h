#pragma once

#include "exchange/SheetTable.h"

#include <QByteArray>
#include <QStringList>

namespace lv::exchange {

// Worksheets of an ".xlsx" workbook (Office Open XML), read through libzip
// and Qt's XML stream reader: the workbook's sheet list, its shared strings
// and the number formats that mark dates. Throws SheetError for a file that is
// not such a workbook or whose parts are too large.
QStringList readXlsxSheetNames(const QString& path, const SheetLimits& limits = {});
SheetTable readXlsxSheet(const QString& path, int index, const SheetLimits& limits = {});

// The same from the file's bytes (tests and the fuzzing target).
QStringList readXlsxSheetNames(const QByteArray& bytes, const SheetLimits& limits = {});
SheetTable readXlsxSheet(const QByteArray& bytes, int index, const SheetLimits& limits = {});

} // namespace lv::exchange
