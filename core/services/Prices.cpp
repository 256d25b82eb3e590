/*
 * Reads and stores goods prices by price type and date, and gathers price, VAT rate and discount
 * flag for a document line. latestPriceSql alone picks the history row; GetPrice and the two SQL
 * builders rest on it. SetPrice stores under the start of the day, which is why a comparison with
 * any later moment of that day finds the price. Made products are reached through their order
 * line, which leads to the goods they are made as.
 */
#include "core/services/Prices.h"

#include "core/db/Query.h"

#include <cmath>

namespace lv {

namespace {
QVariant lookup(const QString& sql, db::Connection& c) {
    return db::scalar(sql, {}, c);
}

// The latest history row of the goods and type set on or before the moment;
// the (goods, type, day) key makes it one row. The alias is one no caller
// uses, so the caller's columns keep their meaning inside.
QString latestPriceSql(const char* column, const QString& goodsExpr, const QString& typeExpr,
                       const QString& momentExpr) {
    // With prices set on 1 and 10 March, a moment on 5 March leaves the first row, and one on 12
    // March leaves both, of which the descending order takes the later. The expressions enter the
    // SQL as text, so callers must pass column names, parameters or integers.
    return QStringLiteral("(SELECT CenaAt.%1 FROM tCena CenaAt WHERE ((CenaAt.Id_Tovar=%2) AND (CenaAt.Id_TypeCen=%3) "
                          "AND (CenaAt.DateSet<=%4)) ORDER BY CenaAt.DateSet DESC LIMIT 1)")
        .arg(QLatin1String(column), goodsExpr, typeExpr, momentExpr);
}
} // namespace

double GetPrice(int goodsID, int priceTypeID, const QDateTime& moment, db::Connection& c) {
    if (priceTypeID <= 0)
        return 0;
    // Read for every line entered: prepared once per connection.
    static const QString sql = QStringLiteral("SELECT ") +
                               priceAtSql(QStringLiteral(":pID"), QStringLiteral(":pType"), QStringLiteral(":pDate"));
    // A missing price is NULL in SQL and becomes 0 here, so callers cannot tell it from a stored
    // price of 0.
    return db::cachedScalar(sql, {{":pDate", moment}, {":pID", goodsID}, {":pType", priceTypeID}}, c).toDouble();
}

QString priceAtSql(const QString& goodsExpr, const QString& typeExpr, const QString& momentExpr) {
    return latestPriceSql("Cena", goodsExpr, typeExpr, momentExpr);
}

QString priceRowCondition(const QString& goodsExpr, int typeId, const QString& momentExpr, const QString& alias) {
    const QString type = QString::number(typeId);
    // Where the goods has no price yet, the sub-select is NULL and the equality does not hold, so
    // the row drops out of a join.
    return QStringLiteral("((%1.Id_Tovar=%2) AND (%1.Id_TypeCen=%3) AND (%1.DateSet=%4))")
        .arg(alias, goodsExpr, type, latestPriceSql("DateSet", goodsExpr, type, momentExpr));
}

void SetPrice(int goodsID, int priceTypeID, double price, const QDateTime& date, db::Connection& c) {
    // Infinity is refused as well as NaN; zero and negative prices pass. Both checks stand before
    // the statement, so a refused call leaves tCena untouched.
    if (!std::isfinite(price))
        throw db::DbError(db::DbError::Kind::Value, QStringLiteral("Неверное значение цены"));
    if (!date.isValid())
        throw db::DbError(db::DbError::Kind::Value, QStringLiteral("Неверная дата цены"));
    // One statement against the (goods, type, day) key: the day's row is
    // updated whoever stored it first.
    db::exec(QStringLiteral("INSERT INTO tCena (Id_TypeCen, Id_Tovar, DateSet, Cena) VALUES (%1, %2, :pDate, :pCena) "
                            "ON CONFLICT (Id_Tovar, Id_TypeCen, DateSet) DO UPDATE SET Cena=excluded.Cena")
                 .arg(priceTypeID)
                 .arg(goodsID),
             {{":pDate", db::dayStart(date.date())}, {":pCena", price}}, c);
}

void GetTypeCenaName(int priceTypeID, QString& name, db::Connection& c) {
    if (priceTypeID <= 0)
        return;
    const QVariant v = lookup(QStringLiteral("SELECT name FROM tTypeCena WHERE ID=%1").arg(priceTypeID), c);
    if (v.isValid())
        name = v.toString();
}

int goodsKind(int goodsID, db::Connection& c) {
    // Asked for every line entered (every scan at the till): prepared once.
    const QVariant v =
        db::cachedScalar(QStringLiteral("SELECT vid_nom FROM tTovar WHERE ID=:pID"), {{":pID", goodsID}}, c);
    // Missing is -1 because 0 already means ordinary goods.
    return v.isValid() ? v.toInt() : vidnom::Missing;
}

double GetNDSStavka(int goodsID, db::Connection& c) {
    // A missing item and a rate of 0 both return 0.
    return lookup(QStringLiteral("SELECT ndsStavka FROM tTovar WHERE ID=%1").arg(goodsID), c).toDouble();
}

bool IsDiscountAllowed(int goodsID, db::Connection& c) {
    const QVariant v = lookup(QStringLiteral("SELECT no_skidka FROM tTovar WHERE ID=%1").arg(goodsID), c);
    // A missing item and an empty flag both read as null and allow the discount.
    return v.isNull() || v.toInt() != 1;
}

int GetProductBaseID(int orderLineID, db::Connection& c) {
    if (orderLineID <= 0)
        return 0;
    return lookup(QStringLiteral("SELECT id_product_bas FROM tPRMDocSakTab WHERE ID=%1").arg(orderLineID), c).toInt();
}

double GetProductPrice(int orderLineID, db::Connection& c) {
    return lookup(QStringLiteral("SELECT cena FROM tPRMDocSakTab WHERE ID=%1").arg(orderLineID), c).toDouble();
}

double GetProductNDSStavka(int orderLineID, db::Connection& c) {
    // The join needs both the order line and its goods; if either is missing there is no row and
    // the rate is 0.
    return lookup(QStringLiteral("SELECT tTovar.ndsStavka FROM tTovar, tPRMDocSakTab WHERE tPRMDocSakTab.ID=%1 AND "
                                 "tPRMDocSakTab.id_product_bas=tTovar.ID")
                      .arg(orderLineID),
                  c)
        .toDouble();
}

bool IsDiscountAllowedProd(int orderLineID, db::Connection& c) {
    return IsDiscountAllowed(GetProductBaseID(orderLineID, c), c);
}

double madeProductPrice(int orderLineID, int priceTypeID, const QDateTime& moment, db::Connection& c) {
    const double price = GetPrice(GetProductBaseID(orderLineID, c), priceTypeID, moment, c);
    // Zero stands for "no price" here: a goods price of 150 wins over the line's own 120, while a
    // goods price of 0 gives 120.
    return price != 0 ? price : GetProductPrice(orderLineID, c);
}

LinePricing priceOfLine(int vidTov, int id, int priceTypeID, const QDateTime& moment, db::Connection& c) {
    // The meaning of id depends on vidTov: an order line ID for 1, a goods ID otherwise. For a
    // made product the price type and moment play no part here, unlike in madeProductPrice.
    if (vidTov == 1)
        return {GetProductPrice(id, c), GetProductNDSStavka(id, c), IsDiscountAllowedProd(id, c)};
    return {GetPrice(id, priceTypeID, moment, c), GetNDSStavka(id, c), IsDiscountAllowed(id, c)};
}

} // namespace lv
