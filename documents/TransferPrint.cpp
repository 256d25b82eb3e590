/*
 * Builds the printed note of a stock transfer from one query for the table rows and a set of named
 * parameters for the heading and the signatures. The chosen price type steers three places that
 * must agree: the SQL that noteLines returns, the binding of a date to it, and the price caption.
 * Rows come from the stock movements rather than from the lines of the transfer, so a transfer
 * without movements gives an empty table. The report is returned filled but not run.
 */
#include "documents/TransferPrint.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/TransferRecord.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"

namespace lv::documents {

namespace {

// The movements of the transfer into warehouse `in`, at their costs or at
// the prices of type `t`.
QString noteLines(int doc, int in, int t) {
    // Grouping by DR1.cena keeps different costs of the same goods apart: 3 pieces at 10 and 2 at
    // 12 print as two rows with sums 30 and 24, while two movements at 10 merge into one row.
    if (t <= 0)
        return QStringLiteral(
                   "SELECT T1.kod, T1.name, SUM(DR1.kolvo) as AllKolvo, tOKEI.name as BEI, DR1.cena, "
                   "SUM(DR1.kolvo*DR1.cena) as AllSum FROM (tRegDvigTMC DR1 INNER JOIN tTovar T1 ON "
                   "DR1.id_tovar=T1.ID) LEFT JOIN tOKEI ON T1.id_bas_ei=tOKEI.ID WHERE ((DR1.kod_vid_doc=%1) AND "
                   "(DR1.id_doc=%2) AND (DR1.id_sklad=%3)) GROUP BY T1.kod, T1.name, tOKEI.name, DR1.cena ORDER BY "
                   "T1.name, DR1.cena")
            .arg(kind::Perem)
            .arg(doc)
            .arg(in);
    // The arguments fill the markers by number, not by place, so the join condition is passed last
    // although %4 stands first in the text. Being last, it is also not searched for further
    // markers.
    return QStringLiteral(
               "SELECT T1.kod, T1.name, SUM(DR1.kolvo) as AllKolvo, tOKEI.name as BEI, tCena.Cena, "
               "SUM(DR1.kolvo*tCena.Cena) as AllSum FROM ((tRegDvigTMC DR1 INNER JOIN tTovar T1 ON "
               "DR1.id_tovar=T1.ID) INNER JOIN tCena ON %4) LEFT JOIN tOKEI ON "
               "T1.id_bas_ei=tOKEI.ID WHERE ((DR1.kod_vid_doc=%1) AND (DR1.id_doc=%2) AND (DR1.id_sklad=%3)) "
               "GROUP BY T1.kod, T1.name, tOKEI.name, tCena.Cena ORDER BY T1.name, tCena.Cena")
        .arg(kind::Perem)
        .arg(doc)
        .arg(in)
        .arg(priceRowCondition(QStringLiteral("DR1.id_tovar"), t));
}

QString storekeeper(int sklad, db::Connection& c) {
    return db::scalar(QStringLiteral("SELECT zavsklad FROM tSklad WHERE ID=%1").arg(sklad), {}, c).toString();
}

} // namespace

ui::ReportProject transferNote(const TransferRecord& r, const TElementRef& type) {
    db::Connection& c = r.connection();
    const int out = r.refId(QStringLiteral("id_sklad_Out"));
    const int in = r.refId(QStringLiteral("id_sklad_In"));
    ui::ReportProject rep(PathApl + QStringLiteral("PeremTov.html"));
    rep.selectReport(QStringLiteral("PeremTovar"));
    db::Query q(noteLines(r.id(), in, type.ID), c);
    // Only the price type query has the :pDate placeholder, so this test must stay the opposite of
    // the one in noteLines (t <= 0).
    if (type.ID > 0)
        q.bind(QStringLiteral(":pDate"), r.date());
    q.exec();
    rep.bindQuery(QStringLiteral("RvDSConMaster"), q);
    rep.setParam(QStringLiteral("NameOrg"), parAplText(par::OrgName, c));
    rep.setParam(QStringLiteral("NameDir"), parAplText(par::Director, c));
    rep.setParam(QStringLiteral("NameBuch"), parAplText(par::ChiefAccountant, c));
    rep.setParam(QStringLiteral("NameUser"), QStringLiteral("Пользователь: ") + gUser.FullName);
    rep.setParam(QStringLiteral("ScladIst"), r.refName(QStringLiteral("id_sklad_Out")));
    rep.setParam(QStringLiteral("ScladPol"), r.refName(QStringLiteral("id_sklad_In")));
    rep.setParam(QStringLiteral("ZavSclIst"), storekeeper(out, c));
    rep.setParam(QStringLiteral("ZavSclPol"), storekeeper(in, c));
    rep.setParam(QStringLiteral("NomerDoc"), QString::number(r.number()));
    rep.setParam(QStringLiteral("DateDoc"), formatDate(r.date()));
    rep.setParam(QStringLiteral("DateReport"), formatDate(QDate::currentDate()));
    // Must follow the same ID test as the query, or the caption would name prices other than those
    // in the rows.
    rep.setParam(QStringLiteral("TypeCen"), type.ID > 0 ? type.Name : QStringLiteral("Поступление"));
    rep.setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
    rep.setParam(QStringLiteral("ValKop"), gValuta.wSokrKopName);
    return rep;
}

} // namespace lv::documents
