#pragma once

#include "platform/report/RenderedReport.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QPageLayout>

#include <list>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QTimer;

namespace lv::ui {

// The pages of a report one under another, drawn as they come into view:
// a page is laid out when it is first shown, the rest in the background.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    ReportPageView(std::shared_ptr<const RenderedReport> report, QWidget* parent = nullptr);

    // The report shown: a first part (RenderedReport::isFirstPart) until
    // the pages are counted or a page past the first is wanted, then the
    // whole report.
    std::shared_ptr<const RenderedReport> report() const { return m_report; }

    // Pages laid out so far; every page once pagesComplete().
    int pageCount() const;
    bool pagesComplete() const;
    int currentPage() const { return m_current; } // from 1
    double zoomFactor() const { return m_zoom; }
    QPageLayout::Orientation orientation() const { return m_layout.orientation(); }

    void setZoomFactor(double zoom);
    void fitToWidth();
    void fitToPage();
    // Scrolls to a page (from 1), laying out the pages up to it first.
    void setCurrentPage(int page);

signals:
    void currentPageChanged(int page);
    void pagesChanged(); // more pages laid out, or all of them
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // A first part gives way to the whole report, its first page the same.
    void takeWhole();
    QSizeF pageSize() const; // on the screen, at the zoom
    double pageTop(int index) const;
    void layoutStep();
    void updateScrollBars();
    void updateCurrent();
    QImage pageImage(int index);

    std::shared_ptr<const RenderedReport> m_report;
    QPageLayout m_layout;
    std::unique_ptr<ReportPages> m_pages;
    QTimer* m_timer;
    double m_zoom = 1.0;
    int m_current = 1;
    // Pages drawn at the current zoom, the latest first.
    std::list<std::pair<int, QImage>> m_images;
};

// The report preview ("Отчет"): pages, zoom, page navigation, print and
// saving as PDF or OpenDocument text. The window owns its report, so the
// report window may run the next report while this one is open.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(std::shared_ptr<const RenderedReport> report, int zoomPercent, QWidget* parent = nullptr);

    ReportPageView* view() const { return m_view; }
    void print();
    void saveToFile();

private:
    void updatePageControls();
    void updateZoomText(double zoom);

    std::shared_ptr<const RenderedReport> m_report;
    ReportPageView* m_view;
    QSpinBox* m_page;
    QLabel* m_of;
    QComboBox* m_zoom;
};

// The print dialog, then the printer, page after page under the progress
// window; false when cancelled or failed (after saying why).
bool printReport(std::shared_ptr<const RenderedReport> report, QWidget* parent);
// Asks for a file and writes the report there as PDF (under the progress
// window) or OpenDocument text. `knownPages`: the page count when the
// caller has it already.
void saveReportToFile(std::shared_ptr<const RenderedReport> report, QWidget* parent, int knownPages = 0);

} // namespace lv::ui
