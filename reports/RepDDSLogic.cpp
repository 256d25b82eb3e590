#include "reports/RepDDSLogic.h"

#include "core/app/Globals.h"
#include "core/db/Query.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/report/ReportProject.h"
#include "reports/FirstRows.h"
#include "reports/GroupSubtree.h"
#include "reports/PeriodSql.h"
#include "reports/ReportParams.h"

namespace lv::reports {

namespace {

const QString kRows = QStringLiteral("RvBABOS");
const QString kDesks = QStringLiteral("RvDSMast");
const QString kDays = QStringLiteral("RvDSMastD");

// The header table and the label of each document kind of the list.
struct DocPart {
    const char* table;
    const char* label;
};
const DocPart kParts[6] = {
    {"tDocPrichod", "Поступление"},     {"tDocVzrPost", "Возврат поставщику"}, {"tDocRaschod", "Реализация"},
    {"tDocKasOrder", "Кассовый ордер"}, {"tDocVipBank", "Выписка банка"},      {"tDocVozwrat", "Возврат от покупателя"},
};

bool allDocs(const RepDDSOptions& o) {
    for (bool d : o.docs)
        if (!d)
            return false;
    return true;
}

bool anyDoc(const RepDDSOptions& o) {
    for (bool d : o.docs)
        if (d)
            return true;
    return false;
}

// The movement kinds' condition on type_mhd: none when all three are ticked.
QString kindTerm(const RepDDSOptions& o) {
    if (o.kassa && o.bank && o.tovar)
        return {};
    QStringList t;
    if (o.kassa)
        t << (o.kassaId > 0 ? QStringLiteral("(T1.type_mhd=%1)").arg(o.kassaId) : QStringLiteral("(T1.type_mhd>0)"));
    if (o.bank)
        t << QStringLiteral("(T1.type_mhd=-1)");
    if (o.tovar)
        t << QStringLiteral("(T1.type_mhd=0)");
    return anyOf(t);
}

QString docTerm(const RepDDSOptions& o) {
    if (allDocs(o))
        return {};
    QStringList t;
    for (size_t i = 0; i < kDdsDocKinds.size(); ++i)
        if (o.docs[i])
            t << QStringLiteral("(T1.kod_vid_doc=%1)").arg(kDdsDocKinds[i]);
    return anyOf(t);
}

// The register rows the filters select, joined to their counterparties.
// The document kinds are left to the caller (the documents mode reads each
// kind on its own).
SqlTerms rowTerms(const RepDDSOptions& o) {
    SqlTerms w;
    w.add(periodTerm(QStringLiteral("T1.dt_record")));
    w.add(kindTerm(o));
    w.add(idTerm(QStringLiteral("T1.id_proj_doc"), o.proect));
    w.add(idTerm(QStringLiteral("T1.id_user_doc"), o.user));
    w.add(elementOrGroupTerm(GroupTree::Kontra, o.ka, QStringLiteral("T1.id_ka"), QStringLiteral("tKontra.ParentID")));
    return w;
}

const QString kFrom = QStringLiteral(" FROM tRegDvigBabos T1 INNER JOIN tKontra ON (T1.id_ka=tKontra.ID)");
const QString kSums = QStringLiteral("SUM(CASE WHEN T1.summa>0 THEN T1.summa ELSE 0 END) AS Prihod, "
                                     "-SUM(CASE WHEN T1.summa<0 THEN T1.summa ELSE 0 END) AS Rashod");

// Each day's rows per counterparty (with `desks`, per cash desk) of the rows
// `from` and `where` select.
QString byDateRowsSql(bool desks, const QString& from, const QString& where) {
    const QString day = daySql(QStringLiteral("T1.dt_record"));
    const QString deskCol = desks ? QStringLiteral(", T1.type_mhd") : QString();
    return QStringLiteral("SELECT ") + day + QStringLiteral(" AS DateRec, tKontra.name AS NameKA_DOC, ") + kSums +
           deskCol + from + QStringLiteral(" WHERE ") + where + QStringLiteral(" GROUP BY ") + day +
           QStringLiteral(", tKontra.ID, tKontra.name") + deskCol + QStringLiteral(" ORDER BY ") +
           db::ci(QStringLiteral("tKontra.name")) + QStringLiteral(", tKontra.ID");
}

// The days' totals and their rows unless folded, linked to their days.
void bindByDate(ui::ReportProject& rep, const RepDDSOptions& o, bool desks, const QString& from, const QString& where,
                const db::ParamList& params) {
    const QString day = daySql(QStringLiteral("T1.dt_record"));
    const QString deskCol = desks ? QStringLiteral(", T1.type_mhd") : QString();
    if (!o.svertkaKA)
        bindRows(rep, kRows, byDateRowsSql(desks, from, where), params);
    bindRows(rep, kDays,
             QStringLiteral("SELECT ") + day + QStringLiteral(" AS DateRec, ") + kSums + deskCol + from +
                 QStringLiteral(" WHERE ") + where + QStringLiteral(" GROUP BY ") + day + deskCol +
                 QStringLiteral(" ORDER BY ") + day,
             params);
    if (desks) {
        // Desk, then its days, then the counterparties of each day.
        rep.data().link(kDays, kDesks, QStringLiteral("type_mhd"), QStringLiteral("ID"));
        rep.data().link(kRows, kDays, {QStringLiteral("type_mhd"), QStringLiteral("DateRec")},
                        {QStringLiteral("type_mhd"), QStringLiteral("DateRec")});
    } else if (!o.svertkaKA) {
        rep.data().link(kRows, kDays, QStringLiteral("DateRec"), QStringLiteral("DateRec"));
    }
}

// The cash desks in the report's order, then each desk's days in calendar
// order: a step's keys are one desk's days. A step ends short at a desk's
// last day with desks still to come.
class DeskDayWalk : public KeyWalk {
public:
    DeskDayWalk(const QList<int>& desks, const QDate& first, const QDate& last)
        : m_desks(desks), m_first(first), m_last(last), m_days(first, last) {}
    bool next(int count, KeyChunk& keys) override {
        for (; m_desk < m_desks.size(); nextDesk()) {
            KeyChunk days;
            m_days.next(count, days);
            if (days.isEmpty())
                continue;
            keys = days;
            keys.ids = {m_desks[m_desk]};
            if (days.first.daysTo(days.last) + 1 < count)
                nextDesk();
            return true;
        }
        return true;
    }
    bool ended(const KeyChunk&, int) const override { return m_desk >= m_desks.size(); }

private:
    void nextDesk() {
        ++m_desk;
        m_days = DayWalk(m_first, m_last);
    }
    QList<int> m_desks;
    QDate m_first, m_last;
    qsizetype m_desk = 0;
    DayWalk m_days;
};

// One row per register row, named by its document; with `onDays` only the
// rows of the days from :pDays_Beg to before :pDays_End, found along the
// documents' index by date. Adds the labels' parameters to `params`.
QString documentRowsSql(const RepDDSOptions& o, bool onDays, db::ParamList& params) {
    QStringList parts;
    int ticked = 0;
    for (size_t i = 0; i < kDdsDocKinds.size(); ++i) {
        if (!o.docs[i])
            continue;
        ++ticked;
        const QString label = QStringLiteral(":pLbl%1").arg(i + 1);
        params.emplace_back(label, QStringLiteral("    ") + QString::fromUtf8(kParts[i].label) + QStringLiteral(" № "));
        const QString table = QString::fromLatin1(kParts[i].table);
        SqlTerms w = rowTerms(o);
        w.add(QStringLiteral("(T1.kod_vid_doc=%1)").arg(kDdsDocKinds[i]));
        QString from = kFrom;
        if (onDays) {
            from.replace(QStringLiteral("tRegDvigBabos T1"),
                         registerRowsOfDays(QStringLiteral("tRegDvigBabos"), {{kDdsDocKinds[i], table}}) +
                             QStringLiteral(" T1"));
            w.add(QStringLiteral("(T1.dt_record>=:pDays_Beg AND T1.dt_record<:pDays_End)"));
        }
        parts << QStringLiteral("SELECT D1.dt_doc AS DateDoc, ") +
                     db::dayTextSql(QStringLiteral("D1.dt_doc"), db::DayText::Short) + QStringLiteral(" || ") + label +
                     QStringLiteral(" || CAST(D1.numdoc AS TEXT) || ' (' || tKontra.name || ')' AS NameKA_DOC, "
                                    "CASE WHEN T1.summa>0 THEN T1.summa ELSE 0 END AS Prihod, "
                                    "CASE WHEN T1.summa<0 THEN -T1.summa ELSE 0 END AS Rashod, "
                                    "T1.dt_record AS dt_record, T1.ID AS RegID") +
                     from + QStringLiteral(" INNER JOIN ") + table + QStringLiteral(" D1 ON (T1.id_doc=D1.ID) WHERE ") +
                     w.sql();
    }
    // Every register row is a line of its own, however alike two are; rows
    // of one moment in the order they were written, the same in a first part
    // and the whole.
    return parts.join(QStringLiteral(" UNION ALL ")) + (ticked == 1
                                                            ? QStringLiteral(" ORDER BY dt_record, RegID")
                                                            : QStringLiteral(" ORDER BY DateDoc, dt_record, RegID"));
}

// The cash desks' order, a name shared by two broken by ID.
QString deskOrder() {
    return db::ci(QStringLiteral("name")) + QStringLiteral(", ID");
}

// The document kinds ticked, with their header tables.
QList<std::pair<int, QString>> tickedDocs(const RepDDSOptions& o) {
    QList<std::pair<int, QString>> out;
    for (size_t i = 0; i < kDdsDocKinds.size(); ++i)
        if (o.docs[i])
            out.emplace_back(kDdsDocKinds[i], QString::fromLatin1(kParts[i].table));
    return out;
}

// The rows by cash desk and day of a first page: the desks in the report's
// order, each desk's days along the documents' index by date, until more rows
// than a page holds are read. The whole period when the preview counts the
// pages or the report is printed.
void bindFirstDeskDays(ui::ReportProject& rep, const RepDDSOptions& o, const QString& where,
                       const db::ParamList& period) {
    QList<int> desks;
    db::Query list(QStringLiteral("SELECT ID FROM tKassa ORDER BY ") + deskOrder());
    list.exec();
    while (list.next())
        desks << list.value(0).toInt();
    const QString from = QString(kFrom).replace(
        QStringLiteral("tRegDvigBabos T1"),
        registerRowsOfDays(QStringLiteral("tRegDvigBabos"), tickedDocs(o)) + QStringLiteral(" T1"));
    // Keys read: the desks before the last one whole, the last one's days
    // from the first to keys.last.
    const auto whereOf = [&](const KeyChunk& keys) {
        QStringList before;
        for (int id : keys.ids)
            if (id != keys.ids.last() && !before.contains(num(id)))
                before << num(id);
        QString last = QStringLiteral("(T1.type_mhd=%1 AND T1.dt_record>=:pDays_Beg AND T1.dt_record<:pDays_Last)")
                           .arg(keys.ids.last());
        if (!before.isEmpty())
            last = QStringLiteral("(%1 OR T1.type_mhd IN (%2))").arg(last, before.join(QLatin1Char(',')));
        return where + QStringLiteral(" AND ") + last;
    };
    const auto paramsOf = [&](const KeyChunk& keys) {
        const bool whole = keys.ids.first() != keys.ids.last();
        db::ParamList params = period;
        params.emplace_back(QStringLiteral(":pDays_Beg"), db::dayStart(keys.first));
        params.emplace_back(QStringLiteral(":pDays_End"), db::periodEnd(whole ? o.end.date() : keys.last));
        params.emplace_back(QStringLiteral(":pDays_Last"), db::periodEnd(keys.last));
        return params;
    };
    DeskDayWalk walk(desks, o.beg.date(), o.end.date());
    const FirstRows first = readFirstRows(
        walk,
        [&](const KeyChunk& keys, int) {
            auto q = std::make_unique<db::Query>();
            q->prepare(byDateRowsSql(true, from, whereOf(keys)));
            execWith(*q, paramsOf(keys));
            return q;
        },
        // Whole days: a day's sum stands over its rows.
        [&](const KeyChunk& keys, int) { bindByDate(rep, o, true, from, whereOf(keys), paramsOf(keys)); });
    if (first.result == FirstRows::Part)
        rep.setFirstPartOf(
            [o, where, period](ui::ReportProject& whole) { bindByDate(whole, o, true, kFrom, where, period); });
    else if (!first.bound())
        bindByDate(rep, o, true, kFrom, where, period);
}

// The balances in fixed notation, without thousands grouping ("1000,00").
} // namespace

QString RepDDSLogic::projectFile() {
    return PathApl + QStringLiteral("RepDDS.html");
}

QString RepDDSLogic::noMovementKindText() {
    return QStringLiteral("Не выбран вид движения!");
}

QString RepDDSLogic::noDocumentText() {
    return QStringLiteral("Необходимо выбрать минимум один документ!");
}

bool RepDDSLogic::splitByDesk(const RepDDSOptions& o) {
    return o.groupKassa && o.kassa && !o.bank && !o.tovar && o.kassaId <= 0 && !o.docDvig;
}

QString RepDDSLogic::reportName(const RepDDSOptions& o) {
    if (o.docDvig)
        return QStringLiteral("DDSRep");
    if (o.byDate) {
        if (o.svertkaKA)
            return QStringLiteral("Rep_F4");
        return splitByDesk(o) ? QStringLiteral("Rep_F2") : QStringLiteral("Rep_F3");
    }
    return splitByDesk(o) ? QStringLiteral("DDSRep_F1") : QStringLiteral("DDSRep");
}

DdsBalances RepDDSLogic::balances(const RepDDSOptions& o) {
    // The counterparties' balances (GetSaldoKA) over the movement kinds
    // ticked, both at once in one pass over the register. The opening balance
    // is everything before the period: a movement at the period's first
    // moment belongs to the period, not to both.
    SqlTerms w;
    w.add(QStringLiteral("(T1.dt_record<:pDT_End)"));
    w.add(kindTerm(o));
    w.add(elementOrGroupTerm(GroupTree::Kontra, o.ka, QStringLiteral("T1.id_ka"), QStringLiteral("tKontra.ParentID")));
    db::Query q(QStringLiteral("SELECT SUM(CASE WHEN T1.dt_record<:pDT_Beg THEN T1.summa ELSE 0 END), SUM(T1.summa)") +
                kFrom + QStringLiteral(" WHERE ") + w.sql());
    execWith(q, PeriodParams{o.beg, o.end}.params());
    DdsBalances b;
    if (q.next()) {
        b.beg = q.value(0).toDouble();
        b.end = q.value(1).toDouble();
    }
    return b;
}

std::unique_ptr<ui::ReportProject> RepDDSLogic::report(const RepDDSOptions& o, DdsBalances* out) {
    if (!o.kassa && !o.bank && !o.tovar) {
        ShowMessage(noMovementKindText());
        return nullptr;
    }
    // Without a document kind there is nothing to list, in any layout.
    if (!anyDoc(o)) {
        ShowMessage(noDocumentText());
        return nullptr;
    }
    if (o.ka < 0 && !GroupSubtree::read(GroupTree::Kontra, -o.ka).exists()) {
        ShowMessage(GroupSubtree::missingText());
        return nullptr;
    }
    auto rep = std::make_unique<ui::ReportProject>(projectFile());
    const QString report = reportName(o);
    rep->selectReport(report);
    const DdsBalances bal = balances(o);
    if (out)
        *out = bal;

    const db::ParamList period = PeriodParams{o.beg, o.end}.params();
    const bool desks = splitByDesk(o);
    const QString deskCol = desks ? QStringLiteral(", T1.type_mhd") : QString();
    SqlTerms where = rowTerms(o);
    where.add(docTerm(o));
    if (desks)
        bindRows(*rep, kDesks, QStringLiteral("SELECT ID, name FROM tKassa ORDER BY ") + deskOrder(),
                 {});

    if (o.docDvig) {
        // The first days' documents first; the whole period when the preview
        // counts the pages or the report is printed.
        DayWalk walk(o.beg.date(), o.end.date());
        const auto ofDays = [&](ui::ReportProject* to, const KeyChunk& days, int limit) {
            db::ParamList params = period;
            params.emplace_back(QStringLiteral(":pDays_Beg"), db::dayStart(days.first));
            params.emplace_back(QStringLiteral(":pDays_End"), db::periodEnd(days.last));
            const QString sql = documentRowsSql(o, true, params) +
                                (limit > 0 ? QStringLiteral(" LIMIT ") + num(limit) : QString());
            if (to) {
                bindRows(*to, kRows, sql, params);
                return std::unique_ptr<db::Query>();
            }
            auto q = std::make_unique<db::Query>();
            q->prepare(sql);
            execWith(*q, params);
            return q;
        };
        const auto bindWholeDocs = [o, period](ui::ReportProject& whole) {
            db::ParamList params = period;
            bindRows(whole, kRows, documentRowsSql(o, false, params), params);
        };
        const FirstRows first = readFirstRows(
            walk, [&](const KeyChunk& days, int limit) { return ofDays(nullptr, days, limit); },
            [&](const KeyChunk& days, int limit) { ofDays(rep.get(), days, limit); });
        if (first.result == FirstRows::Part)
            rep->setFirstPartOf(bindWholeDocs);
        else if (!first.bound())
            bindWholeDocs(*rep);
    } else if (o.byDate && desks && !o.svertkaKA) {
        bindFirstDeskDays(*rep, o, where.sql(), period);
    } else if (o.byDate) {
        bindByDate(*rep, o, desks, kFrom, where.sql(), period);
    } else {
        bindRows(*rep, kRows,
                 QStringLiteral("SELECT tKontra.name AS NameKA_DOC, ") + kSums + deskCol + kFrom +
                     QStringLiteral(" WHERE ") + where.sql() + QStringLiteral(" GROUP BY tKontra.ID, tKontra.name") +
                     deskCol + QStringLiteral(" ORDER BY ") + db::ci(QStringLiteral("tKontra.name")),
                 period);
        if (desks)
            rep->data().link(kRows, kDesks, QStringLiteral("type_mhd"), QStringLiteral("ID"));
    }

    SharedParams shared;
    shared.beg = o.beg.date();
    shared.end = o.end.date();
    shared.perSeparator = QStringLiteral("-");
    shared.apply(*rep, {QStringLiteral("NameOrg"), QStringLiteral("NameUser"), QStringLiteral("DateReport"),
                        QStringLiteral("PerReport"), QStringLiteral("ValRub"), QStringLiteral("ValKop")});
    QStringList kinds;
    if (o.kassa)
        kinds << QStringLiteral("Касса");
    if (o.bank)
        kinds << QStringLiteral("Банк");
    if (o.tovar)
        kinds << QStringLiteral("Товар");
    rep->setParam(QStringLiteral("FiltrMHD"), kinds.join(QStringLiteral(", ")));
    rep->setParam(QStringLiteral("FiltrKassa"),
                  o.kassa && o.kassaId > 0 ? QStringLiteral("Касса: ") + o.kassaText : QString());
    rep->setParam(QStringLiteral("FiltrKA"), o.ka > 0 ? QStringLiteral("Контрагент: ") + o.kaText : QString());
    rep->setParam(QStringLiteral("FiltrUser"), o.user > 0 ? QStringLiteral("Пользователь: ") + o.userText : QString());
    rep->setParam(QStringLiteral("FiltrProect"), o.proect > 0 ? QStringLiteral("Проект: ") + o.proectText : QString());
    rep->setParam(QStringLiteral("BegEndOst"), QString::number(int(o.user > 0) + int(o.proect > 0)));
    rep->setParam(QStringLiteral("BegSumma"), formatPlainMoney(bal.beg));
    rep->setParam(QStringLiteral("EndSumma"), formatPlainMoney(bal.end));
    rep->setParam(QStringLiteral("DvigDoc"), o.docDvig ? QStringLiteral("-1") : QStringLiteral("0"));
    return rep;
}

} // namespace lv::reports
