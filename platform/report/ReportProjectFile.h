#pragma once

#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <map>

namespace lv::ui {

// Column formats of a report: column name -> "#,##0.00", "#0.000",
// "dd.MM.yyyy", "datetime" (see the README section "Report templates").
using ReportFormats = QHash<QString, QString>;

// Parses "kt=#0.000 | st,Cena=#,##0.00 | DatePart=dd.MM.yyyy".
ReportFormats parseReportFormats(const QString& text);

// The paper of a flowing report.
struct ReportPage {
    QPageSize size = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{10, 10, 10, 10}; // left, top, right, bottom
    // "Страница %1 из %2": drawn at the foot of every page when not empty.
    QString pageNumbers;

    QPageLayout layout() const { return QPageLayout(size, orientation, marginsMm, QPageLayout::Millimeter); }
};

// Labels and price tags: one copy of the report body per row of the source
// connection, placed in cells of a fixed size on A4 sheets, or one label per
// page of a roll whose page is the label itself.
struct LabelLayout {
    bool enabled = false;
    bool roll = false;
    QSizeF sizeMm;
    QSizeF gapMm{0, 0};
    double frameMm = 0;   // above 0: a line of that width around each label, to cut along
    double paddingMm = 0; // room kept free inside each label's edges
    QString source;       // connection whose rows are the labels; empty: the first one bound
};

// One report of a project: its name, its mustache HTML body and its page.
struct ReportDefinition {
    QString name;
    QString body;
    ReportPage page;
    LabelLayout label;
    ReportFormats formats;
    QStringList blocks; // names of the replaceable text blocks in the body
};

// A report project: one HTML file beside the program holding every report
// of a window (or a document's printed forms), shared styles and partials.
class ReportProjectFile {
public:
    // Reads and parses the file; throws ReportError when it is missing or broken.
    static ReportProjectFile load(const QString& path);
    // Parses project text (the file name is only used in messages).
    static ReportProjectFile parse(const QString& text, const QString& fileName);

    const QString& path() const { return m_path; }
    QString fileName() const;
    QStringList reportNames() const;
    // nullptr when the project has no report of that name.
    const ReportDefinition* report(const QString& name) const;
    const QString& style() const { return m_style; }
    const QHash<QString, QString>& partials() const { return m_partials; }

private:
    QString m_path;
    QString m_style;
    std::map<QString, ReportDefinition> m_reports;
    QHash<QString, QString> m_partials;
};

} // namespace lv::ui
