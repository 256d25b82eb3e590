/*
 * Builds the conditions of a period report as SQL text and runs the finished statements. idTerm
 * and elementOrGroupTerm give an empty text for no choice, which SqlTerms::add drops, so a caller
 * can add its filters untested. Moments stay in the text as named parameters, which execWith binds
 * just before running; bindRows then passes the executed query to the report.
 */
#include "reports/PeriodSql.h"

#include "platform/report/ReportProject.h"

namespace lv::reports {

QString SqlTerms::sql() const {
    return m_terms.isEmpty() ? QStringLiteral("1=1") : m_terms.join(QStringLiteral(" AND "));
}

QString idTerm(const QString& column, int id) {
    return id > 0 ? QStringLiteral("(%1=%2)").arg(column).arg(id) : QString();
}

QString groupTerm(GroupTree tree, int groupId, const QString& groupColumn) {
    return GroupSubtree::read(tree, groupId).condition(groupColumn);
}

QString elementOrGroupTerm(GroupTree tree, int tag, const QString& elementColumn, const QString& groupColumn) {
    // The sign picks the kind of filter: 7 gives "(elementColumn=7)", -7 gives group 7 with its
    // subgroups, 0 an empty term.
    if (tag > 0)
        return idTerm(elementColumn, tag);
    if (tag < 0)
        return groupTerm(tree, -tag, groupColumn);
    return {};
}

QString anyOf(const QStringList& terms) {
    if (terms.size() == 1)
        return terms.first();
    return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString periodTerm(const QString& column) {
    return QStringLiteral("(%1>=:pDT_Beg AND %1<:pDT_End)").arg(column);
}

QString daySql(const QString& expr) {
    return db::dayTextSql(expr, db::DayText::Iso);
}

namespace {
StatementWatcher g_watcher;
}

StatementWatcher setStatementWatcher(StatementWatcher watcher) {
    // After the swap the by-value parameter holds the previous watcher, which the caller can put
    // back later.
    std::swap(g_watcher, watcher);
    return watcher;
}

void execWith(db::Query& q, const db::ParamList& params) {
    if (g_watcher)
        g_watcher(q.sql(), params);
    const QString& sql = q.sql();
    for (const auto& [name, value] : params) {
        // A name is used when it stands in the text and is not the start of a
        // longer one (:pDT_Beg inside :pDT_Beg_OST).
        qsizetype at = sql.indexOf(name);
        bool used = false;
        // A rejected hit does not end the search: the name may stand on its own further on.
        while (at >= 0 && !used) {
            const qsizetype after = at + name.size();
            used = after >= sql.size() || !(sql[after].isLetterOrNumber() || sql[after] == QLatin1Char('_'));
            at = sql.indexOf(name, after);
        }
        if (used)
            q.bind(name, value);
    }
    q.exec();
}

void bindRows(ui::ReportProject& rep, const QString& connection, const QString& sql, const db::ParamList& params) {
    db::Query q;
    q.prepare(sql);
    execWith(q, params);
    rep.bindQuery(connection, q);
}

} // namespace lv::reports
