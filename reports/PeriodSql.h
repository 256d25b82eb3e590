#pragma once

#include "core/db/Query.h"
#include "reports/GroupSubtree.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

// The conditions of a period report's statement, joined by AND. Terms are
// written from integer IDs and fixed texts only; values go in as parameters.
class SqlTerms {
public:
    SqlTerms& add(const QString& term) {
        if (!term.isEmpty())
            m_terms << term;
        return *this;
    }
    bool isEmpty() const { return m_terms.isEmpty(); }
    // "a AND b AND c"; "1=1" for no term.
    QString sql() const;

private:
    QStringList m_terms;
};

// "(column=id)" for an ID above 0, nothing otherwise.
QString idTerm(const QString& column, int id);

// The filter of a selection edit's tag on a group column: one element
// ("(elementColumn=id)"), a group with its subgroups on `groupColumn`, or
// nothing for no choice.
QString elementOrGroupTerm(GroupTree tree, int tag, const QString& elementColumn, const QString& groupColumn);

// A group of `tree` with its subgroups, on the column holding an element's
// group ("(tTovar.ParentID IN (...))").
QString groupTerm(GroupTree tree, int groupId, const QString& groupColumn);

// Alternatives joined by OR, bracketed when there are several.
QString anyOf(const QStringList& terms);

// The day of a stored date-time, as the period reports group and link by it
// ("yyyy-MM-dd"; printed as a date).
QString daySql(const QString& expr);

// The period parameters of a statement for the days of `beg` to `end` (the
// pickers' times are not read): :pDT_Beg the first day's start, :pDT_End the
// start of the day after the last one, which is itself outside the period.
struct PeriodParams {
    QDateTime beg;
    QDateTime end;
    db::ParamList params() const {
        return {{QStringLiteral(":pDT_Beg"), db::dayStart(beg.date())},
                {QStringLiteral(":pDT_End"), db::periodEnd(end.date())}};
    }
};

// "(column>=:pDT_Beg AND column<:pDT_End)": a moment within the period of
// PeriodParams.
QString periodTerm(const QString& column);

// Runs a statement with its parameters (those the text names; the others are
// left out, so that pieces of a statement may come and go).
void execWith(db::Query& q, const db::ParamList& params);

// Runs a statement as execWith does and binds its rows to a connection of
// the report (read once, forward).
void bindRows(ui::ReportProject& rep, const QString& connection, const QString& sql, const db::ParamList& params);

// Sees every statement a period report runs, with its parameters (the
// benchmarks time the same statements bare). Returns the previous watcher.
using StatementWatcher = std::function<void(const QString& sql, const db::ParamList& params)>;
StatementWatcher setStatementWatcher(StatementWatcher watcher);

} // namespace lv::reports
