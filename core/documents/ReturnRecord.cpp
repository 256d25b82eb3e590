/*
 * Fills, edits and prices the lines of a buyer's return. fillFromSale copies a sale's lines and
 * header values as stored, while addGoods, addProduct, replaceGoods and editLine get a line's
 * values from the shared pricing helpers and pass them to addLine or updateLine. ReCalcTablCena
 * later reprices whatever lines are there, at the sale date if one is set. Goods and made products
 * share the column id_tovar, so vid_tov has to be checked before that ID is used.
 */
#include "core/documents/ReturnRecord.h"

#include "core/app/AplConf.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/documents/LinePricing.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"
#include "core/services/Requisites.h"
#include "core/util/Rounding.h"

#include <vector>

namespace lv {

const QString ReturnRecord::kNegativeQuantity = QStringLiteral("Количество не может быть отрицательным!");

namespace {

const QString kSale = QStringLiteral("id_doc_real");
const QString kSaleDate = QStringLiteral("dt_doc_real");
constexpr int kProductLine = 1; // vid_tov of a made product

} // namespace

ReturnRecord::ReturnRecord(db::Connection& c) : DocumentRecord(docSpec(kind::Vozwrat), c) {}

void ReturnRecord::newDefaults() {
    setCashDesk(gDefKassa);
    setValue(QStringLiteral("SumOplata"), 0.0);
    setValue(kSale, 0);
    // A null value stands for "no sale date"; saleDate() reads it back as an invalid QDateTime.
    setValue(kSaleDate, QVariant());
}

void ReturnRecord::loaded(const QSqlRecord& row) {
    setCashDesk(row.value(QStringLiteral("id_kassa")).toInt());
    // A price type deleted since is no price type.
    if (priceType() > 0 && refName(QStringLiteral("id_typeCena")).isEmpty())
        setRef(QStringLiteral("id_typeCena"), 0, QString());
}

// ---------------------------------------------------------------------------
// The base sale

QString ReturnRecord::baseSaleTitle() const {
    return baseSale() > 0 ? GetSaleTitle(baseSale(), connection()) : QString();
}

// Only the link is cleared. The lines, the header values taken from the sale and the sale date
// stay, so ReCalcTablCena still prices at that date.
void ReturnRecord::forgetBaseSale() {
    setValue(kSale, 0);
}

QDateTime ReturnRecord::saleDate() const {
    const QVariant v = value(kSaleDate);
    return v.isNull() ? QDateTime() : db::fromDbDateTime(v);
}

void ReturnRecord::setSaleDate(const QDateTime& moment) {
    setValue(kSaleDate, moment.isValid() ? QVariant(moment) : QVariant());
}

void ReturnRecord::setSaleDay(const QDate& day) {
    setSaleDate(day.isValid() ? db::dayEnd(day) : QDateTime());
}

bool ReturnRecord::fillFromSale(int saleId) {
    db::Connection& c = connection();
    // Removing the old lines and copying the new ones belong to one transaction, committed at the
    // end.
    db::Transaction tr(c);
    removeAllLines();
    const int id = lineTargetId();
    // Price, sum and VAT are copied rather than computed, so the return carries the amounts of the
    // sale even if the price list has changed since. A NULL vid_tov becomes 0, a goods line.
    db::exec(QStringLiteral("INSERT INTO %1 (ID_Str_tab, id_doc, id_tovar, kolvo, cena, summa, ndsStavka, ndsSumma, "
                            "vid_tov, Modific) SELECT 0, %2, id_tovar, kolvo, cena, summa, ndsStavka, ndsSumma, "
                            "COALESCE(vid_tov, 0), 1 FROM tTabRaschod WHERE id_doc=%3 ORDER BY ID")
                 .arg(entry().workTable)
                 .arg(id)
                 .arg(saleId),
             {}, c);
    // Set before the header is looked up, so the sale is the base even when the function returns
    // false.
    setValue(kSale, saleId);
    markChanged();

    // The inner joins make buyer, warehouse and project mandatory: if one of them is gone, no row
    // comes back and found is false. The price type is left-joined, because a sale may be taken
    // without it.
    db::Query q(QStringLiteral("SELECT T1.ndsSummaDoc, T1.id_kontra, tKontra.name AS NameKA, T1.id_sklad, tSklad.name "
                               "AS NameSclad, T1.id_proect, tProect.name AS NamePro, T1.id_typeCena, T1.ndsInSumma, "
                               "T1.dt_doc, tTypeCena.name AS NameTC FROM (((tDocRaschod T1 INNER JOIN tKontra ON "
                               "T1.id_kontra=tKontra.ID) INNER JOIN tSklad ON T1.id_sklad=tSklad.ID) INNER JOIN "
                               "tProect ON T1.id_proect=tProect.ID) LEFT JOIN tTypeCena ON T1.id_typeCena=tTypeCena.ID "
                               "WHERE T1.ID=%1")
                    .arg(saleId),
                c);
    q.exec();
    const bool found = q.next();
    if (found) {
        setValue(QStringLiteral("ndsInSumma"), q.toInt("ndsInSumma") == 1 ? 1 : 0);
        // A VAT sum above 0 switches VAT on; otherwise the document keeps the mode it had.
        if (q.toDouble("ndsSummaDoc") > 0)
            setVatMode(1);
        setRef(QStringLiteral("id_kontra"), q.toInt("id_kontra"), q.toString("NameKA"));
        setRef(QStringLiteral("id_sklad"), q.toInt("id_sklad"), q.toString("NameSclad"));
        setRef(QStringLiteral("id_proect"), q.toInt("id_proect"), q.toString("NamePro"));
        const QString typeName = q.toString("NameTC");
        // A deleted price type arrives with an empty name and is stored as 0, the same rule that
        // loaded() applies.
        setRef(QStringLiteral("id_typeCena"), typeName.isEmpty() ? 0 : q.toInt("id_typeCena"), typeName);
        setSaleDate(q.toDateTime("dt_doc"));
    }
    // Ends the read before the commit, so no open result set hangs over it.
    q.finish();
    tr.commit();
    return found;
}

// ---------------------------------------------------------------------------
// Lines

QString ReturnRecord::goodsRefusal(int goods) const {
    return goodsKind(goods, connection()) == vidnom::Product ? doctext::kProductRefused : QString();
}

QString ReturnRecord::addGoods(int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    addLine(pricedNewLine(*this, goods));
    return {};
}

// An empty result covers two cases: the product was added, or no such production-order line exists
// and nothing was added.
QString ReturnRecord::addProduct(int orderLine) {
    if (!db::scalar(QStringLiteral("SELECT 1 FROM tPRMDocSakTab WHERE ID=%1").arg(orderLine), {}, connection())
             .isValid())
        return {};
    addLine(pricedProduct(*this, orderLine, 1.0));
    return {};
}

bool ReturnRecord::isProductLine(int key) const {
    const auto l = line(key);
    return l && l->value(QStringLiteral("vid_tov")).toInt() == kProductLine;
}

QString ReturnRecord::replaceGoods(int key, int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const auto old = line(key);
    // On a product line id_tovar holds a production-order line's ID, so a goods ID must not be
    // written over it; such a line stays as it is.
    if (!old || old->value(QStringLiteral("vid_tov")).toInt() == kProductLine)
        return {};
    updateLine(key, pricedReplacement(*this, *old, goods));
    return {};
}

QString ReturnRecord::editLine(int key, const QString& field, double v) {
    const auto old = line(key);
    if (!old)
        return {};
    if (field == QLatin1String("kolvo") && v < 0)
        return kNegativeQuantity;
    // An empty set of values means that the edit leaves nothing to write.
    if (const db::ColumnValues values = pricedHandEdit(*this, *old, field, v); !values.empty())
        updateLine(key, values);
    return {};
}

void ReturnRecord::ReCalcTablCena() {
    db::Connection& c = connection();
    // A return dated 10 March for a sale of 1 March is priced as of 1 March; without a sale date,
    // as of 10 March.
    const QDateTime when = saleDate().isValid() ? saleDate() : date();
    db::Transaction tr(c);
    db::Query q(QStringLiteral("SELECT ID, id_tovar, kolvo, ndsStavka, vid_tov FROM %1 WHERE %2 ORDER BY ID")
                    .arg(entry().workTable, workWhere()),
                c);
    q.exec();
    struct Row {
        int key, id;
        double kolvo, rate;
        bool product;
    };
    // The rows are collected and the query finished first, because the loop below updates the same
    // work table that the query reads.
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toDouble(),
                        q.value(4).toInt() == kProductLine});
    q.finish();
    for (const Row& r : rows) {
        // The ID is an order line for a product and a goods ID otherwise, so each kind needs its
        // own price lookup, and its own rate lookup below.
        const double price =
            r.product ? madeProductPrice(r.id, priceType(), when, c) : GetPrice(r.id, priceType(), when, c);
        // Quantity 3 at a price of 10.50 gives 31.50, and the VAT is then worked out from this
        // sum.
        const double summa = r.kolvo * price;
        // Outside VAT mode 1 the line keeps its stored rate while its VAT sum becomes 0; in mode 1
        // the rate is read afresh from the goods or the product.
        double rate = r.rate;
        double nds = 0;
        if (vatMode() == 1) {
            rate = r.product ? GetProductNDSStavka(r.id, c) : GetNDSStavka(r.id, c);
            nds = vatOf(summa, rate);
        }
        updateLine(r.key, {{QStringLiteral("cena"), price},
                           {QStringLiteral("summa"), summa},
                           {QStringLiteral("ndsStavka"), rate},
                           {QStringLiteral("ndsSumma"), nds}});
    }
    tr.commit();
    markChanged();
}

} // namespace lv
