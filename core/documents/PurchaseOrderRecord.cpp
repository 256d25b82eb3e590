#include "core/documents/PurchaseOrderRecord.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"
#include "core/stock/StockQueries.h"

namespace lv {

const QString PurchaseOrderRecord::kGroupMissing = QStringLiteral("Выбранная группа товара не найдена!");

namespace {

const QString kGroups = QStringLiteral("tGroupTovar");

} // namespace

PurchaseOrderRecord::PurchaseOrderRecord(db::Connection& c) : DocumentRecord(docSpec(kind::SakPost), c) {}

QString PurchaseOrderRecord::goodsRefusal(int goods) const {
    return goodsKind(goods, connection()) == vidnom::Product ? doctext::kProductRefused : QString();
}

QString PurchaseOrderRecord::addGoods(int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    const QVariant unit =
        db::scalar(QStringLiteral("SELECT id_bas_ei FROM tTovar WHERE ID=%1").arg(goods), {}, connection());
    addLine({{QStringLiteral("id_tovar"), goods}, {QStringLiteral("id_okei"), unit}, {QStringLiteral("kolvo"), 1.0}});
    return {};
}

QString PurchaseOrderRecord::replaceGoods(int key, int goods) {
    if (const QString refusal = goodsRefusal(goods); !refusal.isEmpty())
        return refusal;
    if (!line(key))
        return {};
    const QVariant unit =
        db::scalar(QStringLiteral("SELECT id_bas_ei FROM tTovar WHERE ID=%1").arg(goods), {}, connection());
    updateLine(key, {{QStringLiteral("id_tovar"), goods}, {QStringLiteral("id_okei"), unit}});
    return {};
}

QString PurchaseOrderRecord::editLine(int key, const QString& field, double value) {
    return field == QLatin1String("kolvo") ? setQuantity(key, value) : QString();
}

QString PurchaseOrderRecord::switchUnit(int key) {
    const auto l = line(key);
    if (!l)
        return {};
    db::Query q(QStringLiteral("SELECT id_bas_ei, id_osn_ei FROM tTovar WHERE ID=%1")
                    .arg(l->value(QStringLiteral("id_tovar")).toInt()),
                connection());
    q.exec();
    if (!q.next())
        return {};
    const int base = q.value(0).toInt();
    const int main = q.value(1).toInt();
    q.finish();
    if (base < 1 || main < 1 || base == main)
        return {};
    const int unit = l->value(QStringLiteral("id_okei")).toInt() == base ? main : base;
    updateLine(key, {{QStringLiteral("id_okei"), unit}});
    return {};
}

QString PurchaseOrderRecord::fillSql(const OrderFillCondition& f) const {
    // The stock of every goods item counted over this supplier's batches only,
    // rounded as the posting compares quantities, so that a stock equal to
    // the minimum is found as such. A season that lists a month twice must
    // not count the stock twice: hence IN, not a join.
    QString sql =
        QStringLiteral("INSERT INTO tTabSakPost (id_doc, id_tovar, id_okei, kolvo) SELECT %1 as id_doc, T1.id_tovar as "
                       "id_tovar, TT.id_bas_ei as id_okei, %2 as kolvo FROM "
                       "(tRegDvigTMC T1 INNER JOIN tTovar TT ON T1.id_tovar=TT.ID) INNER JOIN tPart ON "
                       "T1.num_part=tPart.NumPart WHERE ((T1.dt_record<=:pDT_REP) AND (tPart.id_ka=:pKontraID) AND "
                       "(COALESCE(TT.no_auto_sakaz,0)<>1)")
            .arg(QString::number(id()), db::roundSql(QStringLiteral("TT.min_ost-SUM(T1.kolvo)"), 4));
    if (f.season)
        sql += QStringLiteral(" AND (TT.id_sezon IN (SELECT id_sezon FROM tSezonList WHERE num_mount=%1))")
                   .arg(date().date().month());
    if (f.sklad > 0)
        sql += QStringLiteral(" AND (T1.id_sklad=%1)").arg(f.sklad);
    if (f.goods > 0)
        sql += QStringLiteral(" AND (T1.id_tovar=%1)").arg(f.goods);
    else if (f.goods < 0)
        sql += groupMembersFilter(kGroups, -f.goods, QStringLiteral("TT.ParentID"), connection());
    sql += QStringLiteral(") GROUP BY T1.id_tovar, TT.id_bas_ei, TT.min_ost, TT.name HAVING ") +
           db::roundSql(QStringLiteral("SUM(T1.kolvo)"), 4) + QStringLiteral("<=TT.min_ost ORDER BY TT.name");
    return sql;
}

int PurchaseOrderRecord::fillByCondition(const OrderFillCondition& f, bool clearFirst) {
    if (isNew() || isReadOnly())
        throw db::DbError(db::DbError::Kind::Value, doctext::kSaveFailed);
    if (f.goods < 0 && groupChildSlot(kGroups, -f.goods, connection()) < 0)
        throw db::DbError(db::DbError::Kind::Value, kGroupMissing);
    const int before = clearFirst ? 0 : lineCount();
    db::Transaction tr(connection());
    if (clearFirst)
        removeAllLines();
    db::Query q(fillSql(f), connection());
    q.bind(QStringLiteral(":pDT_REP"), date());
    q.bind(QStringLiteral(":pKontraID"), refId(QStringLiteral("id_kontra")));
    q.exec();
    tr.commit();
    return lineCount() - before;
}

} // namespace lv
