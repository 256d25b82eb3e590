/*
 * Builds the discount report without a window: it opens the RepSaleTov.html project, picks the
 * RepSkidka layout, binds one set of posted sales and fills the header row and the parameters. The
 * caller receives ownership of the report and runs it.
 */
#include "reports/RepSDCLogic.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "platform/report/ReportProject.h"
#include "reports/PeriodSql.h"
#include "reports/ReportParams.h"

namespace lv::reports {

QString RepSDCLogic::projectFile() {
    return PathApl + QStringLiteral("RepSaleTov.html");
}

std::unique_ptr<ui::ReportProject> RepSDCLogic::report(const RepSDCOptions& o) {
    auto rep = std::make_unique<ui::ReportProject>(projectFile());
    rep->selectReport(QStringLiteral("RepSkidka"));

    SqlTerms where;
    where.add(periodTerm(QStringLiteral("T1.dt_doc")));
    where.add(QStringLiteral("(T1.fl_proved=1)"));
    where.add(idTerm(QStringLiteral("T1.id_kontra"), o.ka));
    // With a card every sale made with it, also one without a discount.
    where.add(o.card > 0 ? QStringLiteral("(T1.NumDiskCard=:pNumDC)") : QStringLiteral("(T1.SummSk>0)"));
    // The card id only chooses the condition; the match itself is by the number text. With card 7
    // and cardText "0015" the query asks for NumDiskCard equal to "0015"; with card 0 it asks for
    // SummSk>0, which also drops rows where SummSk is NULL.
    db::ParamList params = PeriodParams{o.beg, o.end}.params();
    params.emplace_back(QStringLiteral(":pNumDC"), o.cardText);
    bindRows(*rep, QStringLiteral("RvDSSkidka"),
             QStringLiteral("SELECT ") + daySql(QStringLiteral("T1.dt_doc")) +
                 QStringLiteral(" AS dt_doc, T1.numdoc, T1.summadoc, T1.SummSk, T1.ProcentSk, T1.NumDiskCard, "
                                "tKontra.name AS NameKA FROM tDocRaschod T1 LEFT JOIN tKontra ON "
                                "(tKontra.ID=T1.id_kontra) WHERE ") +
                 where.sql() + QStringLiteral(" ORDER BY T1.dt_doc, T1.numdoc"),
             params);

    SharedParams shared;
    shared.beg = o.beg.date();
    shared.end = o.end.date();
    auto header = shared.periodHeader();
    header.append({{QStringLiteral("DCFiltr"), 40}, o.cardText});
    rep->data().setHeaderRow(QStringLiteral("RvShapkaSkidka"), header);
    rep->setParam(QStringLiteral("FiltrKA"), QStringLiteral("Контрагент: ") + o.kaText);
    shared.apply(*rep, {QStringLiteral("ValRub"), QStringLiteral("ValKop")});
    return rep;
}

} // namespace lv::reports
