/*
 * Fills the report projects for a return to supplier and for a write-off. Each builder opens its
 * project, selects the report, runs one query on the record's own connection, binds it under the
 * dataset name the report expects, and then sets the parameters. The waybill reads the document's
 * lines table, while the act reads the stock register, so the act has rows only once the document
 * is posted. commonParams() supplies the head and currency parameters that both forms share.
 */
#include "documents/OutgoingForms.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/documents/DocumentRecord.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/services/Currency.h"
#include "core/services/MoneyWords.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"

namespace lv::documents {

namespace {

// What every form of a document prints in its head and under its lines.
void commonParams(ui::ReportProject& rep, const DocumentRecord& r) {
    db::Connection& c = r.connection();
    rep.setParam(QStringLiteral("NameOrg"), parAplText(par::OrgName, c));
    rep.setParam(QStringLiteral("NameDir"), parAplText(par::Director, c));
    // The day of printing, which can differ from the document's own date set next.
    rep.setParam(QStringLiteral("DateReport"), formatDate(QDate::currentDate()));
    rep.setParam(QStringLiteral("DateDoc"), formatDate(r.date()));
    rep.setParam(QStringLiteral("NomerDoc"), QString::number(r.number()));
    rep.setParam(QStringLiteral("ValRub"), gValuta.wNameKurc);
    rep.setParam(QStringLiteral("ValKop"), gValuta.wSokrKopName);
}

} // namespace

ui::ReportProject returnWaybill(const DocumentRecord& r) {
    ui::ReportProject rep(PathApl + QStringLiteral("RepVzrTov.html"));
    rep.selectReport(QStringLiteral("RepVzrF1"));
    // The table is whichever one holds the record's lines at the moment, so the rows printed come
    // from the same place the window reads. The outer joins keep a line whose goods or unit row is
    // missing.
    db::Query q(QStringLiteral("SELECT T1.ID, tTovar.artikul as Artik, tTovar.name as NameTov, tOKEI.name as EdIsm, "
                               "T1.kolvo, T1.cena, T1.summa, T1.ndsSumma FROM (%1 T1 LEFT JOIN tTovar ON "
                               "T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON tTovar.id_bas_ei=tOKEI.ID WHERE "
                               "T1.id_doc=%2 ORDER BY T1.ID")
                    .arg(r.linesTable())
                    .arg(r.id()),
                r.connection());
    q.exec();
    rep.bindQuery(QStringLiteral("RvDSTabVzrP"), q);
    commonParams(rep, r);
    rep.setParam(QStringLiteral("NameRep"), QStringLiteral("НАКЛАДНАЯ НА ВОЗВРАТ"));
    rep.setParam(QStringLiteral("NameКА"), r.refName(QStringLiteral("id_kontra")));
    rep.setParam(QStringLiteral("NameUser"), gUser.FullName);
    rep.setParam(QStringLiteral("NameBuh"), parAplText(par::ChiefAccountant, r.connection()));
    // The supplier is owed the sum with its VAT: inside the sums, or on top.
    const LineTotals t = r.totals();
    // VAT is added only when it is counted and not already inside the sums. With lines of 1000 and
    // VAT of 200, the total is 1200 on top and stays 1000 when inside, where the 200 is only shown
    // as included.
    const bool onTop = r.vatMode() == 1 && r.vatInSum() != 1;
    const double total = onTop ? t.summa + t.ndsSumma : t.summa;
    // Without VAT none of the three Nds parameters is set at all.
    if (r.vatMode() == 1) {
        rep.setParam(QStringLiteral("NdsCaption"), onTop ? QStringLiteral("НДС:") : QStringLiteral("В т.ч. НДС:"));
        rep.setParam(QStringLiteral("NdsSum"), formatMoney(t.ndsSumma));
        rep.setParam(QStringLiteral("NdsTop"), onTop ? QStringLiteral("1") : QString());
    }
    rep.setParam(QStringLiteral("VsegoSum"), formatMoney(total));
    // The words are made from the same `total` as the figure above, so the two cannot disagree.
    rep.setParam(QStringLiteral("SummaPropis"), SumToWords(gValuta.Kod, true, total));
    return rep;
}

// `chosen` switches both the query and the caption: an ID of 0 or less prints the cost stored in
// the register, a positive ID prints the prices of that type. T1 is the goods table here, not the
// document's lines as in the waybill.
ui::ReportProject writeOffAct(const DocumentRecord& r, const TElementRef& chosen) {
    ui::ReportProject rep(PathApl + QStringLiteral("SpisTov.html"));
    rep.selectReport(QStringLiteral("SpisTovarF1"));
    // One printed row per register row: goods taken from two batches print
    // twice. The quantities taken out are negative in the register.
    const QString from = QStringLiteral("(tRegDvigTMC DR1 LEFT JOIN tTovar T1 ON DR1.id_tovar=T1.ID) LEFT JOIN tOKEI "
                                        "ON T1.id_bas_ei=tOKEI.ID");
    // Register rows are picked by document kind and ID together; the ID alone does not say which
    // kind of document it belongs to.
    const QString where = QStringLiteral("DR1.kod_vid_doc=%1 AND DR1.id_doc=%2").arg(kind::Spisan).arg(r.id());
    QString sql;
    // The minus signs turn the outgoing quantities and sums positive: a row with kolvo -3 and
    // summa -45 prints 3 and 45. With a chosen type the sum is worked out instead, so the same row
    // at a price of 20 prints 60.
    if (chosen.ID <= 0)
        sql = QStringLiteral("SELECT DR1.ID, T1.kod, T1.artikul, T1.name, -DR1.kolvo as AllKolvo, tOKEI.name as BEI, "
                             "DR1.cena, -DR1.summa as AllSum FROM %1 WHERE %2 ORDER BY DR1.ID")
                  .arg(from, where);
    else
        sql = QStringLiteral("SELECT DR1.ID, T1.kod, T1.artikul, T1.name, -DR1.kolvo as AllKolvo, tOKEI.name as BEI, "
                             "C.Cena, -DR1.kolvo*C.Cena as AllSum FROM (%1) LEFT JOIN tCena C ON %3 "
                             "WHERE %2 ORDER BY DR1.ID")
                  .arg(from, where,
                       priceRowCondition(QStringLiteral("DR1.id_tovar"), chosen.ID, QStringLiteral(":pDate"),
                                         QStringLiteral("C")));
    db::Query q(sql, r.connection());
    // Only the text with a chosen price type contains :pDate, so the test must stay the exact
    // opposite of the one that picked the text.
    if (chosen.ID > 0)
        q.bind(QStringLiteral(":pDate"), r.date());
    q.exec();
    rep.bindQuery(QStringLiteral("RvDSTablSpis"), q);
    commonParams(rep, r);
    rep.setParam(QStringLiteral("NameBuch"), parAplText(par::ChiefAccountant, r.connection()));
    rep.setParam(QStringLiteral("NameUser"), QStringLiteral("Пользователь: ") + gUser.FullName);
    rep.setParam(QStringLiteral("Sclad"), QStringLiteral("Склад: ") + r.refName(QStringLiteral("id_sklad")));
    rep.setParam(QStringLiteral("TypeCen"), chosen.ID > 0 ? chosen.Name : QStringLiteral("Поступление"));
    return rep;
}

} // namespace lv::documents
