/*
 * Works out the price, sum and VAT columns of goods and made-product lines. The priced...
 * functions write nothing: they take the record's price type, date and VAT mode, and hand back
 * column values for the caller to add or update. PricedRecord puts them behind the usual line
 * operations, asking the kind's refusal before goods are taken. repriceLines is the exception,
 * reading the working lines and writing them back itself in one transaction.
 */
#include "core/documents/LinePricing.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/DocumentRecord.h"
#include "core/services/Prices.h"
#include "core/util/Rounding.h"

#include <vector>

namespace lv {

// A negative price from the price list also comes out as 0, so callers need only test for above 0.
double documentPrice(const DocumentRecord& r, int goods) {
    const double price = r.priceType() > 0 ? GetPrice(goods, r.priceType(), r.date(), r.connection()) : 0;
    return price > 0 ? price : 0;
}

db::ColumnValues pricedNewLine(const DocumentRecord& r, int goods) {
    const double price = documentPrice(r, goods);
    db::ColumnValues v{{QStringLiteral("id_tovar"), goods}};
    // Without a price these columns are left out altogether instead of being written as 0.
    if (price > 0) {
        v.emplace_back(QStringLiteral("kolvo"), 1.0);
        v.emplace_back(QStringLiteral("cena"), price);
        v.emplace_back(QStringLiteral("summa"), price);
    }
    if (r.vatMode() == 1) {
        const double rate = GetNDSStavka(goods, r.connection());
        if (rate > 0) {
            v.emplace_back(QStringLiteral("ndsStavka"), rate);
            // The line's VAT is there from the start, not only after an edit.
            v.emplace_back(QStringLiteral("ndsSumma"), r.vatOf(price, rate));
        }
    }
    return v;
}

// Every price and VAT column is written even when 0, because the line still holds the old goods'
// values. With 3 units and a new price of 50 the sum becomes 150; with no price it becomes 0.
db::ColumnValues pricedReplacement(const DocumentRecord& r, const QSqlRecord& line, int goods) {
    const double price = documentPrice(r, goods);
    const double summa = line.value(QStringLiteral("kolvo")).toDouble() * price;
    const double rate = r.vatMode() == 1 ? GetNDSStavka(goods, r.connection()) : 0;
    return {{QStringLiteral("id_tovar"), goods},
            {QStringLiteral("cena"), price},
            {QStringLiteral("summa"), summa},
            {QStringLiteral("ndsStavka"), rate},
            {QStringLiteral("ndsSumma"), r.vatOf(summa, rate)}};
}

// Quantity, price and sum are written even at a price of 0, unlike a new goods line, since the
// caller gives the quantity.
db::ColumnValues pricedProduct(const DocumentRecord& r, int orderLine, double kolvo) {
    const double price = madeProductPrice(orderLine, r.priceType(), r.date(), r.connection());
    const double summa = kolvo * price;
    db::ColumnValues v{{QStringLiteral("id_tovar"), orderLine},
                       {QStringLiteral("kolvo"), kolvo},
                       {QStringLiteral("cena"), price},
                       {QStringLiteral("summa"), summa},
                       {QStringLiteral("vid_tov"), 1}};
    if (r.vatMode() == 1) {
        const double rate = GetProductNDSStavka(orderLine, r.connection());
        if (rate > 0) {
            v.emplace_back(QStringLiteral("ndsStavka"), rate);
            v.emplace_back(QStringLiteral("ndsSumma"), r.vatOf(summa, rate));
        }
    }
    return v;
}

// Only the edited field, the sum and the VAT are returned; the rate is read from the line and not
// looked up again. Typing quantity 5 on a line priced 10.5 gives a sum of 52.5.
db::ColumnValues pricedEdit(const DocumentRecord& r, const QSqlRecord& line, const QString& field, double value) {
    const double rate = line.value(QStringLiteral("ndsStavka")).toDouble();
    double summa = 0;
    if (field == QLatin1String("kolvo"))
        summa = value * line.value(QStringLiteral("cena")).toDouble();
    else if (field == QLatin1String("cena"))
        summa = line.value(QStringLiteral("kolvo")).toDouble() * value;
    else
        return {};
    return {{field, value}, {QStringLiteral("summa"), summa}, {QStringLiteral("ndsSumma"), r.vatOf(summa, rate)}};
}

db::ColumnValues pricedHandEdit(const DocumentRecord& r, const QSqlRecord& line, const QString& field, double value) {
    const double rate = line.value(QStringLiteral("ndsStavka")).toDouble();
    if (field == QLatin1String("kolvo")) {
        // The replaced quantity is also the one returned, so the line stores 1 and not the typed
        // 0.
        const double q = value == 0 ? 1 : value;
        const double summa = roundTo(line.value(QStringLiteral("cena")).toDouble() * q, 2);
        return {{field, q}, {QStringLiteral("summa"), summa}, {QStringLiteral("ndsSumma"), r.vatOf(summa, rate)}};
    }
    if (field == QLatin1String("cena")) {
        // The unrounded sum is kept for the VAT. For 3 units at 1.333 the stored sum is 4.00,
        // while the VAT is taken from 3.999.
        const double summa = line.value(QStringLiteral("kolvo")).toDouble() * value;
        return {{field, value},
                {QStringLiteral("summa"), roundTo(summa, 2)},
                {QStringLiteral("ndsSumma"), r.vatOf(summa, rate)}};
    }
    return {};
}

void repriceLines(DocumentRecord& r, const RepriceExtra& extra) {
    db::Connection& c = r.connection();
    db::Transaction tr(c);
    db::Query q(QStringLiteral("SELECT * FROM %1 WHERE id_doc=%2 ORDER BY ID").arg(r.entry().workTable).arg(r.id()), c);
    q.exec();
    // All rows are copied out and the query finished before the first update, so no read is open
    // on the table while its lines are being written.
    std::vector<QSqlRecord> rows;
    while (q.next())
        rows.push_back(q.record());
    q.finish();
    for (const QSqlRecord& line : rows) {
        const int goods = line.value(QStringLiteral("id_tovar")).toInt();
        // A made product's id_tovar names its production-order line.
        const bool product = line.value(QStringLiteral("vid_tov")).toInt() == 1;
        const double price =
            product ? madeProductPrice(goods, r.priceType(), r.date(), c) : GetPrice(goods, r.priceType(), r.date(), c);
        const double summa = line.value(QStringLiteral("kolvo")).toDouble() * price;
        double rate = line.value(QStringLiteral("ndsStavka")).toDouble();
        // When VAT is counted the goods' present rate replaces the line's, even if it is now 0;
        // otherwise the line's own rate is written back.
        if (r.vatMode() == 1)
            rate = product ? GetProductNDSStavka(goods, c) : GetNDSStavka(goods, c);
        db::ColumnValues v{{QStringLiteral("cena"), price},
                           {QStringLiteral("summa"), summa},
                           {QStringLiteral("ndsStavka"), rate},
                           {QStringLiteral("ndsSumma"), r.vatOf(summa, rate)}};
        // Called after the standard columns are filled and before the write, so it can read or
        // change them as well as append. `line` still holds the values from before repricing.
        if (extra)
            extra(line, price, v);
        r.updateLine(line.value(QStringLiteral("ID")).toInt(), v);
    }
    // The record is marked changed only after the commit, once all lines carry their new prices.
    tr.commit();
    r.markChanged();
}

QString PricedRecord::addGoods(int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    addLine(pricedNewLine(*this, goods));
    return {};
}

QString PricedRecord::replaceGoods(int key, int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    // A key that finds no line changes nothing and still returns "", so an empty result means not
    // refused, not that a line was written.
    if (const auto old = line(key))
        updateLine(key, pricedReplacement(*this, *old, goods));
    return {};
}

QString PricedRecord::editLine(int key, const QString& field, double value) {
    if (const auto old = line(key)) {
        const db::ColumnValues v = pricedEdit(*this, *old, field, value);
        // Empty values mean the field is neither quantity nor price, and the line is left alone.
        if (!v.empty())
            updateLine(key, v);
    }
    return {};
}

} // namespace lv
