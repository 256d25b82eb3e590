/*
 * Fills the return receipt from one return document. The lines are selected from the table named
 * by the record's entry and bound to the report; the header, comment and currency texts then
 * follow as parameters.
 */
#include "documents/ReturnPrint.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/BaseDocument.h"
#include "core/documents/ReturnRecord.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/util/Format.h"

namespace lv::documents {

ui::ReportProject returnReceipt(const ReturnRecord& r) {
    ui::ReportProject rep(PathApl + QStringLiteral("PostTov.html"));
    rep.selectReport(QStringLiteral("RepVozwrat"));
    // The text has no FROM of its own: the fragment placed in %2 has to supply it, together with
    // the aliases T1, tTovar and tOKEI used here. The two fragments fill %1 and %2 in one call,
    // and the document ID then takes %3.
    db::Query q(QStringLiteral("SELECT T1.ID as idStr, tTovar.kod as Kod, (CASE WHEN T1.vid_tov=1 THEN '-' ELSE "
                               "tTovar.artikul END) as Artik, %1 as NameTov, tOKEI.name as BEI, T1.kolvo, T1.cena, "
                               "T1.summa %2 WHERE T1.id_doc=%3 ORDER BY T1.ID")
                    .arg(lineNameSql(), linesWithProductsFrom(r.entry().lineTable()))
                    .arg(r.id()),
                r.connection());
    q.exec();
    rep.bindQuery(QStringLiteral("RvDSConMaster"), q);
    rep.setParam(QStringLiteral("NameOrg"), parAplText(par::OrgName, r.connection()));
    rep.setParam(QStringLiteral("NameUser"), gUser.FullName);
    rep.setParam(QStringLiteral("DateReport"), formatDate(QDate::currentDate()));
    rep.setParam(QStringLiteral("NomerDoc"), QString::number(r.number()));
    rep.setParam(QStringLiteral("DateDoc"), formatDate(r.date()));
    rep.setParam(QStringLiteral("Sclad"), QStringLiteral("Склад: ") + r.refName(QStringLiteral("id_sklad")));
    // The receipt report of the same project passes the supplier under this parameter name; here
    // the counterparty is the buyer, so the label differs.
    rep.setParam(QStringLiteral("PostKA"), QStringLiteral("Покупатель: ") + r.refName(QStringLiteral("id_kontra")));
    rep.setParam(QStringLiteral("Koment"), r.value(QStringLiteral("koment")).toString());
    rep.setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
    rep.setParam(QStringLiteral("ValKop"), gValuta.wSokrKopName);
    return rep;
}

} // namespace lv::documents
