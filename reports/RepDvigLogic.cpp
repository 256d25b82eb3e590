#include "reports/RepDvigLogic.h"

#include "core/db/Query.h"
#include "core/kinds/DocKinds.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"
#include "core/stock/StockQueries.h"
#include "platform/report/ReportProject.h"
#include "reports/PeriodSql.h"
#include "reports/RepSaleLogic.h"

#include <QSet>

#include <algorithm>

namespace lv::reports {

namespace {

const QString kDvigMaster = QStringLiteral("RvDataMaster");
const QString kDvigGoods = QStringLiteral("RvDSSale");

// The register rows of the period that the filters select, for one register
// joined to its batches: "FROM ... WHERE ..." with the kinds given.
// With `names` the goods and the supplier are joined for their names.
QString movedRows(const RepSaleOptions& o, const QString& reg, const QString& kindTerm, bool names = false) {
    QString from =
        QStringLiteral(" FROM ") + reg + QStringLiteral(" T1 INNER JOIN tPart ON (tPart.NumPart=T1.num_part)");
    if (o.tovar < 0 || names)
        from += QStringLiteral(" INNER JOIN tTovar ON (tTovar.ID=T1.id_tovar)");
    if (names)
        from += QStringLiteral(" LEFT JOIN tKontra ON (tKontra.ID=tPart.id_ka)");
    SqlTerms where;
    where.add(periodTerm(QStringLiteral("T1.dt_record")));
    where.add(kindTerm);
    where.add(idTerm(QStringLiteral("tPart.id_ka"), o.post));
    where.add(idTerm(QStringLiteral("T1.id_sklad"), o.sklad));
    where.add(elementOrGroupTerm(GroupTree::Goods, o.tovar, QStringLiteral("T1.id_tovar"),
                                 QStringLiteral("tTovar.ParentID")));
    return from + QStringLiteral(" WHERE ") + where.sql();
}

// Goods received or sold in the period, anywhere: the closing stock is shown
// only for them.
const QString kMovedGoods = QStringLiteral("(SELECT TRDT.id_tovar FROM tRegDvigTMC TRDT WHERE ") +
                            periodTerm(QStringLiteral("TRDT.dt_record")) + QStringLiteral(" AND TRDT.kod_vid_doc IN ") +
                            kindsSql({kind::Prichod, kind::Raschod}) + QLatin1Char(')');

} // namespace

QString RepDvigLogic::noGoodsText() {
    return QStringLiteral("Необходимо указать товар!");
}

void RepDvigLogic::fill(ui::ReportProject& rep, const RepSaleOptions& o) {
    // The closing stock is read from the batches at the period's end by the
    // statements that show it.
    db::ParamList period = PeriodParams{o.beg, o.end}.params();
    period.emplace_back(QStringLiteral(":pDateRec"), stockMomentParam(db::periodEnd(o.end.date())));
    const auto closing = [&](const char* alias) { return stockSnapshotSql(o.sklad, o.tovar, QLatin1String(alias)); };
    const QString supplier = idTerm(QStringLiteral("tPart.id_ka"), o.post);
    const QString supplierAnd = supplier.isEmpty() ? QString() : supplier + QStringLiteral(" AND ");

    // Every goods item of every supplier: moved in the period, or in the
    // closing stock and received or sold in the period.
    bindRows(rep, kDvigGoods,
             // Ordered outside the union: a union orders by its output columns alone.
             QStringLiteral("SELECT * FROM (SELECT tPart.id_ka, T1.id_tovar, tTovar.kod, tTovar.artikul, tTovar.name, "
                            "tKontra.name AS NameKA") +
                 movedRows(o, QStringLiteral("tRegDvigTMC"), {}, true) +
                 QStringLiteral(" UNION SELECT tPart.id_ka, T2.id_tovar, tTovar.kod, tTovar.artikul, tTovar.name, "
                                "tKontra.name AS NameKA FROM ") +
                 closing("T2") +
                 QStringLiteral(" INNER JOIN tPart ON (tPart.NumPart=T2.num_part) INNER JOIN tTovar ON "
                                "(tTovar.ID=T2.id_tovar) LEFT JOIN tKontra ON (tKontra.ID=tPart.id_ka) WHERE ") +
                 supplierAnd + QStringLiteral("T2.id_tovar IN ") + kMovedGoods +
                 QStringLiteral(") U ORDER BY U.id_ka, ") + db::ci(QStringLiteral("U.name")),
             period);

    // The suppliers are those of the goods rows, by name.
    const ui::ReportData::Connection* goods = rep.data().connection(kDvigGoods);
    QList<std::pair<QString, int>> suppliers;
    QSet<int> seen;
    for (const QVariantList& r : goods->rows)
        if (!seen.contains(r[0].toInt())) {
            seen.insert(r[0].toInt());
            suppliers.append({r[5].toString(), r[0].toInt()});
        }
    std::sort(suppliers.begin(), suppliers.end(), [](const auto& a, const auto& b) {
        const int c = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    rep.data().declareColumns(kDvigMaster, {{QStringLiteral("id_ka"), 0}, {QStringLiteral("name"), 0}});
    for (const auto& [name, id] : suppliers)
        rep.data().addRow(kDvigMaster, {id, name});
    rep.data().link(kDvigGoods, kDvigMaster, QStringLiteral("id_ka"), QStringLiteral("id_ka"));

    const QStringList key{QStringLiteral("id_ka"), QStringLiteral("id_tovar")};
    const auto lookup = [&](const QString& connection, const QString& sql) {
        bindRows(rep, connection, sql, period);
        rep.data().link(connection, kDvigGoods, key, key);
    };
    lookup(QStringLiteral("RvDSPost"),
           QStringLiteral("SELECT tPart.id_ka, T1.id_tovar, SUM(T1.kolvo) AS sKolvo, AVG(T1.cena) AS sCena, "
                          "SUM(T1.summa) AS sSumma") +
               movedRows(o, QStringLiteral("tRegDvigTMC"), QStringLiteral("(T1.kod_vid_doc=%1)").arg(kind::Prichod)) +
               QStringLiteral(" GROUP BY tPart.id_ka, T1.id_tovar"));
    // Write-offs, returns to suppliers and production take goods out: shown
    // as positive numbers.
    lookup(
        QStringLiteral("RvDSSpis"),
        QStringLiteral("SELECT tPart.id_ka, T1.id_tovar, -SUM(T1.kolvo) AS sKolvo, AVG(T1.cena) AS sCena, "
                       "-SUM(T1.summa) AS sSumma") +
            movedRows(
                o, QStringLiteral("tRegDvigTMC"),
                QStringLiteral("(T1.kod_vid_doc IN %1)").arg(kindsSql({kind::Spisan, kind::VzrPost, kind::ZakPro}))) +
            QStringLiteral(" GROUP BY tPart.id_ka, T1.id_tovar"));
    // Sales at their sale prices (returns from buyers count back).
    lookup(QStringLiteral("RvDSReal"),
           QStringLiteral("SELECT tPart.id_ka, T1.id_tovar, SUM(T1.kolvo) AS sKolvo, AVG(T1.cena_R) AS sCena, "
                          "SUM(T1.cena_R*T1.kolvo) AS sSumma") +
               movedRows(o, QStringLiteral("tRegRealTov"), {}) + QStringLiteral(" GROUP BY tPart.id_ka, T1.id_tovar"));

    // The closing stock at receipt prices, or at the price of the type valid
    // on each batch's receipt day (goods without one are left out).
    QString price = QStringLiteral("T1.cena");
    QString priceJoin;
    if (o.typeCen > 0) {
        price = QStringLiteral("tCena.Cena");
        priceJoin = QStringLiteral(" INNER JOIN tCena ON ") +
                    priceRowCondition(QStringLiteral("T1.id_tovar"), o.typeCen, QStringLiteral("tPart.DatePart"));
    }
    lookup(QStringLiteral("RvDSOst"),
           QStringLiteral("SELECT tPart.id_ka, T1.id_tovar, SUM(T1.kolvo) AS sKolvo, AVG(") + price +
               QStringLiteral(") AS sCena, SUM(T1.kolvo*") + price + QStringLiteral(") AS sSumma FROM ") +
               closing("T1") + QStringLiteral(" INNER JOIN tPart ON (tPart.NumPart=T1.num_part)") + priceJoin +
               QStringLiteral(" WHERE ") + supplierAnd + QStringLiteral("T1.id_tovar IN ") + kMovedGoods +
               QStringLiteral(" GROUP BY tPart.id_ka, T1.id_tovar"));
}

TDGraphAr RepDvigLogic::buildGraph(const std::vector<Movement>& rows,
                                   const std::function<double(const QDate&)>& stockAfter) {
    TDGraphAr out;
    for (const Movement& m : rows) {
        if (out.empty() || out.back().day != m.day) {
            if (!out.empty())
                out.back().ost = stockAfter(out.back().day);
            out.push_back({0, 0, 0, m.day});
        }
        out.back().prihod += m.prihod;
        out.back().rashod += m.rashod;
    }
    if (!out.empty())
        out.back().ost = stockAfter(out.back().day);
    return out;
}

TDGraphAr RepDvigLogic::chartData(const RepSaleOptions& o) {
    if (o.tovar <= 0)
        return {};
    SqlTerms where;
    where.add(periodTerm(QStringLiteral("T1.dt_record")));
    // Returns from buyers bring goods in as receipts do.
    where.add(QStringLiteral("(T1.kod_vid_doc IN %1)").arg(kindsSql({kind::Prichod, kind::Raschod, kind::Vozwrat})));
    where.add(idTerm(QStringLiteral("T1.id_sklad"), o.sklad));
    where.add(idTerm(QStringLiteral("T1.id_tovar"), o.tovar));
    // One row per moment of movement, receipts and returns in, sales out.
    db::Query q(QStringLiteral("SELECT T1.dt_record, SUM(CASE WHEN T1.kolvo>0 THEN T1.kolvo ELSE 0 END) AS Prihod, "
                               "SUM(CASE WHEN T1.kolvo<0 THEN -T1.kolvo ELSE 0 END) AS Rashod FROM tRegDvigTMC T1 "
                               "WHERE ") +
                where.sql() + QStringLiteral(" GROUP BY T1.dt_record ORDER BY T1.dt_record"));
    execWith(q, PeriodParams{o.beg, o.end}.params());
    std::vector<Movement> rows;
    while (q.next())
        rows.push_back({db::fromDbDateTime(q.value(0)).date(), q.value(1).toDouble(), q.value(2).toDouble()});
    // The stock after a day is the whole register's balance at its close:
    // write-offs, transfers and returns move the line too.
    const QString closing =
        QStringLiteral("SELECT SUM(kolvo) FROM tRegDvigToROL WHERE dt_record<:pEnd AND ") +
        idTerm(QStringLiteral("id_tovar"), o.tovar) +
        (o.sklad > 0 ? QStringLiteral(" AND ") + idTerm(QStringLiteral("id_sklad"), o.sklad) : QString());
    return buildGraph(rows, [&](const QDate& d) {
        return db::scalar(closing, {{":pEnd", db::periodEnd(d)}}).toDouble();
    });
}

std::vector<TDGraphPoint> RepDvigLogic::chartPoints(const TDGraphAr& days) {
    std::vector<TDGraphPoint> out;
    if (days.empty())
        return out;
    size_t i = 0;
    for (QDate d = days.front().day; d <= days.back().day; d = d.addDays(1)) {
        if (i < days.size() && days[i].day == d) {
            out.push_back({d, days[i].prihod, days[i].rashod, days[i].ost});
            ++i;
        } else {
            // A day without movement: no bars, the line stays level.
            out.push_back({d, 0, 0, out.empty() ? 0 : out.back().ost});
        }
    }
    return out;
}

} // namespace lv::reports
