#include "platform/report/RenderedReport.h"

#include "core/app/Globals.h"
#include "core/util/Messages.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>

#include <memory>

namespace lv::ui {

namespace {

// The preview owns its report and printer: the window that ran the report
// may build the next one, or close, while the preview stays open.
class ReportPreviewDialog : public QPrintPreviewDialog {
public:
    ReportPreviewDialog(std::unique_ptr<QPrinter> printer, std::shared_ptr<const RenderedReport> report,
                        QWidget* parent)
        : QPrintPreviewDialog(printer.get(), parent), m_printer(std::move(printer)), m_report(std::move(report)) {
        setWindowTitle(QStringLiteral("Отчет"));
        setAttribute(Qt::WA_DeleteOnClose);
        connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { m_report->paint(*p); });
        if (auto* bar = findChild<QToolBar*>()) {
            bar->addSeparator();
            QAction* save = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                           QStringLiteral("Сохранить в файл"), this, &ReportPreviewDialog::saveToFile);
            save->setObjectName(QStringLiteral("actSaveReport"));
        }
    }

    // Saves the report as PDF or, for a document to edit further, as ODF text.
    void saveToFile() {
        const QString filter = m_report->isLabels()
                                   ? QStringLiteral("Документ PDF (*.pdf)")
                                   : QStringLiteral("Документ PDF (*.pdf);;Текст OpenDocument (*.odt)");
        QString path = messages().saveFileName(QStringLiteral("Сохранить отчет"), PathApl, filter);
        if (path.isEmpty())
            return;
        const bool odt = path.endsWith(QLatin1String(".odt"), Qt::CaseInsensitive) && !m_report->isLabels();
        if (!odt && !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        if (!(odt ? m_report->exportOdt(path) : m_report->exportPdf(path)))
            ShowError(QStringLiteral("Не удалось сохранить отчет в файл\r") + path);
    }

private:
    std::unique_ptr<QPrinter> m_printer;
    std::shared_ptr<const RenderedReport> m_report;
};

} // namespace

void presentInPreview(std::shared_ptr<const RenderedReport> report, QWidget* parent, int zoomPercent) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(report->pageLayout());
    printer->setDocName(report->reportName());
    auto* dlg = new ReportPreviewDialog(std::move(printer), std::move(report), parent);
    if (auto* view = dlg->findChild<QPrintPreviewWidget*>()) {
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(zoomPercent / 100.0);
    }
    dlg->resize(900, 1000);
    dlg->show();
}

} // namespace lv::ui
