/*
 * Keeps the temporary production orders on which a product is costed, in the same two tables as
 * real orders and told apart by kOrderKind's value in kod_vid_doc. Creation writes the head and
 * then its line, and the setters change that line while it exists. Both removals only word a
 * sub-select of order IDs and pass it to one shared routine, which clears the dependent rows
 * before the heads.
 */
#include "core/documents/CostOrder.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/production/ProdOrderWriter.h"

#include <QDateTime>

namespace lv {

namespace {

// Every row that hangs on the costing orders the sub-select names.
void removeOrders(const QString& orders, db::Connection& c) {
    // The sub-select reads tPRMDocSakaz itself, so the heads must go last: once they are deleted
    // it names nothing, and the lines and locks would stay behind.
    db::Transaction tr(c);
    ProdOrderWriter(c).removeOrderLines(orders);
    // The locks are looked up under kind::ZakPro, the kind of ordinary production orders, not
    // under -12.
    db::exec(
        QStringLiteral("DELETE FROM tBlockingSprDoc WHERE kodTypeElementa=0 AND kodTypeSprDoc=%1 AND id_sprdoc IN ")
                .arg(kind::ZakPro) +
            orders,
        {}, c);
    db::exec(QStringLiteral("DELETE FROM tPRMDocSakaz WHERE ID IN ") + orders, {}, c);
    tr.commit();
}

} // namespace

// In a WHERE, a row whose kod_vid_doc is NULL does not pass this test either.
QString realOrderSql(const QString& alias) {
    return QStringLiteral("(%1.kod_vid_doc<>%2)").arg(alias).arg(kCostOrderKind);
}

CostOrder createCostOrder(int product, int priceType, db::Connection& c) {
    db::Transaction tr(c);
    CostOrder o;
    // The head comes first because the line below needs its new ID. It has number 0 and is not
    // posted.
    o.order = int(db::insertReturningId(
        QStringLiteral("INSERT INTO tPRMDocSakaz (numdoc, dt_doc, kod_vid_doc, id_user_creater, fl_proved, "
                       "fl_actual) VALUES (0, :pDt_doc, %1, %2, 0, 1)")
            .arg(kCostOrderKind)
            .arg(gUser.ID),
        {{QStringLiteral(":pDt_doc"), QDateTime::currentDateTime()}}, c));
    // The name is a placeholder until setCostLineName replaces it.
    o.line = int(db::insertReturningId(
        QStringLiteral("INSERT INTO tPRMDocSakTab (id_doc, id_product_bas, name_prod, kolvo, id_type_cena) "
                       "VALUES (%1, %2, :pNameBAS, 1, %3)")
            .arg(o.order)
            .arg(product)
            .arg(priceType),
        {{QStringLiteral(":pNameBAS"), QStringLiteral("СЕБЕСТОИМОСТЬ")}}, c));
    tr.commit();
    return o;
}

// The line is found by its ID alone, so pass the line of a CostOrder.
void setCostLinePriceType(int line, int priceType, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET id_type_cena=%1 WHERE ID=%2").arg(priceType).arg(line), {}, c);
}

// The sub-select confines the update to lines of costing orders; the ID of a real order's line
// changes nothing.
void setCostLineName(int line, const QString& name, db::Connection& c) {
    db::exec(QStringLiteral("UPDATE tPRMDocSakTab SET name_prod=:pNameProd WHERE ID=") + QString::number(line) +
                 QStringLiteral(" AND id_doc IN (SELECT ID FROM tPRMDocSakaz WHERE kod_vid_doc=") +
                 QString::number(kCostOrderKind) + QLatin1Char(')'),
             {{":pNameProd", name.left(100)}}, c);
}

// Order 0, the value of a CostOrder that was never made, returns before a transaction is opened.
void removeCostOrder(int order, db::Connection& c) {
    if (order <= 0)
        return;
    // For a real order's ID the kind condition leaves the sub-select empty, so none of the
    // deletions that use it match.
    removeOrders(
        QStringLiteral("(SELECT ID FROM tPRMDocSakaz WHERE ID=%1 AND kod_vid_doc=%2)").arg(order).arg(kCostOrderKind),
        c);
}

void removeCostOrders(db::Connection& c) {
    removeOrders(QStringLiteral("(SELECT ID FROM tPRMDocSakaz WHERE kod_vid_doc=%1)").arg(kCostOrderKind), c);
}

} // namespace lv
