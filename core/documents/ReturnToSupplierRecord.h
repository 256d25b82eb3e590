#pragma once

#include "core/documents/LinePricing.h"

#include <QString>

namespace lv {

// A return of goods to their supplier (kind 8) without a screen: priced like
// a receipt (line sums never rounded, VAT to kopecks), named after the
// receipt the goods came with and filled from it, with the money the
// supplier pays back through a cash desk. The window and the tests share it.
class ReturnToSupplierRecord : public PricedRecord {
public:
    explicit ReturnToSupplierRecord(db::Connection& c = db::current());

    // ---- the base receipt ----
    int baseReceipt() const { return refId(QStringLiteral("id_DocOsn")); }
    // "ОСН.: Док.пост. № 7 от 01.03.2026 г."; empty without one.
    QString baseText() const { return refName(QStringLiteral("id_DocOsn")); }
    // Names the receipt the goods came with; with `fill` its lines replace
    // the document's lines, and its supplier, warehouse, project, price type
    // and VAT take the header (VAT is counted when the receipt counted it,
    // else the mode stays). One transaction. False when the receipt is gone:
    // nothing changes.
    bool setBaseReceipt(int receipt, bool fill);

protected:
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;
    // Lines are priced from the price type with their VAT, sums unrounded; a
    // product (what the program makes) is never returned to a supplier.
    QString goodsRefusal(int goods) const override;

private:
    // The receipt's text for the header; empty when it is gone.
    QString receiptText(int receipt) const;
};

} // namespace lv
