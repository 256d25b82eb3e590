/*
 * Builds in-store EAN-13 codes: each maker joins its prefix and fixed-width number fields into 12
 * digits, and a shared helper appends the check digit computed from them.
 */
#include "core/services/Barcodes.h"

#include <QtGlobal>

namespace lv {

namespace {
// The digits of a value cut to `width` leading digits and zero-padded to it.
QString digits(qint64 value, int width) {
    return QString::number(qAbs(value)).left(width).rightJustified(width, QLatin1Char('0'));
}

QString withCheckDigit(const QString& twelve) {
    return twelve + QString::number(ean13CheckDigit(twelve));
}
} // namespace

int ean13CheckDigit(const QString& twelveDigits) {
    int sum = 0;
    for (int i = 0; i < 12 && i < twelveDigits.size(); ++i) {
        const int d = twelveDigits.at(i).digitValue();
        sum += (i % 2 == 0 ? 1 : 3) * (d < 0 ? 0 : d);
    }
    // The outer modulo matters when the sum is a multiple of 10: 40 gives 10 and then 0, while 57
    // gives 3.
    return (10 - sum % 10) % 10;
}

QString MakeEAN13Prefix2(qint64 goodsCode, qint64 unitID) {
    return withCheckDigit(QStringLiteral("2") + digits(goodsCode, 8) + digits(unitID, 3));
}

QString MakeEAN13Prefix29(qint64 orderLineID) {
    return withCheckDigit(QStringLiteral("29") + digits(orderLineID, 10));
}

} // namespace lv
