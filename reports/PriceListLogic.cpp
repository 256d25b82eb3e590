#include "reports/PriceListLogic.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/report/ReportProject.h"
#include "reports/GroupSubtree.h"
#include "reports/ReportParams.h"

#include <QSet>

#include <algorithm>

namespace lv::reports {

namespace {

const QString kGoods = QStringLiteral("RvDSData");
const QString kGroups = QStringLiteral("RvDSDataMaster");

// The goods columns every form reads. CenaNF is the price as it is, for
// "Не форматировать цену при печати".
const QString kColumns = QStringLiteral("tTovar.ParentID, tTovar.name, tTovar.kod, tOKEI.name as EdIsm, tCena.Cena, "
                                        "tCena.Cena as CenaNF, tTovar.prorisv, tTovar.Param_1, tTovar.Param_2");

// " AND (...)": the goods or group chosen; empty for all goods.
QString goodsCondition(const PriceListOptions& o) {
    if (o.tovar > 0)
        return QStringLiteral(" AND (tTovar.ID=") + QString::number(o.tovar) + QLatin1Char(')');
    if (o.tovar < 0)
        return QStringLiteral(" AND ") +
               GroupSubtree::read(GroupTree::Goods, -o.tovar).condition(QStringLiteral("tTovar.ParentID"));
    return {};
}

// The goods with their latest price of the type up to the moment; with only
// goods in stock, those whose stock over all warehouses up to the moment,
// rounded to four places, is above nothing.
QString goodsSql(const PriceListOptions& o) {
    const QString marked = o.markedOnly ? QStringLiteral("(tTovar.en_price=1) AND ") : QString();
    // Goods without a unit of measure are listed with an empty unit rather
    // than left out.
    if (o.inStockOnly)
        return QStringLiteral("SELECT ") + kColumns +
               QStringLiteral(" FROM ((tRegDvigToROL T1 INNER JOIN tTovar ON T1.id_tovar=tTovar.ID) "
                              "LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID), tCena "
                              "WHERE ((T1.dt_record<=:pDateRec) AND ") +
               marked + priceRowCondition(QStringLiteral("T1.id_tovar"), o.typeCen) + goodsCondition(o) +
               QStringLiteral(") GROUP BY tTovar.ParentID, tTovar.name, tTovar.kod, tOKEI.name, tCena.Cena, "
                              "tTovar.prorisv, tTovar.Param_1, tTovar.Param_2 "
                              "HAVING ") +
               db::roundSql(QStringLiteral("SUM(T1.kolvo)"), 4) +
               QStringLiteral(">0 ORDER BY tTovar.ParentID, tTovar.name");
    return QStringLiteral("SELECT ") + kColumns +
           QStringLiteral(" FROM (tTovar LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID), tCena WHERE (") + marked +
           priceRowCondition(QStringLiteral("tTovar.ID"), o.typeCen) + goodsCondition(o) +
           QStringLiteral(") ORDER BY tTovar.ParentID, tTovar.name");
}

// The sections of the list: the groups of the goods listed, by name, and
// the goods of no group (or of a group no longer there) last.
void bindGroups(ui::ReportProject& rep) {
    const ui::ReportData::Connection* goods = rep.data().connection(kGoods);
    const int parentCol = int(goods->columns.indexOf(QStringLiteral("ParentID")));
    QSet<int> parents;
    for (const QVariantList& row : goods->rows)
        parents.insert(row.value(parentCol).toInt());
    rep.data().declareColumns(kGroups, {{QStringLiteral("ID"), 10}, {QStringLiteral("Name"), 50}});
    db::Query q(QStringLiteral("SELECT ID, Name FROM tGroupTovar ORDER BY Name"));
    q.exec();
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (parents.remove(id))
            rep.data().addRow(kGroups, {id, q.value(1).toString()});
    }
    QList<int> orphans(parents.begin(), parents.end());
    std::sort(orphans.begin(), orphans.end());
    for (int id : orphans)
        rep.data().addRow(kGroups, {id, PriceListLogic::noGroupName()});
    rep.data().link(kGoods, kGroups, QStringLiteral("ParentID"), QStringLiteral("ID"));
}

} // namespace

QString PriceListLogic::projectFile() {
    return PathApl + QStringLiteral("Price.html");
}

QString PriceListLogic::reportName(int mode) {
    switch (mode) {
    case 1:
        return QStringLiteral("Rep_F1");
    case 2:
        return QStringLiteral("Rep_F2");
    default:
        return QStringLiteral("SinglePrice");
    }
}

QString PriceListLogic::noGroupName() {
    return QStringLiteral("Без группы");
}

QString PriceListLogic::noPriceTypeText() {
    return QStringLiteral("Необходимо указать тип цены!");
}

QString PriceListLogic::emptyText() {
    return QStringLiteral("Нет элементов для печати...");
}

std::unique_ptr<ui::ReportProject> PriceListLogic::build(const PriceListOptions& o) {
    if (o.typeCen <= 0) {
        ShowMessage(noPriceTypeText());
        return nullptr;
    }
    if (o.tovar < 0 && !GroupSubtree::read(GroupTree::Goods, -o.tovar).exists()) {
        ShowMessage(GroupSubtree::missingText());
        return nullptr;
    }
    auto rep = std::make_unique<ui::ReportProject>(projectFile());
    // The file and its report are checked before anything is read.
    rep->selectReport(reportName(o.mode));
    db::Query q(goodsSql(o));
    if (o.inStockOnly)
        q.exec({{":pDateRec", o.date}, {":pDate", o.date}});
    else
        q.exec({{":pDate", o.date}});
    rep->bindQuery(kGoods, q);
    if (rep->data().rowCount(kGoods) == 0) {
        ShowMessage(emptyText());
        return nullptr;
    }
    bindGroups(*rep);

    SharedParams shared;
    shared.apply(*rep, {QStringLiteral("NameOrg"), QStringLiteral("NameUser"), QStringLiteral("ValRub"),
                        QStringLiteral("ValKop")});
    rep->setParam(QStringLiteral("DateReport"), formatDate(o.date));
    rep->setParam(QStringLiteral("FiltrTovar"), QStringLiteral("Товар: ") + o.tovarText);
    rep->setParam(QStringLiteral("TypeCen"), QStringLiteral("Тип цен: ") + o.typeCenText);
    rep->setParam(QStringLiteral("NameRep"), parAplText(par::PriceListTitle));
    rep->setParam(QStringLiteral("NameParam1"), parAplText(par::GoodsParam1Caption));
    rep->setParam(QStringLiteral("NameParam2"), parAplText(par::GoodsParam2Caption));
    rep->setParam(QStringLiteral("NoPrintKOP"), o.noPrintKop ? QStringLiteral("1") : QStringLiteral("0"));
    return rep;
}

} // namespace lv::reports
