#pragma once

#include <QString>

namespace lv {

// In-store EAN-13 of goods: "2", the goods code in 8 digits, the unit of
// measure's ID in 3 digits and the check digit. Longer values keep their
// first digits (8 and 3).
QString MakeEAN13Prefix2(qint64 goodsCode, qint64 unitID);

// In-store EAN-13 of a made product: "29", the production-order line ID in 10
// digits (its first 10 when longer) and the check digit.
QString MakeEAN13Prefix29(qint64 orderLineID);

// The EAN-13 check digit of 12 digits: odd positions once, even positions
// three times, (10 - sum mod 10) mod 10.
int ean13CheckDigit(const QString& twelveDigits);

} // namespace lv
