#pragma once

#include "core/documents/DocumentRecord.h"

namespace lv {

// A money document that is its header, without a screen: the bank statement
// line, the cash order and the payment order. Its amount (summadoc) is typed
// with either decimal mark, kept to the kopeck and never negative; the bank
// line and the cash order also have a direction (typeDoc: 0 money in from
// the counterparty, 1 money out to it).
class MoneyRecord : public DocumentRecord {
public:
    explicit MoneyRecord(int kind, db::Connection& c = db::current());

    double amount() const { return value(QStringLiteral("summadoc")).toDouble(); }
    void setAmount(double amount);
    // The amount as the user typed it. "" when taken, else the refusal (the
    // amount is then left as it was).
    QString setAmountText(const QString& text);

    bool hasDirection() const;
    // The cash order goes through a cash desk: the workstation's, unless it
    // names another.
    bool hasCashDesk() const;
    int direction() const { return value(QStringLiteral("typeDoc")).toInt() > 0 ? 1 : 0; }
    void setDirection(int direction);

    static const QString kNegativeAmount;

protected:
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;
    QString validateKind() const override;
};

} // namespace lv
