#pragma once

#include "core/db/RowWriter.h"
#include "core/documents/DocumentRecord.h"

#include <QSqlRecord>
#include <QString>

#include <functional>

namespace lv {

// ---------------------------------------------------------------------------
// How a priced document bought from or given back to a supplier (the
// receipt, the return to supplier) prices its goods lines: the price of the
// document's price type on its moment, the line sum quantity × price as it
// is (never rounded), the goods' VAT rate, and the VAT of the sum by the
// document's VAT mode, to kopecks. Each function gives the values to write;
// the record writes them, so that a kind can add columns of its own.

// The goods' price of the document's price type on its moment; 0 without a
// price type or a price.
double documentPrice(const DocumentRecord& r, int goods);

// A new line of goods: quantity 1 at the price when there is one (else no
// quantity, price or sum), and the goods' VAT rate with the VAT of the sum
// when VAT is counted and the rate is above 0.
db::ColumnValues pricedNewLine(const DocumentRecord& r, int goods);

// Other goods on a line (its quantity kept): priced anew, the new goods' VAT
// rate and VAT when VAT is counted, else none.
db::ColumnValues pricedReplacement(const DocumentRecord& r, const QSqlRecord& line, int goods);

// A new line of a made product (a production-order line, vid_tov 1) of
// `kolvo` units: priced from the goods it is made as by the price type, else
// at its own computed price; its goods' VAT rate and VAT when VAT is counted
// and the rate is above 0.
db::ColumnValues pricedProduct(const DocumentRecord& r, int orderLine, double kolvo);

// A quantity or a price typed into a line ("kolvo" or "cena"): the sum
// follows, its VAT at the line's own rate. Empty for any other field.
db::ColumnValues pricedEdit(const DocumentRecord& r, const QSqlRecord& line, const QString& field, double value);

// The same as the sale and the return from buyer edit a line by hand: a
// quantity of 0 counts as 1, and the sum is rounded to kopecks (its VAT
// from the sum a typed price gives before rounding).
db::ColumnValues pricedHandEdit(const DocumentRecord& r, const QSqlRecord& line, const QString& field, double value);

// Prices every working line again, in one transaction: the price of the
// price type on the document's moment (0 without one; a made product's own
// price where its goods have none), the sum, and the goods' VAT rate when
// VAT is counted (else the line keeps its rate and has no VAT). `extra` adds a kind's own columns for a line at its new
// price. The document counts as changed.
using RepriceExtra = std::function<void(const QSqlRecord& line, double price, db::ColumnValues& values)>;
void repriceLines(DocumentRecord& r, const RepriceExtra& extra = {});

// A document whose goods lines are priced so and nothing else: new goods,
// other goods on a line and typed quantities and prices go through the
// functions above, after the kind's refusal of goods it never takes.
class PricedRecord : public DocumentRecord {
public:
    using DocumentRecord::DocumentRecord;

    QString addGoods(int goods) override;
    QString replaceGoods(int key, int goods) override;
    QString editLine(int key, const QString& field, double value) override;
    // Prices every line again from the price type and the VAT mode.
    void ReCalcTablCena() { repriceLines(*this); }
};

} // namespace lv
