/*
 * Turns a chosen report of an HTML project file and the data bound to it into a RenderedReport,
 * then shows, prints or exports it. The file is loaded on demand, but render() is const and works
 * from the copy already loaded, so selectReport() has to come first. render() puts the block texts
 * into the body, builds the template, model and style sheet, and hands them over together. When
 * the bound rows are a first part, the result also carries a callback that binds the whole rows in
 * a copy of the project and renders again.
 */
#include "platform/report/ReportProject.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportStyle.h"
#include "platform/report/ReportTemplate.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

namespace lv::ui {

namespace {

ReportPresenter* gPresenter = nullptr;

} // namespace

// The print preview (ReportPreview.cpp).
void presentInPreview(std::shared_ptr<const RenderedReport> report, QWidget* parent, int zoomPercent);

ReportPresenter* setReportPresenter(ReportPresenter* presenter) {
    ReportPresenter* previous = gPresenter;
    gPresenter = presenter;
    return previous;
}

void ReportProject::setProjectFile(const QString& path) {
    // Another path drops the parsed file but keeps the chosen name, so definition() throws until a
    // later call loads the new file.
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
    // A failed load or an unknown name throws before m_report changes, so the earlier choice keeps
    // its name.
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
    // Throws when nothing is loaded or chosen, which is what makes the uses of m_project below
    // valid.
    const ReportDefinition& def = definition();
    QHash<QString, QImage> pictures;
    for (auto it = m_data.pictures().begin(); it != m_data.pictures().end(); ++it) {
        QImageReader reader(it.value());
        const QImage img = reader.read();
        if (!img.isNull())
            pictures.insert(it.key(), img);
    }
    const QString folder = QFileInfo(m_file).absolutePath();
    RenderedReport::Source src;
    const QString body = replaceReportBlocks(def.body, m_data.blockTexts());
    src.tmpl = std::make_shared<const ReportTemplate>(body, m_project->partials(), def.name);
    src.model = std::make_shared<const ReportModel>(m_data, def.formats);
    // Styles of the project, and those written inside the report's body.
    static const QRegularExpression styleRe(QStringLiteral(R"(<style\b[^>]*>(.*?)</style>)"),
                                            QRegularExpression::DotMatchesEverythingOption |
                                                QRegularExpression::CaseInsensitiveOption);
    // The report's own styles go after the project's, because at equal specificity the later rule
    // wins. They are taken from the body after the block texts went in.
    src.css = m_project->style();
    for (auto it = styleRe.globalMatch(body); it.hasNext();)
        src.css += it.next().captured(1);
    auto sheet = std::make_shared<report::StyleSheet>();
    sheet->parse(src.css);
    src.sheet = sheet;
    if (def.label.enabled) {
        // The labels are the rows of the named connection, or of the first
        // one bound that is no detail of another.
        QString source = def.label.source;
        if (source.isEmpty())
            for (const QString& name : m_data.connectionNames())
                if (const ReportData::Connection* c = m_data.connection(name); c && c->master.isEmpty()) {
                    source = name;
                    break;
                }
        const int index = src.model->connectionIndex(source);
        // A detail connection is refused even when the report names it; labelSource then keeps its
        // initial value.
        if (index >= 0 && src.model->connections()[size_t(index)].master < 0)
            src.labelSource = index;
    }
    auto rendered = std::make_shared<RenderedReport>(def, std::move(src), std::move(pictures), folder);
    if (m_whole) {
        // The copy is made now, so a later selectReport() here doesn't change which report the
        // callback renders.
        auto whole = std::make_shared<ReportProject>(*this);
        rendered->setRest([whole] {
            whole->bindWhole();
            return whole->render();
        });
    }
    return rendered;
}

void ReportProject::bindWhole() {
    if (!m_whole)
        return;
    // Cleared before the call: the render() that follows must see no first part, or it would
    // attach another callback.
    const WholeRows bind = std::move(m_whole);
    m_whole = nullptr;
    bind(*this);
}

void ReportProject::execute(QWidget* parent, int zoomPercent) const {
    auto report = render();
    if (gPresenter)
        gPresenter->present(report, parent, zoomPercent);
    else
        presentInPreview(report, parent, zoomPercent);
}

bool ReportProject::print(QWidget* parent) const {
    // whole() comes first, so that a first part isn't printed as if it were the full report.
    return printReport(render()->whole(), parent);
}

bool ReportProject::exportPdf(const QString& path) const {
    return render()->whole()->exportPdf(path);
}

} // namespace lv::ui
