#pragma once

#include "exchange/SheetTable.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace lv::exchange {

// The separator a user's text names: "tab" in any case is a tab, exactly one
// blank is a blank, anything else is ";".
QChar separatorFromText(const QString& text);

// Reads delimited text, one row per line ("\r\n", "\n" or "\r"), fields split
// at the separator; a field that starts with the double quote runs to its
// closing quote (a doubled quote inside is one quote) and loses its quotes.
// The bytes are UTF-8 when they are valid UTF-8 (a byte-order mark is
// dropped), UTF-16 after its byte-order mark, CP1251 otherwise. Throws
// SheetError for a file that is not text (a zero byte outside UTF-16) or too
// large for the limits.
SheetTable readDelimitedText(const QByteArray& bytes, QChar separator, const SheetLimits& limits = {});

// The same from a file; a file that cannot be read throws SheetError.
SheetTable readDelimitedTextFile(const QString& path, QChar separator, const SheetLimits& limits = {});

} // namespace lv::exchange
