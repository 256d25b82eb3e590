#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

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
};

} // namespace lv::reports
