/*
 * Fills either the receipt report or the markup report for one goods receipt, both from the same
 * project file. The price type is settled first, because it decides which SQL is built and whether
 * a date has to be bound to it. The query is then run and bound to the report, and the header
 * texts are set as parameters. The lines come from the database, the header values from the
 * record.
 */
#include "documents/ReceiptPrint.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/ReceiptRecord.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"

namespace lv::documents {

namespace {

const char* const kConnection = "RvDSConMaster";

// The sale price of type `t` on the document's date (:pDate) of each line.
QString salePriceRow(int t) {
    // The condition carries the :pDate placeholder, so a query that contains it needs the date
    // bound before it is run.
    return priceRowCondition(QStringLiteral("DR1.id_tovar"), t);
}

// The lines at purchase prices, or at the prices of type `t` on the moment.
QString receiptLines(int doc, int t) {
    // Without a price type the stored purchase price is used and the text has no :pDate. DR1.ID is
    // part of the grouping, so the same goods entered on two lines stay two rows.
    if (t <= 0)
        return QStringLiteral(
                   "SELECT DR1.ID, T1.kod, T1.artikul, T1.name, SUM(DR1.kolvo) as AllKolvo, tOKEI.name as BEI, "
                   "DR1.cena, SUM(DR1.kolvo*DR1.cena) as AllSum FROM (tTabPrichod DR1 INNER JOIN tTovar T1 ON "
                   "DR1.id_tovar=T1.ID) LEFT JOIN tOKEI ON T1.id_bas_ei=tOKEI.ID WHERE (DR1.id_doc=%1) GROUP BY "
                   "DR1.ID, T1.kod, "
                   "T1.artikul, T1.name, tOKEI.name, DR1.cena ORDER BY DR1.ID")
            .arg(doc);
    // The arguments must follow the marker numbers, as each arg() call fills the lowest one left:
    // the document goes into %1, then the price condition into %2. Joining tCena with an inner
    // join is what drops lines that have no price of this type.
    return QStringLiteral(
               "SELECT DR1.ID, T1.kod, T1.artikul, T1.name, SUM(DR1.kolvo) as AllKolvo, tOKEI.name as BEI, tCena.Cena, "
               "SUM(DR1.kolvo*tCena.Cena) as AllSum FROM ((tTabPrichod DR1 INNER JOIN tTovar T1 ON DR1.id_tovar=T1.ID) "
               "INNER JOIN tCena ON %2) LEFT JOIN tOKEI ON T1.id_bas_ei=tOKEI.ID WHERE (DR1.id_doc=%1) "
               "GROUP BY DR1.ID, T1.kod, T1.artikul, T1.name, tOKEI.name, tCena.Cena ORDER BY DR1.ID")
        .arg(doc)
        .arg(salePriceRow(t));
}

// ProcPrib is a fraction, not a percentage: a purchase price of 100 and a sale price of 125 give
// 125/100-1 = 0.25. The cena<>0 condition keeps out lines that would divide by zero.
QString markupLines(int doc, int t) {
    return QStringLiteral(
               "SELECT DR1.ID, T1.kod, T1.artikul, T1.name, SUM(DR1.kolvo) as AllKolvo, tOKEI.name as BEI, DR1.cena as "
               "CenaP, tCena.Cena as CenaR, AVG((tCena.Cena/DR1.cena)-1) as ProcPrib FROM ((tTabPrichod DR1 INNER JOIN "
               "tTovar T1 ON DR1.id_tovar=T1.ID) INNER JOIN tCena ON %2) LEFT JOIN tOKEI ON "
               "T1.id_bas_ei=tOKEI.ID WHERE ((DR1.cena<>0) AND (DR1.id_doc=%1)) GROUP BY DR1.ID, T1.kod, T1.artikul, "
               "T1.name, tOKEI.name, DR1.cena, tCena.Cena ORDER BY DR1.ID")
        .arg(doc)
        .arg(salePriceRow(t));
}

} // namespace

ui::ReportProject receiptReport(const ReceiptRecord& r, ReceiptForm form, const TElementRef& chosen) {
    ui::ReportProject rep(PathApl + QStringLiteral("PostTov.html"));
    TElementRef type = chosen;
    if (form == ReceiptForm::Receipt) {
        rep.selectReport(QStringLiteral("PostTovar"));
        // The ID stays 0, so receiptLines() uses purchase prices; the name of the document's price
        // type is taken just for the "TypeCen" text.
        if (type.ID <= 0)
            type = {0, r.refName(QStringLiteral("id_typeCena"))};
    } else {
        rep.selectReport(QStringLiteral("PostProcent"));
        // Here the ID matters as well as the name, because markupLines() joins the sale price in
        // every case.
        if (type.ID <= 0)
            type = r.priceType() > 0 ? TElementRef{r.priceType(), r.refName(QStringLiteral("id_typeCena"))}
                                     : r.planning().saleType;
    }
    db::Query q(form == ReceiptForm::Receipt ? receiptLines(r.id(), type.ID) : markupLines(r.id(), type.ID),
                r.connection());
    // This condition has to mirror the t <= 0 branch of receiptLines(): the purchase price query
    // has no :pDate, while the other two do.
    if (form == ReceiptForm::Markup || type.ID > 0)
        q.bind(QStringLiteral(":pDate"), r.date());
    q.exec();
    rep.bindQuery(QString::fromLatin1(kConnection), q);
    rep.setParam(QStringLiteral("NameOrg"), parAplText(par::OrgName, r.connection()));
    rep.setParam(QStringLiteral("NameUser"), QStringLiteral("Пользователь: ") + gUser.FullName);
    // The day of printing; the document's own date goes out separately as "DateDoc".
    rep.setParam(QStringLiteral("DateReport"), formatDate(QDate::currentDate()));
    rep.setParam(QStringLiteral("NomerDoc"), QString::number(r.number()));
    rep.setParam(QStringLiteral("DateDoc"), formatDate(r.date()));
    rep.setParam(QStringLiteral("Sclad"), QStringLiteral("Склад: ") + r.refName(QStringLiteral("id_sklad")));
    rep.setParam(QStringLiteral("PostKA"), QStringLiteral("Поставщик: ") + r.refName(QStringLiteral("id_kontra")));
    // Names the type settled above, so a type passed in `chosen` takes precedence over the
    // document's own.
    rep.setParam(QStringLiteral("TypeCen"), type.Name);
    rep.setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
    rep.setParam(QStringLiteral("ValKop"), gValuta.wSokrKopName);
    return rep;
}

} // namespace lv::documents
