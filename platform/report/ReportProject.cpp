#include "platform/report/ReportProject.h"

#include "platform/report/ReportError.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace lv::ui {

namespace {

ReportPresenter* gPresenter = nullptr;

QString wrapHtml(const QString& style, QString body) {
    // Styles written inside a report body apply to the whole report.
    static const QRegularExpression styleRe(QStringLiteral(R"(<style\b[^>]*>(.*?)</style>)"),
                                            QRegularExpression::DotMatchesEverythingOption |
                                                QRegularExpression::CaseInsensitiveOption);
    QString css = style;
    for (auto it = styleRe.globalMatch(body); it.hasNext();)
        css += it.next().captured(1);
    body.remove(styleRe);
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><style>") + css +
           QStringLiteral("</style></head><body>") + body + QStringLiteral("</body></html>");
}

} // namespace

// The print preview (ReportPreview.cpp).
void presentInPreview(std::shared_ptr<const RenderedReport> report, QWidget* parent, int zoomPercent);

ReportPresenter* setReportPresenter(ReportPresenter* presenter) {
    ReportPresenter* previous = gPresenter;
    gPresenter = presenter;
    return previous;
}

void ReportProject::setProjectFile(const QString& path) {
    if (path != m_file)
        m_project.reset();
    m_file = path;
}

const ReportProjectFile& ReportProject::project() {
    if (!m_project)
        m_project = ReportProjectFile::load(m_file);
    return *m_project;
}

void ReportProject::open() {
    m_project.reset();
    project();
}

QStringList ReportProject::reportNames() {
    return project().reportNames();
}

void ReportProject::selectReport(const QString& name) {
    // The file is read again for each report chosen, so a form edited while
    // the program runs is printed as it now stands.
    m_project.reset();
    const ReportProjectFile& p = project();
    if (!p.report(name))
        throw ReportError(QStringLiteral("Отчет \"%1\" не найден в файле отчетов %2").arg(name, p.fileName()));
    m_report = name;
}

const ReportDefinition& ReportProject::definition() const {
    const ReportDefinition* d = m_project ? m_project->report(m_report) : nullptr;
    if (!d)
        throw ReportError(QStringLiteral("Не выбран отчет файла %1").arg(QFileInfo(m_file).fileName()));
    return *d;
}

bool ReportProject::hasBlock(const QString& name) const {
    const ReportDefinition* d = m_project ? m_project->report(m_report) : nullptr;
    return d && d->blocks.contains(name);
}

std::shared_ptr<const RenderedReport> ReportProject::render() const {
    const ReportDefinition& def = definition();
    QHash<QString, QImage> pictures;
    for (auto it = m_data.pictures().begin(); it != m_data.pictures().end(); ++it) {
        QImageReader reader(it.value());
        const QImage img = reader.read();
        if (!img.isNull())
            pictures.insert(it.key(), img);
    }
    const QString folder = QFileInfo(m_file).absolutePath();
    if (def.label.enabled) {
        QStringList labels = m_data.renderLabels(*m_project, def);
        const QString all = wrapHtml(m_project->style(), labels.join(QLatin1Char('\n')));
        for (QString& l : labels)
            l = wrapHtml(m_project->style(), l);
        return std::make_shared<RenderedReport>(def, all, labels, pictures, folder);
    }
    return std::make_shared<RenderedReport>(def, wrapHtml(m_project->style(), m_data.renderBody(*m_project, def)),
                                            QStringList(), pictures, folder);
}

void ReportProject::execute(QWidget* parent, int zoomPercent) const {
    auto report = render();
    if (gPresenter)
        gPresenter->present(report, parent, zoomPercent);
    else
        presentInPreview(report, parent, zoomPercent);
}

bool ReportProject::print(QWidget* parent) const {
    auto report = render();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report->pageLayout());
    QPrintDialog dlg(&printer, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    return report->paint(printer);
}

bool ReportProject::exportPdf(const QString& path) const {
    return render()->exportPdf(path);
}

} // namespace lv::ui
