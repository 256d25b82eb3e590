/*
 * Builds a condition whose correlated subquery finds the greatest DateSet up to :pDate for the
 * same goods and price type, and keeps the tCena row set then.
 */
#include "reports/PriceSql.h"

namespace lv::reports {

QString latestPriceCondition(const QString& goodsColumn, int typeId) {
    const QString t = QString::number(typeId);
    return QStringLiteral("(tCena.Id_Tovar=") + goodsColumn + QStringLiteral(") AND (tCena.Id_TypeCen=") + t +
           QStringLiteral(") AND (tCena.DateSet=(SELECT MAX(C2.DateSet) FROM tCena C2 WHERE ((C2.DateSet<=:pDate) AND "
                          "(C2.Id_TypeCen=") +
           t + QStringLiteral(") AND (C2.Id_Tovar=") + goodsColumn + QStringLiteral("))))");
}

} // namespace lv::reports
