#pragma once

#include "exchange/SheetTable.h"

#include <QByteArray>
#include <QStringList>

namespace lv::exchange {

// The answer of the ".xls" helper program on its standard output: the sheet
// names, a sheet's cells, or the text of a refusal.
QByteArray encodeSheetNames(const QStringList& names);
QByteArray encodeSheetTable(const SheetTable& t);
QByteArray encodeSheetError(const QString& text);

// Reads an answer back. Anything that is not a whole, well-formed answer
// within the limits throws SheetError, as does a refusal (with its text).
QStringList decodeSheetNames(const QByteArray& bytes, const SheetLimits& limits);
SheetTable decodeSheetTable(const QByteArray& bytes, const SheetLimits& limits);

} // namespace lv::exchange
