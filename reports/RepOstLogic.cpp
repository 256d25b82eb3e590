#include "reports/RepOstLogic.h"

#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/db/Query.h"
#include "core/params/ParApl.h"
#include "core/services/Prices.h"
#include "core/stock/StockQueries.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/report/ReportProject.h"
#include "reports/FirstRows.h"
#include "reports/GroupSubtree.h"
#include "reports/ReportParams.h"
#include "reports/ReportWindow.h"

namespace lv::reports {

namespace {

const QString kConMaster = QStringLiteral("RvDSConMaster");
const QString kSlave = QStringLiteral("RvDSConSlave");

// The pieces of the statements, as the options choose them.
struct Pieces {
    QString price = QStringLiteral("tOstTMP.cena"); // P
    QString priceTable;
    QString priceCond;
    QString batchTable;
    QString supplierCond;
    QString dateCol;
    QString dateCond;
    QString propCond;
    QString propCols;
    QString propGroup;
    QString goodsEnd = QStringLiteral("(tOstTMP.id_tovar=tTovar.ID)) ");

    Pieces(const RepOstOptions& o) {
        if (o.typeCen > 0) {
            price = QStringLiteral("tCena.Cena");
            priceTable = QStringLiteral(",tCena");
            priceCond = priceRowCondition(QStringLiteral("tOstTMP.id_tovar"), o.typeCen) + QStringLiteral(" AND ");
        }
        if (o.post > 0) {
            batchTable = QStringLiteral(", tPart");
            supplierCond = QStringLiteral("((tOstTMP.num_part=tPart.NumPart) AND (tPart.id_ka=") + num(o.post) +
                           QStringLiteral(")) AND ");
        }
        if (o.dataPost) {
            batchTable = QStringLiteral(", tPart");
            dateCol = QStringLiteral(",tPart.DatePart");
            dateCond = o.raspPost
                           ? QStringLiteral("(tPart.DatePart<:pDatePost) AND ")
                           : QStringLiteral("((tPart.DatePart<:pDatePost) AND (tOstTMP.num_part=tPart.NumPart)) AND ");
        }
        for (int i = 0; i < 3; ++i)
            if (o.sv[i] > 0)
                propCond += QStringLiteral("(tTovar.id_sv%1=%2) AND ").arg(i + 1).arg(o.sv[i]);
        if (o.showSV) {
            propCols = QStringLiteral(
                ", (SELECT name FROM tSVTovar TS1 WHERE ((TS1.num_sv=1) AND (TS1.ID=tTovar.id_sv1))) as SVTov1, "
                "(SELECT name FROM tSVTovar TS2 WHERE ((TS2.num_sv=2) AND (TS2.ID=tTovar.id_sv2))) as SVTov2, "
                "(SELECT name FROM tSVTovar TS3 WHERE ((TS3.num_sv=3) AND (TS3.ID=tTovar.id_sv3))) as SVTov3");
            propGroup = QStringLiteral(", tTovar.id_sv1, tTovar.id_sv2, tTovar.id_sv3");
        }
        // The snapshot holds only the chosen goods already; the condition
        // names the table so that it stays unambiguous beside tCena.Id_Tovar.
        if (o.tovar > 0)
            goodsEnd = QStringLiteral("(tOstTMP.id_tovar=tTovar.ID) AND (tOstTMP.id_tovar=") + num(o.tovar) +
                       QStringLiteral(")) ");
    }
};

bool byWarehouse(const RepOstOptions& o) {
    return o.sklad <= 0 && o.rasprSclads;
}

// The one-row header of every report of the window.
void bindHeader(ui::ReportProject& rep, const RepOstOptions& o) {
    rep.data().setHeaderRow(
        QStringLiteral("RvShapka"),
        {{{QStringLiteral("NameOrg"), 45}, parAplText(par::OrgName)},
         {{QStringLiteral("NameDir"), 45}, parAplText(par::Director)},
         {{QStringLiteral("NameOtv"), 45}, gUser.FullName},
         {{QStringLiteral("NameGlBuch"), 45}, parAplText(par::ChiefAccountant)},
         {{QStringLiteral("NameZavhoz"), 45}, parAplText(par::Storekeeper)},
         {{QStringLiteral("DateReportOst"), 20}, formatDate(o.date)},
         {{QStringLiteral("SelSklad"), 40}, o.sklad > 0 ? o.skladName : QStringLiteral("По всем складам")},
         {{QStringLiteral("SelTMC"), 25}, o.tovar != 0 ? o.tovarName : QStringLiteral("По всем ТМЦ")}});
}

// The supplier's parameter, shared by both reports.
QString postSelect(const RepOstOptions& o) {
    return o.post > 0 ? QStringLiteral("Поставщик: ") + o.postName : QString();
}

// The new report, its header bound; nothing when the choices cannot give one.
std::unique_ptr<ui::ReportProject> newReport(const RepOstOptions& o) {
    auto rep = std::make_unique<ui::ReportProject>(RepOstLogic::projectFile());
    bindHeader(*rep, o);
    rep->setParam(QStringLiteral("PostSelect"), postSelect(o));
    return rep;
}

} // namespace

QString RepOstLogic::projectFile() {
    return PathApl + QStringLiteral("RepSklad.html");
}

QString RepOstLogic::noStockText() {
    return QStringLiteral("Остатков нет!");
}

QString RepOstLogic::noPriceTypeText() {
    return QStringLiteral("Укажите тип цены для сравнительного анализа!");
}

QString RepOstLogic::queryErrorText() {
    return QStringLiteral("Ошибка при выполнении запроса.\rВозможно есть приход с нулевой ценой.");
}

QString RepOstLogic::reportName(const RepOstOptions& o) {
    if (byWarehouse(o))
        return QStringLiteral("RepOstPoScl");
    if (o.raspPost)
        return o.dataPost ? QStringLiteral("RepOstRPostDPT") : QStringLiteral("RepOstRPost");
    if (o.dataPost)
        return o.showSV ? QStringLiteral("RepOstAllDPTsv") : QStringLiteral("RepOstAllDPT");
    return o.showSV ? QStringLiteral("RepOstAllsv") : QStringLiteral("RepOstAll");
}

namespace {

// Goods in a report's order: by name as the goods list reads them (along
// its index), then by ID.
QString goodsOrder() {
    return NameOrderWalk::order(QStringLiteral("tTovar"));
}

// The rows of the variant without a breakdown, from `source`: tOstTMP, or
// a statement of its columns named so; `kod` the condition on its code.
QString plainRowsSql(const Pieces& p, const QString& source, const QString& kod) {
    return QStringLiteral("SELECT tTovar.kod, tTovar.name, ") + p.price +
           QStringLiteral(" as Cena, SUM(kolvo) as kt, SUM(") + p.price + QStringLiteral("*kolvo) as st") + p.dateCol +
           p.propCols + QStringLiteral(" FROM ") + source + QStringLiteral(", tTovar") + p.priceTable + p.batchTable +
           QStringLiteral(" WHERE ") + kod + p.propCond + p.supplierCond + p.dateCond + p.priceCond + p.goodsEnd +
           QStringLiteral("GROUP BY tTovar.ID, tTovar.kod, tTovar.name, ") + p.price + p.dateCol + p.propGroup +
           QStringLiteral(" ORDER BY ") + goodsOrder() + QStringLiteral(", ") + p.price + p.dateCol;
}

// The rows of the variant by warehouse, from `source` as plainRowsSql's:
// with a receipt date, only the batches received before it, each row joined
// to its own batch (not to every batch there is).
QString warehouseRowsSql(const Pieces& p, const QString& source, const QString& kod) {
    return QStringLiteral("SELECT id_sklad, tTovar.kod, tTovar.name, ") + p.price +
           QStringLiteral(" as Cena, SUM(kolvo) as kt, SUM(") + p.price + QStringLiteral("*kolvo) as st FROM ") +
           source + QStringLiteral(", tTovar") + p.priceTable + p.batchTable + QStringLiteral(" WHERE ") + kod +
           p.supplierCond + p.dateCond + p.propCond + p.priceCond + p.goodsEnd +
           QStringLiteral("GROUP BY id_sklad, tTovar.ID, tTovar.kod, tTovar.name, ") + p.price +
           QStringLiteral(" ORDER BY id_sklad, ") + goodsOrder() + QStringLiteral(", ") + p.price;
}

// The warehouses of the variant by warehouse in its order; `condition` over
// tSklad.ID.
QString warehousesSql(const QString& condition) {
    return QStringLiteral("SELECT * FROM tSklad WHERE ") + condition +
           QStringLiteral(" ORDER BY tSklad.name, tSklad.ID");
}

// Runs a statement of the report's rows with the parameters any of them
// takes: the report's moment, the receipt date, the stock's moment.
void execRows(db::Query& q, const RepOstOptions& o) {
    q.exec({{":pDate", o.date},
            {":pDatePost", db::periodEnd(o.datePost)},
            {":pDateRec", stockMomentParam(db::periodEnd(o.date.date()))}});
}

// Binds the whole report's rows, each statement reading the stock from the
// batches at the report's moment; false when there is no stock at all.
bool bindWholeStock(ui::ReportProject& rep, const RepOstOptions& o) {
    const QString stock = stockSnapshotSql(o.sklad, o.tovar, QStringLiteral("tOstTMP"));
    const Pieces p(o);
    const QString kod = QStringLiteral("((1=1) AND ");

    if (byWarehouse(o)) {
        db::Query q1(warehouseRowsSql(p, stock, kod));
        execRows(q1, o);
        rep.bindQuery(kSlave, q1);
        db::Query q2(
            warehousesSql(QStringLiteral("tSklad.ID IN (SELECT DISTINCT id_sklad FROM ") + stock + QLatin1Char(')')));
        execRows(q2, o);
        rep.bindQuery(kConMaster, q2);
        // The warehouses of every batch holding something: none, no stock.
        if (rep.data().rowCount(kConMaster) == 0)
            return false;
        rep.data().link(kSlave, kConMaster, QStringLiteral("id_sklad"), QStringLiteral("ID"));
    } else if (o.raspPost) {
        db::Query q1(QStringLiteral("SELECT tPart.id_ka, tTovar.kod, tTovar.name, ") + p.price +
                     QStringLiteral(" as Cena, SUM(kolvo) as kt, SUM(") + p.price + QStringLiteral("*kolvo) as st") +
                     p.dateCol + QStringLiteral(" FROM ") + stock + QStringLiteral(", tTovar, tPart") + p.priceTable +
                     QStringLiteral(" WHERE ") + kod + QStringLiteral("(tOstTMP.num_part=tPart.NumPart) AND ") +
                     p.propCond + p.dateCond + p.priceCond + p.goodsEnd +
                     QStringLiteral("GROUP BY tPart.id_ka, tTovar.ID, tTovar.kod, tTovar.name, ") + p.price +
                     p.dateCol + QStringLiteral(" ORDER BY tPart.id_ka, ") + goodsOrder() + QStringLiteral(", ") +
                     p.price + p.dateCol);
        db::Query q2(QStringLiteral("SELECT ID, name FROM tKontra WHERE tKontra.ID IN (SELECT DISTINCT tPart.id_ka "
                                    "FROM ") +
                     stock + QStringLiteral(", tPart WHERE ") + kod + p.dateCond +
                     QStringLiteral("(tOstTMP.num_part=tPart.NumPart))) ORDER BY name"));
        execRows(q1, o);
        execRows(q2, o);
        rep.bindQuery(kSlave, q1);
        rep.bindQuery(kConMaster, q2);
        rep.data().link(kSlave, kConMaster, QStringLiteral("id_ka"), QStringLiteral("ID"));
    } else {
        db::Query q1(plainRowsSql(p, stock, kod));
        execRows(q1, o);
        rep.bindQuery(kConMaster, q1);
    }
    if (!byWarehouse(o) && rep.data().rowCount(o.raspPost ? kSlave : kConMaster) == 0) {
        if (!anyStock(o.sklad, o.tovar, db::periodEnd(o.date.date())))
            return false;
        ShowMessage(RepOstLogic::noStockText());
    }
    return true;
}

// The goods a report walks: one item, a group's members or every one
// (" AND ..." over tTovar).
QString walkedGoods(const RepOstOptions& o) {
    if (o.tovar > 0)
        return QStringLiteral(" AND (tTovar.ID=") + num(o.tovar) + QLatin1Char(')');
    if (o.tovar < 0)
        return groupMembersFilter(QStringLiteral("tGroupTovar"), -o.tovar, QStringLiteral("tTovar.ParentID"));
    return {};
}

// The report's rows of some goods read from their batches at the report's
// moment, without a snapshot: `rowsSql` the statement over a source of the
// snapshot's columns, `filter` the warehouse's condition (stockFilter).
RowsOfKeys stockRowsOf(const RepOstOptions& o, const QString& filter,
                       const std::function<QString(const QString& source)>& rowsSql) {
    return [o, filter, rowsSql](const KeyChunk& keys, int limit) {
        const QString goods = QStringLiteral(" AND (%2B.id_tovar IN (%1))").arg(keys.idList());
        // The goods' movements after the moment along the register's index
        // by date: by goods it would read every movement they ever made.
        const QString source = QLatin1Char('(') +
                               stockBatchesSql(filter + goods.arg(QString()), filter + goods.arg(QLatin1Char('+'))) +
                               QStringLiteral(") tOstTMP");
        auto q = std::make_unique<db::Query>(rowsSql(source) +
                                             (limit > 0 ? QStringLiteral(" LIMIT ") + num(limit) : QString()));
        execRows(*q, o);
        return q;
    };
}

// The first page's rows of a report without a breakdown (all of them when
// the goods end first: one goods item, a small group), read without the
// whole stock: goods in the report's order along the goods' index, a few at
// a time, joined to their batches at the report's moment (readFirstRows).
FirstRows bindFirstRows(ui::ReportProject& rep, const RepOstOptions& o) {
    const Pieces p(o);
    const RowsOfKeys rowsOf = stockRowsOf(o, stockFilter(o.sklad, 0), [p](const QString& source) {
        return plainRowsSql(p, source, QStringLiteral("((1=1) AND "));
    });
    NameOrderWalk walk(QStringLiteral("tTovar"), walkedGoods(o));
    return readFirstRows(walk, rowsOf,
                         [&](const KeyChunk& keys, int limit) { rep.bindQuery(kConMaster, *rowsOf(keys, limit)); });
}

// The same by warehouse: the warehouses in the report's order, each with its
// goods walked so, whole, until one holds more rows than a page or they end.
FirstRows bindFirstWarehouseRows(ui::ReportProject& rep, const RepOstOptions& o) {
    const Pieces p(o);
    QList<int> sklads;
    {
        db::Query q(warehousesSql(QStringLiteral("(1=1)")));
        q.exec();
        while (q.next())
            sklads << q.value(QStringLiteral("ID")).toInt();
    }
    ui::ReportData read; // each warehouse's rows as read
    QList<ui::ReportColumn> columns;
    QList<QVariantList> rows;
    QStringList shown;
    FirstRows all{FirstRows::Empty, 0};
    for (int sklad : sklads) {
        // A page's rows read: the warehouses after are the whole report's.
        if (all.rows >= kFirstPageRows) {
            all.result = FirstRows::Part;
            break;
        }
        const RowsOfKeys rowsOf = stockRowsOf(o, stockFilter(sklad, 0), [p](const QString& source) {
            return warehouseRowsSql(p, source, QStringLiteral("((1=1) AND "));
        });
        NameOrderWalk walk(QStringLiteral("tTovar"), walkedGoods(o));
        const FirstRows first = readFirstRows(
            walk, rowsOf, [&](const KeyChunk& keys, int limit) { read.bindQuery(kSlave, *rowsOf(keys, limit)); });
        if (first.result == FirstRows::None)
            return {};
        if (first.result == FirstRows::Empty)
            continue;
        const ui::ReportData::Connection* c = read.connection(kSlave);
        if (columns.isEmpty())
            for (const QString& name : c->columns)
                columns << ui::ReportColumn{name, 0};
        rows += c->rows;
        shown << num(sklad);
        all = {first.result, all.rows + first.rows};
        if (first.result == FirstRows::Part)
            break;
    }
    if (!all.bound())
        return all;
    rep.data().declareColumns(kSlave, columns);
    for (const QVariantList& r : rows)
        rep.data().addRow(kSlave, r);
    db::Query q(warehousesSql(QStringLiteral("tSklad.ID IN (") + shown.join(QLatin1Char(',')) + QLatin1Char(')')));
    q.exec();
    rep.bindQuery(kConMaster, q);
    rep.data().link(kSlave, kConMaster, QStringLiteral("id_sklad"), QStringLiteral("ID"));
    return all;
}

} // namespace

std::unique_ptr<ui::ReportProject> RepOstLogic::stockReport(const RepOstOptions& o) {
    if (o.tovar < 0 && !GroupSubtree::read(GroupTree::Goods, -o.tovar).exists()) {
        ShowMessage(GroupSubtree::missingText());
        return nullptr;
    }
    auto rep = newReport(o);
    // The report file and report are checked before the snapshot is made.
    rep->selectReport(reportName(o));
    // The first page from the goods it shows; the whole report when the
    // preview counts the pages or the report is printed.
    // By supplier the walk has no way to a supplier's batches but the whole
    // stock.
    FirstRows first;
    if (byWarehouse(o))
        first = bindFirstWarehouseRows(*rep, o);
    else if (!o.raspPost)
        first = bindFirstRows(*rep, o);
    if (first.result == FirstRows::Part)
        rep->setFirstPartOf([o](ui::ReportProject& whole) { bindWholeStock(whole, o); });
    else if (!first.bound() && !bindWholeStock(*rep, o))
        return nullptr;

    rep->setParam(QStringLiteral("TypeCen"), QStringLiteral("Тип цен: ") + o.typeCenText);
    SharedParams().apply(*rep, {QStringLiteral("ValRub"), QStringLiteral("ValKop")});
    if (o.showSV)
        for (int i = 0; i < 3; ++i) {
            const QString name = gSvTovCaption[i];
            rep->setParam(QStringLiteral("NameSv%1").arg(i + 1),
                          name.isEmpty() ? QStringLiteral("Свойство %1").arg(i + 1) : name);
        }
    if (o.dataPost)
        rep->setParam(QStringLiteral("DatePostTov"),
                      QStringLiteral("Дата поступления до: ") + formatDate(o.datePost) + QStringLiteral(" г."));
    return rep;
}

std::unique_ptr<ui::ReportProject> RepOstLogic::priceComparison(const RepOstOptions& o) {
    if (o.typeCen <= 0) {
        ShowMessage(noPriceTypeText());
        return nullptr;
    }
    if (o.tovar < 0 && !GroupSubtree::read(GroupTree::Goods, -o.tovar).exists()) {
        ShowMessage(GroupSubtree::missingText());
        return nullptr;
    }
    auto rep = newReport(o);
    rep->selectReport(QStringLiteral("RepSAC"));
    const QString batchTable = o.post > 0 ? QStringLiteral(", tPart") : QString();
    const QString supplierCond = o.post > 0 ? QStringLiteral("((tOstTMP.num_part=tPart.NumPart) AND (tPart.id_ka=") +
                                                  num(o.post) + QStringLiteral(")) AND ")
                                            : QString();
    const QString goodsEnd = o.tovar > 0 ? QStringLiteral("(tOstTMP.id_tovar=tTovar.ID) AND (tOstTMP.id_tovar=") +
                                               num(o.tovar) + QStringLiteral(")) ")
                                         : QStringLiteral("(tOstTMP.id_tovar=tTovar.ID)) ");
    db::Query q(QStringLiteral("SELECT tTovar.name, tTovar.kod, tOstTMP.cena as CenaP, tCena.Cena as CenaR, "
                               "SUM(kolvo) as kt, AVG((tCena.Cena/tOstTMP.cena)-1) as ProcPrib FROM ") +
                stockSnapshotSql(o.sklad, o.tovar, QStringLiteral("tOstTMP")) + QStringLiteral(", tTovar, tCena") +
                batchTable + QStringLiteral(" WHERE ((1=1) AND ") + supplierCond +
                QStringLiteral("(tCena.Id_Tovar=tTovar.ID) AND ") +
                priceRowCondition(QStringLiteral("tOstTMP.id_tovar"), o.typeCen) + QStringLiteral(" AND ") + goodsEnd +
                QStringLiteral("GROUP BY tTovar.name, tTovar.kod, tOstTMP.cena, tCena.Cena "
                               "ORDER BY tTovar.name, tTovar.kod"));
    try {
        execRows(q, o);
        rep->bindQuery(kConMaster, q);
    } catch (const db::DbError&) {
        ShowMessage(queryErrorText());
        return nullptr;
    }
    // The database answers a division by a receipt price of 0 with an empty
    // margin where the original failed: refuse to print such a comparison.
    const ui::ReportData::Connection* rows = rep->data().connection(kConMaster);
    const int margin = int(rows->columns.indexOf(QStringLiteral("ProcPrib")));
    for (const QVariantList& row : rows->rows)
        if (row.value(margin).isNull()) {
            ShowMessage(queryErrorText());
            return nullptr;
        }
    if (rows->rows.isEmpty()) {
        if (!anyStock(o.sklad, o.tovar, db::periodEnd(o.date.date())))
            return nullptr;
        ShowMessage(noStockText());
    }
    rep->setParam(QStringLiteral("TypeCen"), o.typeCenText);
    SharedParams().apply(*rep, {QStringLiteral("ValRub"), QStringLiteral("ValKop")});
    return rep;
}

} // namespace lv::reports
