/*
 * Turns the options of the services report into a report ready to run. A chosen goods group is
 * checked first; then the filters are gathered into one WHERE clause, the grouped rows are bound,
 * and the header row and parameters are filled with the texts of the same filters. The texts only
 * label the report, while the IDs and the type decide which rows are read.
 */
#include "reports/RepUSLLogic.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/report/ReportProject.h"
#include "reports/GroupSubtree.h"
#include "reports/PeriodSql.h"
#include "reports/ReportParams.h"

namespace lv::reports {

QString RepUSLLogic::projectFile() {
    return PathApl + QStringLiteral("RepSaleTov.html");
}

std::unique_ptr<ui::ReportProject> RepUSLLogic::report(const RepUSLOptions& o) {
    // A negative value is a group's ID with the sign turned: -15 looks up group 15. Positive IDs
    // and 0 skip the check.
    if (o.tovar < 0 && !GroupSubtree::read(GroupTree::Goods, -o.tovar).exists()) {
        ShowMessage(GroupSubtree::missingText());
        return nullptr;
    }
    auto rep = std::make_unique<ui::ReportProject>(projectFile());
    rep->selectReport(QStringLiteral("RepSaleUSL"));

    SqlTerms where;
    where.add(periodTerm(QStringLiteral("T1.dt_record")));
    where.add(idTerm(QStringLiteral("T1.id_KA"), o.ka));
    where.add(idTerm(QStringLiteral("T1.id_Proect"), o.proect));
    // AllDocuments adds no term, so the register rows are then not narrowed by document kind.
    if (o.type == repusl::Sales)
        where.add(QStringLiteral("(T1.kod_vid_doc=%1)").arg(kind::Raschod));
    else if (o.type == repusl::Production)
        where.add(QStringLiteral("(T1.kod_vid_doc=%1)").arg(kind::ZakPro));
    where.add(elementOrGroupTerm(GroupTree::Goods, o.tovar, QStringLiteral("T1.id_tovar"),
                                 QStringLiteral("tTovar.ParentID")));
    // The price is part of the grouping key: 2 and 3 units at 100 give one row with quantity 5 and
    // sum 500, while a unit at 120 gets its own row. The left join keeps register rows that have
    // no match in tTovar.
    bindRows(*rep, QStringLiteral("RvDSSaleUSL"),
             QStringLiteral("SELECT tTovar.kod, tTovar.name AS NameTov, SUM(T1.kolvo) AS KolvoUSL, T1.cena, "
                            "SUM(T1.kolvo*T1.cena) AS SumUSL FROM tRegUslug T1 LEFT JOIN tTovar ON "
                            "(T1.id_tovar=tTovar.ID) WHERE ") +
                 where.sql() + QStringLiteral(" GROUP BY tTovar.kod, tTovar.name, T1.cena ORDER BY ") +
                 db::ci(QStringLiteral("tTovar.name")) + QStringLiteral(", T1.cena"),
             PeriodParams{o.beg, o.end}.params());

    SharedParams shared;
    shared.beg = o.beg.date();
    shared.end = o.end.date();
    auto header = shared.periodHeader();
    header.append({{QStringLiteral("KAFiltr"), 40}, o.kaText});
    header.append({{QStringLiteral("TovarFiltr"), 40}, o.tovarText});
    rep->data().setHeaderRow(QStringLiteral("RvShapkaSalUSL"), header);
    rep->setParam(QStringLiteral("ProectFiltr"), o.proect > 0 ? o.proectText : QStringLiteral("По всем"));
    static const char* const types[] = {"По всем документам", "Реализация", "Производство"};
    // A combo box with nothing selected gives -1, which is raised to 0. The caption then names all
    // documents, in line with the query, which adds no document term for -1.
    rep->setParam(QStringLiteral("TypeRep"), QString::fromUtf8(types[qBound(0, o.type, 2)]));
    shared.apply(*rep, {QStringLiteral("ValRub"), QStringLiteral("ValKop")});
    return rep;
}

} // namespace lv::reports
