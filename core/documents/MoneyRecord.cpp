/*
 * Keeps the amount, direction and cash desk of documents that consist of a header only. The
 * document kind decides which of these fields exist, and the defaults, loading and setters ask it
 * before touching them. Typed amounts are parsed and checked before they are stored, and the sign
 * is checked again on validation.
 */
#include "core/documents/MoneyRecord.h"

#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Rounding.h"

namespace lv {

const QString MoneyRecord::kNegativeAmount = QStringLiteral("Сумма документа не может быть отрицательной!");

MoneyRecord::MoneyRecord(int kind, db::Connection& c) : DocumentRecord(docSpec(kind), c) {}

bool MoneyRecord::hasDirection() const {
    // The payment order always pays out: its table has no direction.
    return entry().kind == kind::VipBank || entry().kind == kind::KasOrder;
}

bool MoneyRecord::hasCashDesk() const {
    return entry().kind == kind::KasOrder;
}

void MoneyRecord::newDefaults() {
    setValue(QStringLiteral("summadoc"), 0.0);
    if (hasDirection())
        setValue(QStringLiteral("typeDoc"), 0);
    if (hasCashDesk())
        setCashDesk(0);
}

void MoneyRecord::loaded(const QSqlRecord& row) {
    if (hasCashDesk())
        setCashDesk(row.value(QStringLiteral("id_kassa")).toInt());
}

void MoneyRecord::setAmount(double amount) {
    setValue(QStringLiteral("summadoc"), roundTo(amount, 2));
}

QString MoneyRecord::setAmountText(const QString& text) {
    bool ok = false;
    // Blank text counts as 0, so clearing the box sets the amount to 0 instead of being refused.
    const double v = parseNumber(text.trimmed().isEmpty() ? QStringLiteral("0") : text, &ok);
    if (!ok)
        return doctext::notANumber(text);
    // Tested before rounding, so -0.001 is refused too.
    if (v < 0)
        return kNegativeAmount;
    setAmount(v);
    return {};
}

void MoneyRecord::setDirection(int direction) {
    if (hasDirection())
        setValue(QStringLiteral("typeDoc"), direction > 0 ? 1 : 0);
}

// Needed besides the check on typed text, because setAmount itself takes a negative value.
QString MoneyRecord::validateKind() const {
    return amount() < 0 ? kNegativeAmount : QString();
}

} // namespace lv
