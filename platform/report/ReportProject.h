#pragma once

#include "platform/report/RenderedReport.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportProjectFile.h"

#include <QString>

#include <functional>

#include <memory>
#include <optional>

class QWidget;

namespace lv::ui {

// Shows a report that was run. The programs use the print preview; tests
// install their own to look at what would have been shown.
class ReportPresenter {
public:
    virtual ~ReportPresenter() = default;
    virtual void present(std::shared_ptr<const RenderedReport> report, QWidget* parent, int zoomPercent) = 0;
};
// Installs a presenter (nullptr: the preview) and returns the previous one.
ReportPresenter* setReportPresenter(ReportPresenter* presenter);

// A report project as the windows use it: the project file, the report
// chosen by name, its parameters and data connections, and the run.
//
//   ReportProject rep;
//   rep.setProjectFile(PathApl + "RepSklad.html");
//   rep.bindQuery("RvDSConMaster", q);
//   rep.selectReport("RepOstAll");
//   rep.setParam("TypeCen", "Тип цен: ...");
//   rep.execute(this);
class ReportProject {
public:
    ReportProject() = default;
    explicit ReportProject(const QString& projectFile) { setProjectFile(projectFile); }

    // The full path of the project file; read at the next selectReport.
    void setProjectFile(const QString& path);
    const QString& projectFile() const { return m_file; }
    // Reads the project file now; throws ReportError when it is missing or broken.
    void open();
    QStringList reportNames();

    // Chooses the report to run; throws ReportError naming the report and the
    // file when the project has no report of that name.
    void selectReport(const QString& name);
    const QString& reportName() const { return m_report; }
    // True when the chosen report has the text block <!--block:Name-->.
    bool hasBlock(const QString& name) const;

    ReportData& data() { return m_data; }
    const ReportData& data() const { return m_data; }
    void setParam(const QString& name, const QString& value) { m_data.setParam(name, value); }
    QString param(const QString& name) const { return m_data.param(name); }
    void bindQuery(const QString& connection, db::Query& q) { m_data.bindQuery(connection, q); }
    void setBlockText(const QString& name, const QString& text) { m_data.setBlockText(name, text); }
    void setPicture(const QString& name, const QString& path) { m_data.setPicture(name, path); }
    // Forgets parameters, rows, pictures and blocks (the file and report stay).
    void clearData() { m_data.clear(); }
    // The rows bound are the first page's alone: `bindWhole` binds the whole
    // report's rows into a copy of the project (its parameters kept) when a
    // reader of the rendered report wants more than its first page.
    using WholeRows = std::function<void(ReportProject&)>;
    void setFirstPartOf(WholeRows bindWhole) { m_whole = std::move(bindWhole); }
    bool isFirstPart() const { return bool(m_whole); }
    // Binds the whole report's rows in place of the first page's.
    void bindWhole();

    // The chosen report filled with the data.
    std::shared_ptr<const RenderedReport> render() const;
    QString renderHtml() const { return render()->html(); }

    // Runs the report: the preview titled "Отчет" at the given zoom (100 or
    // 74 in the report windows), through the installed presenter.
    void execute(QWidget* parent = nullptr, int zoomPercent = 100) const;
    // The print dialog, then the printer; false when cancelled.
    bool print(QWidget* parent = nullptr) const;
    bool exportPdf(const QString& path) const;

private:
    const ReportProjectFile& project();
    const ReportDefinition& definition() const;

    QString m_file;
    std::optional<ReportProjectFile> m_project;
    QString m_report;
    ReportData m_data;
    WholeRows m_whole;
};

} // namespace lv::ui
