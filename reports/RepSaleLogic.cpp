/*
 * Turns RepSaleOptions into a filled report from the RepSaleTov.html project. report() dispatches
 * by kind, reportName() picks the layout from the flags, and the builder for the kind assembles
 * SQL text whose columns suit that layout, binds it to a detail and a master data set and links
 * the two. Sales by dates and receipts first read just the leading days or suppliers, and leave
 * the full statements for later when that part is not the whole. Filter ids share one convention:
 * positive is an element, negative a group, 0 no filter.
 */
#include "reports/RepSaleLogic.h"

#include "core/app/Access.h"
#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/services/Prices.h"
#include "core/services/Rights.h"
#include "core/util/Messages.h"
#include "platform/report/ReportProject.h"
#include "reports/FirstRows.h"
#include "reports/GroupSubtree.h"
#include "reports/PeriodSql.h"
#include "reports/RepDvigLogic.h"
#include "reports/ReportParams.h"

namespace lv::reports {

namespace {

using namespace repsale;

// The layouts filled here share these two data set names. The detail holds the rows, the master
// the headings they stand under; where there is a master, link() joins them by a key column
// selected in both.
const QString kDetail = QStringLiteral("RvDSSale");
const QString kMaster = QStringLiteral("RvDataMaster");

// A group chosen in a filter that no longer exists stops the report.
bool groupsExist(const RepSaleOptions& o) {
    // A negative filter is a group with its sign turned: tovar = -12 checks goods group 12.
    // Elements and 0 need no check. The buyer filter is skipped for movement, which does not
    // filter by buyer. The message is shown here, so callers just return null.
    if ((o.tovar < 0 && !GroupSubtree::read(GroupTree::Goods, -o.tovar).exists()) ||
        (o.kind != Movement && o.ka < 0 && !GroupSubtree::read(GroupTree::Kontra, -o.ka).exists())) {
        ShowMessage(GroupSubtree::missingText());
        return false;
    }
    return true;
}

// The rows of the sales register that the filters select: its FROM with the
// joins the filters need, and its conditions. A return from a buyer is a row
// of the register too, and its document is the return, not a sale: each row
// is joined to the header of its own kind.
struct SalesRows {
    // Goods are joined from the start because both the group filter and the selected columns use
    // tTovar. The text "tRegRealTov T1" is also what onDays() searches for, so it has to keep this
    // exact form.
    QString from = QStringLiteral(" FROM tRegRealTov T1 INNER JOIN tTovar ON (tTovar.ID=T1.id_tovar)");
    SqlTerms where;
    bool kontraJoined = false;

    explicit SalesRows(const RepSaleOptions& o) {
        where.add(periodTerm(QStringLiteral("T1.dt_record")));
        where.add(idTerm(QStringLiteral("T1.id_sklad"), o.sklad));
        // A buyer group is matched through the parent of the buyer's record and so needs tKontra:
        // ka = -5 joins it and filters by group 5. A single buyer is compared with the register's
        // own id_KA, without the join.
        if (o.ka < 0) {
            joinKontra();
            where.add(groupTerm(GroupTree::Kontra, -o.ka, QStringLiteral("tKontra.ParentID")));
        } else {
            where.add(idTerm(QStringLiteral("T1.id_KA"), o.ka));
        }
        where.add(elementOrGroupTerm(GroupTree::Goods, o.tovar, QStringLiteral("T1.id_tovar"),
                                     QStringLiteral("tTovar.ParentID")));
    }
    // May be called again: the constructor joins buyers for a group filter, and the report by
    // buyers asks for them once more to get their names. The flag keeps tKontra from appearing
    // twice in FROM, which would make its columns ambiguous.
    void joinKontra() {
        if (!kontraJoined)
            from += QStringLiteral(" INNER JOIN tKontra ON (tKontra.ID=T1.id_KA)");
        kontraJoined = true;
    }
    // The left joins keep a register row even when no header is found. There is no flag as in
    // joinKontra(), so call this at most once for an object; a second call would repeat the
    // aliases DR and DV.
    void joinDocuments() {
        from += QStringLiteral(" LEFT JOIN tDocRaschod DR ON (DR.ID=T1.id_doc AND T1.kod_vid_doc=%1)"
                               " LEFT JOIN tDocVozwrat DV ON (DV.ID=T1.id_doc AND T1.kod_vid_doc=%2)")
                    .arg(kind::Raschod)
                    .arg(kind::Vozwrat);
    }
    // The rows of the days from :pDays_Beg to before :pDays_End alone, found
    // by their documents along the documents' index by date: the register
    // has no index by date of its own, and a posted document's rows stand at
    // its date.
    void onDays() {
        // The table is swapped for a subselect under the same alias T1, so the joins and
        // conditions already written against T1 stay valid. Statements made after this call need
        // :pDays_Beg and :pDays_End bound beside the period parameters.
        from.replace(
            QStringLiteral("tRegRealTov T1"),
            registerRowsOfDays(QStringLiteral("tRegRealTov"), {{kind::Raschod, QStringLiteral("tDocRaschod")},
                                                               {kind::Vozwrat, QStringLiteral("tDocVozwrat")}}) +
                QStringLiteral(" T1"));
        where.add(QStringLiteral("(T1.dt_record>=:pDays_Beg AND T1.dt_record<:pDays_End)"));
    }
    // Builds the text from the current state without changing it, so one object can give several
    // statements, with joins added between them. The tail holds GROUP BY and ORDER BY and has to
    // begin with a space.
    QString sql(const QString& select, const QString& tail) const {
        return QStringLiteral("SELECT ") + select + from + QStringLiteral(" WHERE ") + where.sql() + tail;
    }
};

// The document columns of a sales register row (the sale or the return).
const QString kDocNum = QStringLiteral("COALESCE(DR.numdoc, DV.numdoc)");
// The two joins ask for different document kinds, so at most one of DR and DV matches a row and
// COALESCE takes the value from that one. These expressions work only in statements where
// joinDocuments() was called.
const QString kDocKoment = QStringLiteral("COALESCE(DR.koment, DV.koment)");
const QString kDocProect = QStringLiteral("COALESCE(DR.id_proect, DV.id_proect)");

QString nameOrder(const QString& column) {
    return db::ci(column);
}

// The sales by dates: each day's rows (`master`: the days with their sums).
QString salesByDatesSql(const SalesRows& rows, bool master) {
    // Detail rows are grouped by goods, price and day, the master by day alone. If an item sells 2
    // at 100 and 1 at 90 on one day, the detail has two rows with sums 200 and 90, and the master
    // has SummaDay 290.
    const QString day = daySql(QStringLiteral("T1.dt_record"));
    if (master)
        return rows.sql(day + QStringLiteral(" AS MastDateREAL, SUM(T1.kolvo*T1.cena_R) AS SummaDay"),
                        QStringLiteral(" GROUP BY ") + day + QStringLiteral(" ORDER BY ") + day);
    return rows.sql(QStringLiteral("tTovar.kod, tTovar.name AS NameTov, SUM(T1.kolvo) AS KolvoR, T1.cena_R, "
                                   "SUM(T1.kolvo*T1.cena_R) AS SummaR, ") +
                        day + QStringLiteral(" AS DateREAL"),
                    QStringLiteral(" GROUP BY tTovar.kod, tTovar.name, T1.cena_R, ") + day +
                        QStringLiteral(" ORDER BY tTovar.kod, tTovar.name, T1.cena_R"));
}

// Both statements come from the same rows and parameters, so each day in the detail has its master
// row. The link compares results of the same day expression; a change of its form in one statement
// has to be made in the other.
void bindSalesByDates(ui::ReportProject& rep, const SalesRows& rows, const db::ParamList& params) {
    bindRows(rep, kDetail, salesByDatesSql(rows, false), params);
    bindRows(rep, kMaster, salesByDatesSql(rows, true), params);
    rep.data().link(kDetail, kMaster, QStringLiteral("DateREAL"), QStringLiteral("MastDateREAL"));
}

} // namespace

QString RepSaleLogic::projectFile() {
    return PathApl + QStringLiteral("RepSaleTov.html");
}

// Two conditions have to hold: a level below level::User, and the NoProfitCalc option of this user
// not being set to 1. The window asks before it reads the options, and reportName() asks again for
// callers that come without the window.
bool RepSaleLogic::profitAllowed() {
    return knownLevel(gUser.Level) < level::User && GetDefOption(gUser.ID, defopt::NoProfitCalc).ID != 1;
}

// The order of the tests is the order of precedence. For sales a distribution wins over the flags,
// then come profit, the layout by projects and discounts. Projects with proectId 0 give
// RepSale_F2, while proectId 7 gives the plain or discount layout filtered by that project. The
// builders compare the returned names to choose their columns, so a name changed here has to be
// changed there too.
QString RepSaleLogic::reportName(const RepSaleOptions& o) {
    switch (o.kind) {
    case Receipts:
        // For receipts showPrib means "by dates" and proect means "with document numbers"; by
        // dates wins when both are set.
        if (o.showPrib)
            return QStringLiteral("RepPostDate_F5");
        return o.proect ? QStringLiteral("RepPost_F7") : QStringLiteral("RepPostTMC");
    case Movement:
        return QStringLiteral("RepDVIG_F1");
    default:
        break;
    }
    switch (o.extra) {
    case ByDates:
        return QStringLiteral("RepSaleDate_F3");
    case ByBuyers:
        return QStringLiteral("RepSaleKA_F4");
    case ByGoods:
        return QStringLiteral("RepSaleTov_F6");
    default:
        break;
    }
    if (o.showPrib && profitAllowed())
        return QStringLiteral("RepSalePrib");
    if (o.proect && o.proectId <= 0)
        return QStringLiteral("RepSale_F2");
    return o.skidka ? QStringLiteral("RepSaleSKD") : QStringLiteral("RepSaleTMC");
}

// An unknown kind is treated as sales. The result is null when groupsExist() has stopped the
// report, so callers have to test it.
std::unique_ptr<ui::ReportProject> RepSaleLogic::report(const RepSaleOptions& o) {
    switch (o.kind) {
    case Receipts:
        return receiptsReport(o);
    case Movement:
        return movementReport(o);
    default:
        return salesReport(o);
    }
}

// Sets the parameters that the three kinds have in common; each builder adds its own NameRep and
// filter texts. shared.apply() gets the list of names to set, so a new shared parameter has to be
// named there as well.
void RepSaleLogic::setCommonParams(ui::ReportProject& rep, const RepSaleOptions& o) {
    SharedParams shared;
    shared.beg = o.beg.date();
    shared.end = o.end.date();
    shared.priceTypeText = o.typeCenText;
    shared.apply(rep, {QStringLiteral("NameOrg"), QStringLiteral("NameUser"), QStringLiteral("DateReport"),
                       QStringLiteral("PerReport"), QStringLiteral("TypeCen"), QStringLiteral("ValRub"),
                       QStringLiteral("ValKop")});
    rep.setParam(QStringLiteral("ScladFiltr"), o.skladText);
    rep.setParam(QStringLiteral("KAFiltr"), o.kaText);
    rep.setParam(QStringLiteral("KACaption"),
                 o.kind == Receipts ? QStringLiteral("Поставщик") : QStringLiteral("Покупатель"));
    rep.setParam(QStringLiteral("TovarFiltr"), o.tovarText);
}

std::unique_ptr<ui::ReportProject> RepSaleLogic::salesReport(const RepSaleOptions& o) {
    if (!groupsExist(o))
        return nullptr;
    auto rep = std::make_unique<ui::ReportProject>(projectFile());
    rep->selectReport(reportName(o));
    const db::ParamList period = PeriodParams{o.beg, o.end}.params();
    const QString day = daySql(QStringLiteral("T1.dt_record"));

    if (o.extra == ByDates) {
        // The first days' sales first; the whole period when the preview
        // counts the pages or the report is printed.
        DayWalk walk(o.beg.date(), o.end.date());
        // The period parameters stay in the list because the SalesRows constructor has put the
        // period condition into the statement. The step's days come on top, so a step cannot bring
        // in rows outside the period.
        const auto ofDays = [&](const KeyChunk& days) {
            db::ParamList params = period;
            params.emplace_back(QStringLiteral(":pDays_Beg"), db::dayStart(days.first));
            params.emplace_back(QStringLiteral(":pDays_End"), db::periodEnd(days.last));
            return params;
        };
        // The walk hands out days in steps. The first function runs a step's detail statement, the
        // second binds the detail and master of the days that were settled on. Both start from a
        // fresh SalesRows, since onDays() rewrites its FROM. The row limit is ignored in both,
        // because days are shown whole.
        const FirstRows first = readFirstRows(
            walk,
            [&](const KeyChunk& days, int) {
                SalesRows rows(o);
                rows.onDays();
                auto q = std::make_unique<db::Query>();
                q->prepare(salesByDatesSql(rows, false));
                execWith(*q, ofDays(days));
                return q;
            },
            [&](const KeyChunk& days, int) {
                // Whole days: a day's sum stands over its rows.
                SalesRows rows(o);
                rows.onDays();
                bindSalesByDates(*rep, rows, ofDays(days));
            });
        // A part that was bound gets the full statements as its continuation; if nothing was
        // bound, the whole period is bound at once. The lambda copies o and period because it can
        // run after this method has returned, when references to them would dangle.
        if (first.result == FirstRows::Part)
            rep->setFirstPartOf(
                [o, period](ui::ReportProject& whole) { bindSalesByDates(whole, SalesRows(o), period); });
        else if (!first.bound())
            bindSalesByDates(*rep, SalesRows(o), period);
        rep->setParam(QStringLiteral("NameRep"), QStringLiteral("ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (по датам)"));
    } else if (o.extra == ByBuyers) {
        // One object serves both statements. The detail text is built before joinKontra(), so it
        // carries the buyer join only when a group filter needs it; the master needs the join for
        // the names. The detail is ordered by buyer id and the master by name, and the link on
        // id_KA brings them together.
        SalesRows rows(o);
        bindRows(*rep, kDetail,
                 rows.sql(QStringLiteral("tTovar.kod, tTovar.name AS NameTov, SUM(T1.kolvo) AS KolvoR, T1.cena_R, "
                                         "SUM(T1.kolvo*T1.cena_R) AS SummaR, ") +
                              day + QStringLiteral(" AS DateREAL, T1.id_KA"),
                          QStringLiteral(" GROUP BY tTovar.kod, tTovar.name, T1.cena_R, ") + day +
                              QStringLiteral(", T1.id_KA ORDER BY T1.id_KA, ") + day +
                              QStringLiteral(", tTovar.kod, tTovar.name, T1.cena_R")),
                 period);
        rows.joinKontra();
        bindRows(*rep, kMaster,
                 rows.sql(QStringLiteral("T1.id_KA, tKontra.name, SUM(T1.kolvo*T1.cena_R) AS SummaKA"),
                          QStringLiteral(" GROUP BY T1.id_KA, tKontra.name ORDER BY ") +
                              nameOrder(QStringLiteral("tKontra.name"))),
                 period);
        rep->data().link(kDetail, kMaster, QStringLiteral("id_KA"), QStringLiteral("id_KA"));
        rep->setParam(QStringLiteral("NameRep"), QStringLiteral("ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (по покупателям)"));
    } else if (o.extra == ByGoods) {
        SalesRows rows(o);
        // The detail lists documents and needs their headers for number and comment, while the
        // master sums by goods and does without them. Hence two objects with the same filters.
        // Grouping by document kind as well as id keeps a sale and a return with equal ids apart.
        SalesRows docs(o);
        docs.joinDocuments();
        // Rounding comes after adding, for a document and for the goods total alike: amounts of
        // 10.004 and 10.004 in one group give 20.01, not 20.00.
        const QString saleSum = db::roundSql(QStringLiteral("SUM(T1.kolvo*T1.cena_R)"), 2);
        // A return is marked so that the form can tell it from a sale.
        bindRows(*rep, kDetail,
                 docs.sql(QStringLiteral("T1.id_tovar, ") + kDocNum + QStringLiteral(" AS numdoc, ") + kDocKoment +
                              QStringLiteral(" AS koment, ") + day +
                              QStringLiteral(" AS DateDOC, SUM(T1.kolvo) AS KolvoDOC, %1 AS SummaDOC, CASE WHEN "
                                             "T1.kod_vid_doc=%2 THEN 1 END AS Vozvrat")
                                  .arg(saleSum, QString::number(kind::Vozwrat)),
                          QStringLiteral(" GROUP BY T1.id_tovar, T1.kod_vid_doc, T1.id_doc, ") + kDocNum +
                              QStringLiteral(", ") + kDocKoment + QStringLiteral(", ") + day +
                              QStringLiteral(" ORDER BY T1.id_tovar, ") + day + QStringLiteral(", ") + kDocNum),
                 period);
        bindRows(*rep, kMaster,
                 rows.sql(QStringLiteral("tTovar.ID AS TovarID, tTovar.kod, tTovar.name AS NameTov, SUM(T1.kolvo) AS "
                                         "KolvoR, ") +
                              saleSum + QStringLiteral(" AS SummaDOCUM"),
                          QStringLiteral(" GROUP BY tTovar.ID, tTovar.kod, tTovar.name ORDER BY tTovar.ID")),
                 period);
        rep->data().link(kDetail, kMaster, QStringLiteral("id_tovar"), QStringLiteral("TovarID"));
        rep->setParam(QStringLiteral("NameRep"), QStringLiteral("ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (по товарам)"));
    } else {
        SalesRows rows(o);
        // The remaining layouts share one detail statement and differ in the columns collected
        // here. Each of them goes into SELECT, GROUP BY and ORDER BY alike, so a sale price is
        // split further by purchase price, project or discount.
        QStringList extra; // grouped columns beside the goods and the sale price
        QString profit;
        QString name = QStringLiteral("ОТЧЕТ ПО ПРОДАЖАМ ТМЦ");
        QString proectFiltr = QStringLiteral("По всем");
        const QString report = reportName(o);
        if (report == QLatin1String("RepSalePrib")) {
            extra << QStringLiteral("T1.cena_P");
            // Both prices are grouped, so the ratio is the same in each row of a group and AVG
            // just passes it on. Selling 3 at 120 with cena_P 100 gives ProcPrib 0.2 and SumPrib
            // 60.
            profit = QStringLiteral(", AVG((T1.cena_R/T1.cena_P)-1) AS ProcPrib, "
                                    "SUM(T1.kolvo*(T1.cena_R-T1.cena_P)) AS SumPrib");
            name = QStringLiteral("ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (прибыль)");
        } else if (report == QLatin1String("RepSale_F2")) {
            rows.joinDocuments();
            extra << kDocProect + QStringLiteral(" AS id_proect");
            name = QStringLiteral("ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (проекты)");
        } else {
            // A single chosen project is a filter and adds no column. The project is stored in the
            // document header, so the headers have to be joined before the condition can name
            // them.
            if (o.proect && o.proectId > 0) {
                rows.joinDocuments();
                rows.where.add(QStringLiteral("(") + kDocProect + QLatin1Char('=') + num(o.proectId) +
                               QLatin1Char(')'));
                proectFiltr = o.proectText;
            }
            if (o.skidka) {
                // With a chosen project the headers were joined a few lines above, and joining
                // them again would repeat DR and DV. The discount columns are read from the sale
                // header alone, so they are NULL for returns.
                if (!o.proect || o.proectId <= 0)
                    rows.joinDocuments();
                extra << QStringLiteral("DR.ProcentSk AS ProcentSk") << QStringLiteral("DR.NumDiskCard AS NumDiskCard");
                if (!o.proect || o.proectId <= 0)
                    extra << QStringLiteral("DR.KA_DiskCard AS KA_DiskCard");
                name = QStringLiteral("ОТЧЕТ ПО ПРОДАЖАМ ТМЦ (скидки)");
            }
        }
        // GROUP BY and ORDER BY need the bare expressions: "DR.ProcentSk AS ProcentSk" is cut to
        // "DR.ProcentSk", while "T1.cena_P" has no name and stays whole. With no extra columns
        // both lists are empty and add no comma.
        QStringList grouped; // the same columns without their names
        for (const QString& e : extra)
            grouped << e.section(QStringLiteral(" AS "), 0, 0);
        const QString extraCols = extra.isEmpty() ? QString() : QStringLiteral(", ") + extra.join(QStringLiteral(", "));
        const QString extraGroup =
            grouped.isEmpty() ? QString() : QStringLiteral(", ") + grouped.join(QStringLiteral(", "));
        bindRows(*rep, kDetail,
                 rows.sql(QStringLiteral("tTovar.kod, tTovar.name AS NameTov, SUM(T1.kolvo) AS KolvoR") + extraCols +
                              QStringLiteral(", T1.cena_R, SUM(T1.kolvo*T1.cena_R) AS SummaR") + profit,
                          QStringLiteral(" GROUP BY tTovar.kod, tTovar.name") + extraGroup +
                              QStringLiteral(", T1.cena_R ORDER BY tTovar.kod, tTovar.name") + extraGroup +
                              QStringLiteral(", T1.cena_R")),
                 period);
        if (report == QLatin1String("RepSale_F2")) {
            // The projects the sales were made under, each with its goods.
            rows.from += QStringLiteral(" INNER JOIN tProect ON (tProect.ID=") + kDocProect + QLatin1Char(')');
            bindRows(*rep, kMaster,
                     rows.sql(kDocProect + QStringLiteral(" AS id_proect, tProect.name"),
                              QStringLiteral(" GROUP BY ") + kDocProect + QStringLiteral(", tProect.name ORDER BY ") +
                                  nameOrder(QStringLiteral("tProect.name"))),
                     period);
            rep->data().link(kDetail, kMaster, QStringLiteral("id_proect"), QStringLiteral("id_proect"));
        }
        rep->setParam(QStringLiteral("NameRep"), name);
        rep->setParam(QStringLiteral("ProectFiltr"), proectFiltr);
    }
    setCommonParams(*rep, o);
    return rep;
}

std::unique_ptr<ui::ReportProject> RepSaleLogic::receiptsReport(const RepSaleOptions& o) {
    if (!groupsExist(o))
        return nullptr;
    auto rep = std::make_unique<ui::ReportProject>(projectFile());
    const QString report = reportName(o);
    rep->selectReport(report);

    // The movement register does not name the supplier; it is taken from the batch in tPart. The
    // text "tRegDvigTMC T1" is searched for by ofStep() below and has to keep this form.
    QString from = QStringLiteral(" FROM tRegDvigTMC T1 INNER JOIN tPart ON (tPart.NumPart=T1.num_part)"
                                  " INNER JOIN tTovar ON (tTovar.ID=T1.id_tovar)");
    SqlTerms where;
    where.add(periodTerm(QStringLiteral("T1.dt_record")));
    where.add(QStringLiteral("(T1.kod_vid_doc=%1)").arg(kind::Prichod));
    where.add(idTerm(QStringLiteral("T1.id_sklad"), o.sklad));
    // A supplier group needs tKontra for its parent column, a single supplier is compared in the
    // batch itself. Whether this join was made is tested again just below, so that the supplier
    // list does not join tKontra twice.
    if (o.ka < 0) {
        from += QStringLiteral(" INNER JOIN tKontra ON (tKontra.ID=tPart.id_ka)");
        where.add(groupTerm(GroupTree::Kontra, -o.ka, QStringLiteral("tKontra.ParentID")));
    } else {
        where.add(idTerm(QStringLiteral("tPart.id_ka"), o.ka));
    }
    where.add(elementOrGroupTerm(GroupTree::Goods, o.tovar, QStringLiteral("T1.id_tovar"),
                                 QStringLiteral("tTovar.ParentID")));

    // The suppliers of the receipts, before the price type may leave some out.
    const QString suppliersFrom = from.contains(QStringLiteral("tKontra"))
                                      ? from
                                      : from + QStringLiteral(" INNER JOIN tKontra ON (tKontra.ID=tPart.id_ka)");

    // The price: the receipt's own, or the price of the type valid at the
    // moment of each receipt (goods without one are left out).
    QString price = QStringLiteral("T1.cena");
    if (o.typeCen > 0) {
        // From here on price stands for the chosen column in the select list, the sum, the
        // grouping and the ordering, so the detail statement is written once for both sources.
        price = QStringLiteral("tCena.Cena");
        from += QStringLiteral(" INNER JOIN tCena ON ") +
                priceRowCondition(QStringLiteral("T1.id_tovar"), o.typeCen, QStringLiteral("T1.dt_record"));
    }
    // Each order text ends with a comma and a space, because more columns follow it both in GROUP
    // BY and in ORDER BY. By dates, skidka puts goods before time. The grouping uses dt_record
    // itself while DatePost shows the day: receipts of one item at 10:00 and at 15:00 stay two
    // rows.
    QString dateCol, docCol, order, name;
    if (report == QLatin1String("RepPostDate_F5")) {
        dateCol = daySql(QStringLiteral("T1.dt_record")) + QStringLiteral(" AS DatePost, ");
        order =
            o.skidka ? QStringLiteral("tTovar.name, T1.dt_record, ") : QStringLiteral("T1.dt_record, tTovar.name, ");
        name = QStringLiteral("ПОСТУПЛЕНИЕ ТМЦ (по датам)");
    } else if (report == QLatin1String("RepPost_F7")) {
        docCol = QStringLiteral(", TDOC.numdoc");
        from += QStringLiteral(" INNER JOIN tDocPrichod TDOC ON (TDOC.ID=T1.id_doc)");
        order = QStringLiteral("tTovar.name, TDOC.numdoc, ");
        name = QStringLiteral("ПОСТУПЛЕНИЕ ТМЦ (по документам)");
    } else {
        order = QStringLiteral("tTovar.name, ");
        name = QStringLiteral("ОТЧЕТ ПО ПОСТУПЛЕНИЮ ТМЦ");
    }
    const db::ParamList period = PeriodParams{o.beg, o.end}.params();
    const QString detailHead = QStringLiteral("SELECT tPart.id_ka AS ID_KA, tTovar.kod, ") + dateCol +
                               QStringLiteral("tTovar.name AS NameTov, SUM(T1.kolvo) AS KolvoP, ") + price +
                               QStringLiteral(" AS CenaP, SUM(T1.kolvo*") + price + QStringLiteral(") AS SummaP") +
                               docCol;
    // Reusing the order text puts the date or document number into the grouping too, so a column
    // added to the select list for one layout has to appear in its order text.
    const QString detailGroup =
        QStringLiteral(" GROUP BY tPart.id_ka, ") + order + QStringLiteral("tTovar.kod, ") + price;
    // A supplier's rows in one order whichever statement reads them.
    const QString detailOrder = order + price + QStringLiteral(", tTovar.kod");
    // Used for the whole period and for a single step, which differ in FROM and conditions. The id
    // after the name gives suppliers of the same name a fixed order.
    const auto masterSql = [](const QString& suppliers, const QString& terms) {
        return QStringLiteral("SELECT tKontra.ID, tKontra.name AS Name") + suppliers + QStringLiteral(" WHERE ") +
               terms + QStringLiteral(" GROUP BY tKontra.ID, tKontra.name ORDER BY ") +
               nameOrder(QStringLiteral("tKontra.name")) + QStringLiteral(", tKontra.ID");
    };
    const QString terms = where.sql();
    // Captured by value because the report may keep this function and call it after
    // receiptsReport() has returned. It binds detail, master and link again, replacing the first
    // part as a set.
    const auto bindWhole = [=](ui::ReportProject& r) {
        bindRows(r, kDetail,
                 detailHead + from + QStringLiteral(" WHERE ") + terms + detailGroup +
                     QStringLiteral(" ORDER BY tPart.id_ka, ") + detailOrder,
                 period);
        bindRows(r, kMaster, masterSql(suppliersFrom, terms), period);
        r.data().link(kDetail, kMaster, QStringLiteral("ID_KA"), QStringLiteral("ID"));
    };

    // The first suppliers' receipts first: the suppliers of batches in name
    // order, a step's receipts found through the period's receipts of their
    // batches along the receipts' index by date (a posted receipt's rows
    // stand at its date, in its batch), in the order the report shows them.
    QString suppliers = QStringLiteral(" AND tKontra.ID IN (SELECT tPart.id_ka FROM tPart)");
    const QString kaTerm =
        elementOrGroupTerm(GroupTree::Kontra, o.ka, QStringLiteral("tKontra.ID"), QStringLiteral("tKontra.ParentID"));
    if (!kaTerm.isEmpty())
        suppliers += QStringLiteral(" AND ") + kaTerm;
    NameOrderWalk walk(QStringLiteral("tKontra"), suppliers);
    // Takes the text by value, so from and suppliersFrom stay unchanged for bindWhole(). The
    // subselect keeps the alias T1 and the register's columns, so joins and conditions fit as
    // before. It contains the period term, so the statement needs the period parameters here too.
    const auto ofStep = [](QString text, const KeyChunk& keys) {
        return text.replace(QStringLiteral("tRegDvigTMC T1"),
                            QStringLiteral("(SELECT R.* FROM tRegDvigTMC R WHERE R.kod_vid_doc=%1 AND R.id_doc IN "
                                           "(SELECT D.ID FROM tDocPrichod D WHERE %2 AND D.NumPart IN (SELECT "
                                           "P.NumPart FROM tPart P WHERE P.id_ka IN (%3)))) T1")
                                .arg(num(kind::Prichod), periodTerm(QStringLiteral("D.dt_doc")), keys.idList()));
    };
    // The subselect in ofStep() picks documents, while this condition tests the supplier of the
    // batch on the row itself. The full terms stay in front, so a step applies the same filters as
    // the whole report.
    const auto stepTerms = [&](const KeyChunk& keys) {
        return terms + QStringLiteral(" AND (tPart.id_ka IN (") + keys.idList() + QStringLiteral("))");
    };
    // Rows are sorted by supplier name first, to follow the name order of the walk. The name comes
    // from a subselect because FROM has tKontra only with a group filter. A limit of 0 or less
    // reads the step in full.
    const RowsOfKeys stepRows = [&](const KeyChunk& keys, int limit) {
        auto q = std::make_unique<db::Query>();
        q->prepare(detailHead + ofStep(from, keys) + QStringLiteral(" WHERE ") + stepTerms(keys) + detailGroup +
                   QStringLiteral(" ORDER BY ") +
                   nameOrder(QStringLiteral("(SELECT K.name FROM tKontra K WHERE K.ID=tPart.id_ka)")) +
                   QStringLiteral(", tPart.id_ka, ") + detailOrder +
                   (limit > 0 ? QStringLiteral(" LIMIT ") + num(limit) : QString()));
        execWith(*q, period);
        return q;
    };
    const FirstRows first = readFirstRows(walk, stepRows, [&](const KeyChunk& keys, int limit) {
        // A supplier's sum stands after its last row: past page 1 where the
        // rows are cut.
        rep->bindQuery(kDetail, *stepRows(keys, limit));
        // The master uses suppliersFrom, without the price join, just as bindWhole() does, so the
        // first part and the full report list suppliers by the same rule.
        bindRows(*rep, kMaster, masterSql(ofStep(suppliersFrom, keys), stepTerms(keys)), period);
        rep->data().link(kDetail, kMaster, QStringLiteral("ID_KA"), QStringLiteral("ID"));
    });
    // A partial result keeps bindWhole() for later; when no step was bound, the full statements
    // are bound right away. In the remaining case the bound rows are already complete.
    if (first.result == FirstRows::Part)
        rep->setFirstPartOf(bindWhole);
    else if (!first.bound())
        bindWhole(*rep);
    rep->setParam(QStringLiteral("NameRep"), name);
    setCommonParams(*rep, o);
    return rep;
}

// The rows come from RepDvigLogic::fill(); this method adds the layout and the parameters around
// them. Here the group check covers goods alone.
std::unique_ptr<ui::ReportProject> RepSaleLogic::movementReport(const RepSaleOptions& o) {
    if (!groupsExist(o))
        return nullptr;
    auto rep = std::make_unique<ui::ReportProject>(projectFile());
    rep->selectReport(reportName(o));
    RepDvigLogic::fill(*rep, o);
    rep->setParam(QStringLiteral("NameRep"), QStringLiteral("ОТЧЕТ ПО ДВИЖЕНИЮ ТМЦ"));
    // Without a chosen supplier the parameter is set to an empty text, so the picker's "all"
    // caption does not reach the report.
    rep->setParam(QStringLiteral("PostFiltr"), o.post > 0 ? o.postText : QString());
    setCommonParams(*rep, o);
    return rep;
}

} // namespace lv::reports
