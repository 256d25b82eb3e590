#pragma once

#include "core/documents/SaleRecord.h"

namespace lv {

// A sale made at the till: the ordinary sale (kind 4, same tables and working
// copy) under the till's rules. It counts no VAT, is recorded as paid in full
// into the workstation's cash desk (gDefKassa), takes a goods line with the
// quantity the cashier asked for, and opens read-only while another program
// holds its lock (the till itself locks a sale only while saving it).
class TillSaleRecord : public SaleRecord {
public:
    explicit TillSaleRecord(db::Connection& c = db::current());

    // A goods line of `kolvo` units (above 0) priced from the sale's price
    // type on the sale's moment, its sum rounded to four places. "" when
    // added, else the refusal (a product, a quantity not above 0).
    QString addGoods(int goods, double kolvo);
    QString addGoods(int goods) override { return addGoods(goods, 1); }
    using SaleRecord::addProduct;

    static const QString kQuantityNotPositive;

protected:
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;
    ReadOnlyReason kindBlock() const override;
    void beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) override;
};

} // namespace lv
