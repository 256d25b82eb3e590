#pragma once

#include "core/documents/SaleRecord.h"

namespace lv {

// A sale made at the till: the ordinary sale (kind 4, same tables and working
// copy) under the till's rules. It counts no VAT (its lines carry no rate),
// sells a made item at its production-order line's price, is recorded as paid in full
// into the workstation's cash desk (gDefKassa), takes a goods line with the
// quantity the cashier asked for, and opens read-only while another program
// holds its lock (the till itself locks a sale only while saving it).
class TillSaleRecord : public SaleRecord {
public:
    // What a code scanned at the till found among goods.
    struct Scanned {
        int ID = -1;      // -1: no goods carry the code
        QString name;     // at most 250 characters
        double stock = 0; // on the sale's moment, every warehouse
    };

    explicit TillSaleRecord(db::Connection& c = db::current());

    // A goods line of `kolvo` units (above 0) priced from the sale's price
    // type on the sale's moment, its sum rounded to four places. "" when
    // added, else the refusal (a product, a quantity not above 0).
    QString addGoods(int goods, double kolvo);
    QString addGoods(int goods) override { return addGoods(goods, 1); }
    // A barcode scanned at the till to its line, in one transaction from the
    // code looked up to the line written: the goods carrying it (the first by
    // ID) with their name, kind, stock and price on the sale's moment, read
    // at once, and their line of `kolvo` units as addGoods() writes it. ""
    // when added, or when no goods carry the code (found.ID -1: it may be a
    // produced item's); else the refusal, as addGoods() refuses.
    QString scanGoods(const QString& barcode, double kolvo, Scanned& found);
    using SaleRecord::addProduct;

    static const QString kQuantityNotPositive;

protected:
    void newDefaults() override;
    void loaded(const QSqlRecord& row) override;
    ReadOnlyReason kindBlock() const override;
    void beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) override;
    // A made item sells at its production-order line's own price, whatever
    // its base goods cost on the list; no line carries VAT.
    LinePricing priceOf(int vidTov, int id) const override;
    db::ColumnValues productLine(int orderLine, double kolvo) const override;
    bool linesCarryVat() const override { return false; }

private:
    // The goods line of `kolvo` units at `price` written, inside the
    // transaction of the caller; a discount goes with it.
    void writeGoodsLine(int goods, double kolvo, double price, bool checked);
};

} // namespace lv
