#pragma once

#include "platform/report/ReportData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace lv::ui {
class ReportProject;
}

namespace lv::reports {

// The parameter values the report windows share (NameOrg, NameUser,
// DateReport, DateRepBeg, DateRepEnd, PerReport, TypeCen, ValRub, ValKop).
struct SharedParams {
    QDate beg;
    QDate end;
    QString perSeparator = QStringLiteral(" - ");
    QString priceTypeText;

    // The value of one shared parameter; empty for a name that is not shared.
    QString value(const QString& name) const;
    // Sets the named parameters of the report.
    void apply(ui::ReportProject& rep, const QStringList& names) const;
    // The first cells of the one-row header of a report over a period:
    // NameOrg, NameUser (45), DateReport, DateRepBeg, DateRepEnd (20).
    QList<std::pair<ui::ReportColumn, QString>> periodHeader() const;
};

} // namespace lv::reports
