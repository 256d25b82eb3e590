/*
 * Builds the four reports on made goods: production, materials used, sales and stock.
 * RepProdLogic::report picks a builder from the options' page and type; each builder opens the
 * report project, sets its header parameters, assembles SQL text from WHERE terms and binds the
 * resulting rows to one data set. The SQL helpers rely on fixed aliases: T1 is the register row
 * and, in the product reports, T2 is the production order line. The materials report at a chosen
 * price type is the one that also writes to the database, staging priced movements in tOstTMP
 * before it selects from them.
 */
#include "reports/RepProdLogic.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"
#include "core/stock/StockQueries.h"
#include "core/util/Format.h"
#include "platform/report/ReportProject.h"
#include "reports/PeriodSql.h"
#include "reports/ReportParams.h"
#include "reports/StockSnapshot.h"

namespace lv::reports {

namespace {

using namespace repprod;

const QString kDsMaster = QStringLiteral("RvDSMaster");

// The cost of one made item's materials (vid_nom 0) or services (vid_nom 1)
// priced by `typeExpr` on the day of the register row T1.
QString pricedPartsSql(int vidNom, const QString& typeExpr) {
    // A correlated subquery, so the statement around it must expose T1 with id_produkt and
    // dt_record. The result is per made item: parts of 2 at 10 and 1 at 5 give 25, which withSums
    // later multiplies by the row's quantity. With no parts of that vid_nom the SUM is NULL, not
    // 0, and the products built on it are NULL too.
    return QStringLiteral("(SELECT SUM(") +
           priceAtSql(QStringLiteral("TT1.id_tovar"), typeExpr, QStringLiteral("T1.dt_record")) +
           QStringLiteral("*TT1.kolvo) FROM tPRMDocSakMat TT1, tTovar TTV WHERE ((TT1.id_product=T1.id_produkt) AND "
                          "(TT1.id_tovar=TTV.ID) AND (TTV.vid_nom=") +
           num(vidNom) + QStringLiteral(")))");
}

// The material cost column: what the posting recorded, or the materials at
// the chosen price type.
QString materialCostSql(const RepProdOptions& o, const QString& recorded) {
    // `recorded` is the register's own cost column, which differs between the production and sales
    // registers, so the caller passes it.
    return (o.priceType > 0 ? pricedPartsSql(0, num(o.priceType)) : recorded) + QStringLiteral(" AS CenaMat");
}

// The services of the line at the line's own price type.
QString serviceCostSql() {
    // Needs T2 in the outer statement as well as T1, since the price type is taken from each order
    // line and not from the options.
    return pricedPartsSql(1, QStringLiteral("T2.id_type_cena")) + QStringLiteral(" AS CenaUsl");
}

// A production order's register row (T1, kind 12) of the chosen project.
QString orderProjectTerm(int proect) {
    // For project 0 the term is an empty string, which the callers pass to SqlTerms::add without a
    // check.
    return proect > 0 ? QStringLiteral("(T1.id_doc IN (SELECT TDS.ID FROM tPRMDocSakaz TDS WHERE TDS.id_proect=") +
                            num(proect) + QStringLiteral("))")
                      : QString();
}

// A made-goods sales register row of the chosen project, read from the
// header of the row's own kind: the register holds returns from buyers too,
// whose IDs are those of another table.
QString saleProjectTerm(int proect) {
    if (proect <= 0)
        return {};
    // Every kind other than Vozwrat takes the ELSE branch and is looked up in tDocRaschod, so
    // another document kind in this register would need a branch of its own.
    return QStringLiteral("((CASE WHEN T1.kod_vid_doc=") + num(kind::Vozwrat) +
           QStringLiteral(" THEN (SELECT R.id_proect FROM tDocVozwrat R WHERE R.ID=T1.id_doc) "
                          "ELSE (SELECT S.id_proect FROM tDocRaschod S WHERE S.ID=T1.id_doc) END)=") +
           num(proect) + QLatin1Char(')');
}

// The rows of the period with their sums: the statement's own columns, then
// Summa (quantity × price) and the cost sums of materials and services.
QString withSums(const QString& inner, const QString& price) {
    // The wrapping SELECT is needed because a select list cannot refer to its own aliases, such as
    // CenaMat. `inner` must therefore yield kolvo, CenaMat, CenaUsl, DateRec, RowID and the column
    // named by `price`. For kolvo 4, price 100 and CenaMat 60, Summa is 400 and SumMat 240. RowID
    // settles the order of rows with the same date.
    return QStringLiteral("SELECT X.*, X.kolvo*X.") + price +
           QStringLiteral(" AS Summa, X.kolvo*X.CenaMat AS SumMat, X.kolvo*X.CenaUsl AS SumUsl FROM (") + inner +
           QStringLiteral(") X ORDER BY X.DateRec, X.RowID");
}

std::unique_ptr<ui::ReportProject> newReport(const QString& name, const QString& title) {
    auto rep = std::make_unique<ui::ReportProject>(RepProdLogic::projectFile());
    rep->selectReport(name);
    rep->setParam(QStringLiteral("NameRep"), title);
    return rep;
}

void periodParams(ui::ReportProject& rep, const RepProdOptions& o) {
    SharedParams shared;
    shared.apply(rep, {QStringLiteral("NameOrg"), QStringLiteral("DateReport"), QStringLiteral("NameUser"),
                       QStringLiteral("ValRub"), QStringLiteral("ValKop")});
    rep.setParam(QStringLiteral("TypeCenaMat"), o.priceTypeText);
    rep.setParam(QStringLiteral("ProectFiltr"), o.proectText);
    // Only the dates are printed; the times in beg and end are dropped.
    rep.setParam(QStringLiteral("PeriodRep"),
                 formatDate(o.beg.date()) + QStringLiteral(" - ") + formatDate(o.end.date()));
}

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString RepProdLogic::projectFile() {
    // No separator is added here, so PathApl has to end with one.
    return PathApl + QStringLiteral("RepProizvod.html");
}

std::unique_ptr<ui::ReportProject> RepProdLogic::report(const RepProdOptions& o) {
    switch (o.page) {
    case Sales:
        return salesReport(o);
    case Stock:
        return stockReport(o);
    // Production and any unknown page value end up here, and any type other than Materials gives
    // the report of made goods.
    default:
        return o.type == Materials ? materialsReport(o) : madeReport(o);
    }
}

std::unique_ptr<ui::ReportProject> RepProdLogic::madeReport(const RepProdOptions& o) {
    auto rep = newReport(QStringLiteral("RepPRO_F3"), QStringLiteral("Отчет по производству"));
    periodParams(*rep, o);
    rep->setParam(QStringLiteral("EnableDP"), flag(o.showParams));

    SqlTerms w;
    w.add(QStringLiteral("(T1.id_produkt=T2.ID)"));
    // Keeps only the register rows posted by production orders, leaving out movements of other
    // kinds.
    w.add(QStringLiteral("(T1.kod_vid_doc=") + num(kind::ZakPro) + QLatin1Char(')'));
    w.add(QStringLiteral("(T2.id_product_bas=TOV.ID)"));
    w.add(orderProjectTerm(o.proect));
    w.add(periodTerm(QStringLiteral("T1.dt_record")));
    // The output column cena is the order line's T2.cena, so Summa is at the order's price. The
    // register's T1.cena is a cost and leaves only under the alias CenaMat, which keeps the two
    // apart in withSums.
    const QString inner = QStringLiteral("SELECT T2.name_prod, TOV.kod, T2.str_dop_info, T1.kolvo, T2.cena, ") +
                          materialCostSql(o, QStringLiteral("T1.cena")) + QStringLiteral(", ") + serviceCostSql() +
                          QStringLiteral(", T1.dt_record AS DateRec, T1.ID AS RowID "
                                         "FROM tPRMRegDvigProd T1, tPRMDocSakTab T2, tTovar TOV WHERE ") +
                          w.sql();
    bindRows(*rep, kDsMaster, withSums(inner, QStringLiteral("cena")), PeriodParams{o.beg, o.end}.params());
    return rep;
}

std::unique_ptr<ui::ReportProject> RepProdLogic::materialsReport(const RepProdOptions& o) {
    auto rep = newReport(QStringLiteral("MatPRO_F4"), QStringLiteral("Расход материалов на производство"));
    periodParams(*rep, o);

    SqlTerms w;
    w.add(QStringLiteral("(T1.kod_vid_doc=") + num(kind::ZakPro) + QLatin1Char(')'));
    w.add(orderProjectTerm(o.proect));
    w.add(periodTerm(QStringLiteral("T1.dt_record")));
    const db::ParamList period = PeriodParams{o.beg, o.end}.params();
    // Consumption stands in the register as a negative quantity, so the sign is turned: a movement
    // of -5 at 12 prints as 5 with a sum of 60. Both branches share this text, which works because
    // each source is aliased T1 and has id_tovar, kolvo and cena.
    const QString sums = QStringLiteral("SELECT T2.kod, T2.name, SUM(-T1.kolvo) AS kolvo, T1.cena, "
                                        "SUM(-T1.kolvo*T1.cena) AS summa FROM ");
    // Price is part of the group, so a material taken out at two prices gives two rows.
    const QString grouped = QStringLiteral(" GROUP BY T2.kod, T2.name, T1.cena ORDER BY T2.name, T1.cena");
    if (o.priceType <= 0) {
        // The materials at the batch prices the posting took them out at.
        bindRows(*rep, kDsMaster,
                 sums + QStringLiteral("tRegDvigTMC T1, tTovar T2 WHERE (T1.id_tovar=T2.ID) AND ") + w.sql() + grouped,
                 period);
        return rep;
    }
    // Each movement priced on its day is staged under a code of this run
    // alone, and the staged rows go once the report has read them, whatever
    // happens.
    int code = 0;
    {
        db::Transaction tr;
        code = newOstTmpCode();
        // Quantities are staged with their sign unchanged, as `sums` turns it later. The constants
        // for num_part and id_sklad are not read by the report's query.
        db::Query ins(QStringLiteral("INSERT INTO tOstTMP (kod, num_part, id_sklad, id_tovar, kolvo, cena) SELECT ") +
                      num(code) + QStringLiteral(", 1, 1, T1.id_tovar, T1.kolvo, ") +
                      priceAtSql(QStringLiteral("T1.id_tovar"), num(o.priceType), QStringLiteral("T1.dt_record")) +
                      QStringLiteral(" FROM tRegDvigTMC T1 WHERE ") + w.sql());
        execWith(ins, period);
        tr.commit();
    }
    // The guard ends with this function, so bindRows must have fetched the rows by the time it
    // returns.
    SnapshotGuard staged(code);
    // The period was applied while staging, so this query filters on the run's code alone and
    // takes no parameters.
    bindRows(*rep, kDsMaster,
             sums + QStringLiteral("tOstTMP T1, tTovar T2 WHERE (T1.id_tovar=T2.ID) AND (T1.kod=") + num(code) +
                 QLatin1Char(')') + grouped,
             {});
    return rep;
}

std::unique_ptr<ui::ReportProject> RepProdLogic::salesReport(const RepProdOptions& o) {
    auto rep = newReport(QStringLiteral("RepRealProd"), QStringLiteral("Отчет по реализации продукции"));
    periodParams(*rep, o);
    rep->setParam(QStringLiteral("PokupFiltr"), o.kaText);

    // Unlike madeReport there is no filter on document kind, because sales and returns are both
    // wanted; kod_vid_doc is selected so that the rows can be told apart.
    SqlTerms w;
    w.add(QStringLiteral("(T1.id_produkt=T2.ID)"));
    w.add(QStringLiteral("(T2.id_product_bas=TOV.ID)"));
    w.add(idTerm(QStringLiteral("T1.id_KA"), o.ka));
    w.add(saleProjectTerm(o.proect));
    w.add(periodTerm(QStringLiteral("T1.dt_record")));
    const QString inner = QStringLiteral("SELECT T2.name_prod, TOV.kod, T1.kolvo, T1.cena_realiz, ") +
                          materialCostSql(o, QStringLiteral("T1.cena_sebest")) + QStringLiteral(", ") +
                          serviceCostSql() +
                          QStringLiteral(", T1.kod_vid_doc, T1.dt_record AS DateRec, T1.ID AS RowID "
                                         "FROM tPRMRegRealProd T1, tPRMDocSakTab T2, tTovar TOV WHERE ") +
                          w.sql();
    bindRows(*rep, kDsMaster, withSums(inner, QStringLiteral("cena_realiz")), PeriodParams{o.beg, o.end}.params());
    return rep;
}

std::unique_ptr<ui::ReportProject> RepProdLogic::stockReport(const RepProdOptions& o) {
    auto rep = newReport(QStringLiteral("RepOST_F2"), QStringLiteral("Остатки продукции на складах"));
    SharedParams shared;
    // DateReport is left out of the shared list, unlike in periodParams, because here it is the
    // chosen stock day.
    shared.apply(*rep, {QStringLiteral("NameOrg"), QStringLiteral("NameUser"), QStringLiteral("ValRub"),
                        QStringLiteral("ValKop")});
    rep->setParam(QStringLiteral("DateReport"), formatDate(o.stockDate.date()));
    rep->setParam(QStringLiteral("TypeCena"), QStringLiteral("Цена: ") + o.stockPriceText);
    rep->setParam(QStringLiteral("SkladFiltr"), QStringLiteral("Склад: ") + o.skladText);
    rep->setParam(QStringLiteral("EnableDP"), flag(o.showParams));

    // Valued at the order line's sale price, or at the cost each movement
    // carries.
    const QString price = o.stockPrice == CostPrice ? QStringLiteral("T1.cena") : QStringLiteral("T2.cena");
    SqlTerms w;
    w.add(QStringLiteral("(T1.id_produkt=T2.ID)"));
    w.add(QStringLiteral("(T2.id_product_bas=TOV.ID)"));
    w.add(idTerm(QStringLiteral("T1.id_sklad"), o.sklad));
    // There is no lower bound: stock is the sum of every movement before the end of the day. The
    // placeholder must match the name bound at the end of the statement.
    w.add(QStringLiteral("(T1.dt_record<:pDT_End)"));
    // Rows merge by name, code, parameters and price, not by order line, so 3 and 2 of alike goods
    // from two orders show as 5. The price expression has to be the same in the select list, GROUP
    // BY and ORDER BY. HAVING rounds to 4 places, so a remainder of 0.00003 is dropped while a
    // negative balance such as -1 still shows.
    bindRows(*rep, kDsMaster,
             QStringLiteral("SELECT T2.name_prod, TOV.kod, T2.str_dop_info AS DopInf, SUM(T1.kolvo) AS kolvo, ") +
                 price + QStringLiteral(" AS CenaProd, SUM(T1.kolvo*") + price +
                 QStringLiteral(") AS summa FROM tPRMRegDvigProd T1, tPRMDocSakTab T2, tTovar TOV WHERE ") + w.sql() +
                 QStringLiteral(" GROUP BY T2.name_prod, TOV.kod, T2.str_dop_info, ") + price +
                 QStringLiteral(" HAVING ") + db::roundSql(QStringLiteral("SUM(T1.kolvo)"), 4) +
                 QStringLiteral("<>0 ORDER BY T2.name_prod, ") + price,
             {{QStringLiteral(":pDT_End"), db::periodEnd(o.stockDate.date())}});
    return rep;
}

} // namespace lv::reports
