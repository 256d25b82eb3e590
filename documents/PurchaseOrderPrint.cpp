/*
 * Fills the purchase order report and returns it to the caller to run. The lines are read by SQL
 * from the stored table, while the number, date and supplier come from the record object. The
 * report is selected first, then the lines are bound to its connection name, then the header and
 * signature texts are set as named parameters.
 */
#include "documents/PurchaseOrderPrint.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/DocumentRecord.h"
#include "core/params/ParApl.h"
#include "core/services/Requisites.h"
#include "core/util/Format.h"

namespace lv::documents {

ui::ReportProject purchaseOrderForm(const DocumentRecord& r) {
    db::Connection& c = r.connection();
    ui::ReportProject rep(PathApl + QStringLiteral("SakazPOST.html"));
    rep.selectReport(QStringLiteral("RepSakazF1"));
    // The inner join leaves out a line whose goods row does not exist; the left join keeps a line
    // without a unit. T1.ID settles the order of goods with equal names.
    db::Query q(QStringLiteral("SELECT T1.ID, tTovar.kod as Kod, tTovar.name as NameTov, tOKEI.name as EdIsm, T1.kolvo "
                               "FROM (tTabSakPost T1 INNER JOIN tTovar ON T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON "
                               "T1.id_okei=tOKEI.ID WHERE T1.id_doc=%1 ORDER BY tTovar.name, T1.ID")
                    .arg(r.id()),
                c);
    q.exec();
    rep.bindQuery(QStringLiteral("RvDSConMaster"), q);
    // Repeats the inner join of the query above so that CountSTR agrees with the printed rows. The
    // unit join can be omitted because a left join drops no lines.
    const int rows = db::scalar(QStringLiteral("SELECT COUNT(*) FROM tTabSakPost T1 INNER JOIN tTovar ON "
                                               "T1.id_tovar=tTovar.ID WHERE T1.id_doc=%1")
                                    .arg(r.id()),
                                {}, c)
                         .toInt();
    const int supplier = r.refId(QStringLiteral("id_kontra"));
    const QString buh = parAplText(par::ChiefAccountant, c);
    rep.setParam(QStringLiteral("CountSTR"), QString::number(rows));
    rep.setParam(QStringLiteral("MyNameOrg"), parAplText(par::OrgName, c));
    rep.setParam(QStringLiteral("MyAdress"), parAplText(par::OrgAddress, c));
    // The last two letters of this parameter name are Cyrillic, unlike those of "AdressKA" below;
    // typed in Latin it would be a different parameter.
    rep.setParam(QStringLiteral("NameКА"), r.refName(QStringLiteral("id_kontra")));
    rep.setParam(QStringLiteral("AdressKA"), GetKontraAddress(supplier, c));
    rep.setParam(QStringLiteral("NameDir"),
                 QStringLiteral("Руководитель ____________ / ") + parAplText(par::Director, c) + QStringLiteral(" /"));
    // Without a chief accountant the whole signature line is empty, not just the name; the
    // director's line is printed in either case.
    rep.setParam(QStringLiteral("NameBUH"),
                 buh.trimmed().isEmpty() ? QString()
                                         : QStringLiteral("Бухгалтер ____________ / ") + buh + QStringLiteral(" /"));
    rep.setParam(QStringLiteral("DateDoc"), formatDate(r.date()));
    rep.setParam(QStringLiteral("NomerDoc"), QString::number(r.number()));
    return rep;
}

} // namespace lv::documents
