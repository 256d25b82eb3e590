/*
 * Runs the shared sale logic for the till, with no VAT and with the payment set to the document's
 * sum at saving. Goods come by ID through addGoods() or by barcode through scanGoods(); both end
 * in writeGoodsLine(), which writes the line and drops a discount in force. The overrides of
 * priceOf() and productLine() feed the till's own prices to the inherited recalculation and
 * production-order filling.
 */
#include "core/documents/TillSaleRecord.h"

#include "core/app/AplConf.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/LinePricing.h"
#include "core/kinds/Kinds.h"
#include "core/services/Locks.h"
#include "core/services/Prices.h"
#include "core/stock/StockQueries.h"
#include "core/util/Rounding.h"

#include <algorithm>

namespace lv {

const QString TillSaleRecord::kQuantityNotPositive = doctext::kQuantityNotPositive;

TillSaleRecord::TillSaleRecord(db::Connection& c) : SaleRecord(tillSaleSpec(), c) {}

void TillSaleRecord::newDefaults() {
    SaleRecord::newDefaults();
    setVatMode(0);
}

void TillSaleRecord::loaded(const QSqlRecord& row) {
    SaleRecord::loaded(row);
    // Comes after the inherited loading, so that a VAT mode stored with the sale does not stay in
    // force.
    setVatMode(0);
}

ReadOnlyReason TillSaleRecord::kindBlock() const {
    return IsBlocked(lock::Document, entry().kind, id(), connection()) ? ReadOnlyReason::LockedElsewhere
                                                                       : ReadOnlyReason::None;
}

// The header has to hold summadoc by now, as the payment is copied from it. A VAT sum already
// present is kept; a missing one becomes 0.
void TillSaleRecord::beforeWrite(QVariantMap& header, const QDateTime& date, bool isNew) {
    SaleRecord::beforeWrite(header, date, isNew);
    // Paid in full into this workstation's cash desk; the cash tendered and
    // the change are never stored.
    header.insert(QStringLiteral("SumOplata"), header.value(QStringLiteral("summadoc")));
    header.insert(QStringLiteral("id_kassa"), gDefKassa);
    header.insert(QStringLiteral("ndsSummaDoc"), header.value(QStringLiteral("ndsSummaDoc"), 0.0));
}

LinePricing TillSaleRecord::priceOf(int vidTov, int id) const {
    db::Connection& c = connection();
    // Rate 0 makes vatOfSum() return 0 for the line, whatever the VAT settings.
    if (vidTov == 1)
        return {GetProductPrice(id, c), 0, IsDiscountAllowedProd(id, c)};
    return {documentPrice(*this, id), 0, IsDiscountAllowed(id, c)};
}

// The sum is left unrounded here because appendProduct() rounds it and adds sum_skd.
db::ColumnValues TillSaleRecord::productLine(int orderLine, double kolvo) const {
    const double price = GetProductPrice(orderLine, connection());
    return {{QStringLiteral("id_tovar"), orderLine},
            {QStringLiteral("kolvo"), kolvo},
            {QStringLiteral("cena"), price},
            {QStringLiteral("summa"), kolvo * price},
            {QStringLiteral("vid_tov"), 1}};
}

QString TillSaleRecord::addGoods(int goods, double kolvo) {
    // The negated comparison refuses NaN as well as 0 and negative quantities.
    if (!(kolvo > 0))
        return kQuantityNotPositive;
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const double price = documentPrice(*this, goods);
    db::Transaction tr(connection());
    writeGoodsLine(goods, kolvo, price, true);
    tr.commit();
    return {};
}

// An unknown barcode returns the same empty string as a written line, so the caller has to tell
// them apart by found. The refusals come after the lookup, with found already filled, and leave
// without a commit because nothing was written. When several goods share a barcode, the lowest ID
// is taken.
QString TillSaleRecord::scanGoods(const QString& barcode, double kolvo, Scanned& found) {
    found = {};
    // The write lock taken before the lookup: the goods, their stock and
    // their price read now are those the line is written with.
    db::Transaction tr(connection());
    int kind = 0;
    double price = 0;
    {
        // At every scan: prepared once per connection, its values bound.
        static const QString sql =
            QStringLiteral("SELECT T.ID, T.name, T.vid_nom, %1, %2 FROM tTovar T WHERE T.shtrich=:pShtrih ORDER BY "
                           "T.ID LIMIT 1")
                .arg(stockAtSql(QStringLiteral("T.ID"), QStringLiteral(":pDate")),
                     priceAtSql(QStringLiteral("T.ID"), QStringLiteral(":pType"), QStringLiteral(":pDate")));
        db::CachedQuery q(sql, connection());
        q->exec({{":pShtrih", barcode.left(250)}, {":pDate", date()}, {":pType", priceType()}});
        if (!q->next()) {
            tr.commit();
            return {};
        }
        found.ID = int(q->intAt(0));
        found.name = q->value(1).toString().left(250);
        kind = int(q->intAt(2));
        found.stock = q->doubleAt(3);
        // As documentPrice() prices it: none without a price type, never below 0.
        price = priceType() > 0 ? std::max(0.0, q->doubleAt(4)) : 0;
    }
    if (!(kolvo > 0))
        return kQuantityNotPositive;
    if (kind == vidnom::Product)
        return kProductRefused;
    writeGoodsLine(found.ID, kolvo, price, false);
    tr.commit();
    return {};
}

// scanGoods(), which has just read the goods in the same transaction, passes checked as false. The
// line is written before the recalculation, so that percent 0 reprices it along with the others
// and clears the card.
void TillSaleRecord::writeGoodsLine(int goods, double kolvo, double price, bool checked) {
    const db::ColumnValues v{{QStringLiteral("id_tovar"), goods}, {QStringLiteral("kolvo"), kolvo},
                             {QStringLiteral("cena"), price},     {QStringLiteral("summa"), roundTo(price * kolvo, 4)},
                             {QStringLiteral("vid_tov"), 0},      {QStringLiteral("sum_skd"), 0.0}};
    if (checked)
        addLine(v);
    else
        addFoundLine(v);
    if (discountPercent() != 0)
        ReCalcSkidka(0);
}

} // namespace lv
