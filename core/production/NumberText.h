#pragma once

#include "core/util/Format.h"

#include <QString>

namespace lv {

// Numbers held as text by production (formula results, variable values,
// quantities of composition rows) are read and written exactly as the
// program always did, because stored formulas and values depend on the very
// texts: one decimal separator, no thousands, the general form with at most
// 15 significant digits.

// Reads a number the strict way: blanks around it, an optional sign, digits
// with at most one `separator` (at least one digit), and an optional exponent
// ("E" or "e", an optional sign, digits that may be missing: "1e" is 1).
// Anything else, the other decimal mark included, is not a number. A value
// beyond the range of a double is not a number either; one too small for it
// is 0.
double textToFloat(const QString& text, QChar separator, bool* ok = nullptr);
inline bool isNumberText(const QString& text, QChar separator) {
    bool ok = false;
    textToFloat(text, separator, &ok);
    return ok;
}

// Writes a number in the general form: at most 15 significant digits (half up
// at the 15th), no trailing zeros, fixed notation while the integer part has
// at most 15 digits and the value is at least 0.0001 in magnitude, otherwise
// "1,5E-7" or "1E20" (no "+", no leading zeros in the exponent).
QString floatToText(double value, QChar separator = kDecimalSeparator);

// A typed number with the wrong decimal mark: when the text is not a number
// with `separator`, the other mark ("." or ",") is turned into `separator`;
// otherwise the text is returned as it is. Formulas go through it too
// ("a*0.5" becomes "a*0,5").
QString controlData(const QString& text, QChar separator = kDecimalSeparator);

} // namespace lv
