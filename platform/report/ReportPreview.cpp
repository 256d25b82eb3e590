/*
 * Shows a report as a scrolled column of pages, and prints it or saves it to a file. The view lays
 * out the first page at once and the rest in slices from a timer on the interface thread, swapping
 * a partly read report for the whole one when more is needed; its signals keep the window's page
 * and zoom boxes up to date. Page pictures are drawn on demand and cached, and the cache must be
 * emptied when the zoom, the report or the page total changes. Printing and PDF export run as a
 * WorkJob that reports through a progress callback.
 */
#include "platform/report/ReportPreview.h"

#include "core/app/Globals.h"
#include "core/util/Messages.h"
#include "core/work/WorkJob.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace lv::ui {

namespace {

constexpr int kGap = 12; // around and between pages on the screen
// Limits on the pictures kept by pageImage(). At 100 % and a pixel ratio of 1, eight A4 pages of
// about 794 by 1123 pixels take some 29 MB, so the count decides; at 500 % one takes about 89 MB
// and only two stay under the byte limit.
constexpr size_t kImages = 8;
constexpr qsizetype kImageBytes = qsizetype(192) << 20;

// Shows the wait cursor while a long step runs on the interface thread.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so waits may nest as long as each set is matched by
    // one restore. A copied object would restore twice, hence no copying.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Printing or saving a report page after page on a worker thread, under the
// progress window; "Прервать" stops it after the page being painted.
class ReportPaintJob final : public WorkJob {
public:
    using Run = std::function<bool(const RenderedReport::Progress&)>;
    explicit ReportPaintJob(Run run) : m_run(std::move(run)) {}

    // Runs m_run with a callback that shows the progress and returns false once a stop is asked
    // for. m_run may return false for a failure as well, so m_cancelled is what tells a stop from
    // an error.
    void execute(WorkReporter& r) override {
        QElapsedTimer t;
        t.start();
        // Far enough back for the first call to pass the 100 ms limit and be shown.
        qint64 shown = -1000;
        qint64 painting = 0; // when the pages were counted and painting began
        bool ranged = false;
        const RenderedReport::Progress progress = [&](int done, int total, bool counting) {
            if (total > 0 && !ranged) {
                r.setRange(total);
                ranged = true;
            }
            // Moves on with the counting, so the speed below covers painting alone: 40 pages
            // painted in 2 s after a long count give 20.
            if (counting)
                painting = t.elapsed();
            // Calls within 100 ms of the last one shown only look at the stop flag. The last page
            // is shown regardless, so the bar reaches its end.
            if (t.elapsed() - shown < 100 && !(total > 0 && done == total)) {
                m_cancelled = gCancelWork.load();
                return !m_cancelled;
            }
            shown = t.elapsed();
            QString status, speed;
            if (counting) {
                status = QStringLiteral("Разметка страниц: %1").arg(done);
            } else {
                status = total > 0 ? QStringLiteral("Страница %1 из %2").arg(done).arg(total)
                                   : QStringLiteral("Страница %1").arg(done);
                const double seconds = std::max(0.001, (t.elapsed() - painting) / 1000.0);
                speed = QStringLiteral("%1 стр./с").arg(qRound(done / seconds));
            }
            if (reportOrStop(r, counting ? 0 : done, status, speed))
                return true;
            m_cancelled = true;
            return false;
        };
        m_ok = m_run(progress);
        if (!m_ok && !m_cancelled)
            addError();
    }
    bool ok() const { return m_ok; }
    bool cancelled() const { return m_cancelled; }

private:
    Run m_run;
    bool m_ok = false;
    bool m_cancelled = false;
};

} // namespace

// ---------------------------------------------------------------- view

ReportPageView::ReportPageView(std::shared_ptr<const RenderedReport> report, QWidget* parent)
    : QAbstractScrollArea(parent), m_report(std::move(report)), m_layout(m_report->pageLayout()),
      m_pages(m_report->pages(m_layout)), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("viewReport"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // The first page at once; a short report whole, before it is shown.
    m_pages->reach(0);
    if (!m_report->isFirstPart())
        m_pages->layoutMore(30);
    connect(m_timer, &QTimer::timeout, this, &ReportPageView::layoutStep);
    // An interval of 0 runs layoutStep() when the event loop has nothing else waiting. A first
    // part counts as incomplete, so the first tick reads the rest of it.
    if (!pagesComplete())
        m_timer->start(0);
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setSingleStep(24);
    updateScrollBars();
}

// Of a first part only the first page counts, whatever else has been laid out from its rows.
int ReportPageView::pageCount() const {
    return m_report->isFirstPart() ? qMin(1, m_pages->known()) : m_pages->known();
}

bool ReportPageView::pagesComplete() const {
    return !m_report->isFirstPart() && m_pages->complete();
}

// Replaces a first part by the whole report; once that is done it does nothing, so callers need
// not check. The pages and pictures belong to the old report and go with it, and the known pages
// start again from the first. If the new layout is complete at once, a timer still running is
// stopped by its next tick in layoutStep().
void ReportPageView::takeWhole() {
    if (!m_report->isFirstPart())
        return;
    WaitCursor wait;
    m_report = m_report->whole();
    m_pages = m_report->pages(m_layout);
    m_pages->reach(0);
    m_images.clear();
    if (!m_pages->complete())
        m_timer->start(0);
    updateScrollBars();
    viewport()->update();
}

QSizeF ReportPageView::pageSize() const {
    return QSizeF(m_layout.fullRectPixels(96).size()) * m_zoom;
}

// Takes an index from 0 and gives the position before scrolling: with pages 1000 high, index 2
// starts at 12 + 2 * 1012 = 2036.
double ReportPageView::pageTop(int index) const {
    return kGap + index * (pageSize().height() + kGap);
}

void ReportPageView::layoutStep() {
    if (m_report->isFirstPart()) {
        // The first page is shown: the rest is read while the pages are
        // counted.
        takeWhole();
        emit pagesChanged();
        return;
    }
    // Slices short enough that the window keeps answering.
    const bool more = m_pages->layoutMore(25);
    updateScrollBars();
    if (!more) {
        m_timer->stop();
        m_images.clear(); // the page numbers now show the count
        viewport()->update();
    }
    emit pagesChanged();
}

// While the layout goes on, one page more than known is counted, as in paintEvent(), which draws a
// sheet with a notice there. With 3 known pages 1000 high that makes 12 + 4 * 1012 = 4060, and a
// viewport 800 high gives a range up to 3260.
void ReportPageView::updateScrollBars() {
    const QSizeF page = pageSize();
    const int shown = pageCount() + (pagesComplete() ? 0 : 1);
    const double height = kGap + shown * (page.height() + kGap);
    const double width = page.width() + 2 * kGap;
    const QSize vp = viewport()->size();
    verticalScrollBar()->setRange(0, qMax(0, int(std::ceil(height)) - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    horizontalScrollBar()->setRange(0, qMax(0, int(std::ceil(width)) - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
}

// The current page is the one a third of the way down the viewport. With a step of 1012, a
// viewport 900 high and a scroll value of 1000, the point is 1000 + 300 - 12 = 1288, which falls
// on page 2.
void ReportPageView::updateCurrent() {
    const double step = pageSize().height() + kGap;
    const double at = verticalScrollBar()->value() + viewport()->height() / 3.0 - kGap;
    const int page = qBound(1, int(at / step) + 1, qMax(1, pageCount()));
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

// Gives a page's picture, index from 0, from the cache or newly drawn. m_images has the latest
// used first: a hit moves to the front, and the surplus is dropped from the back.
QImage ReportPageView::pageImage(int index) {
    if (index > 0)
        takeWhole();
    for (auto it = m_images.begin(); it != m_images.end(); ++it)
        if (it->first == index) {
            m_images.splice(m_images.begin(), m_images, it);
            return m_images.front().second;
        }
    const double dpr = devicePixelRatioF();
    const QSizeF size = pageSize();
    // The picture has the screen's real pixels while the painter works in logical ones: at a ratio
    // of 2 a sheet 794 wide takes 1588 pixels.
    QImage img((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.translate(QPointF(m_layout.paintRectPixels(96).topLeft()) * m_zoom);
    // A total of 0 stands for a count not yet known; layoutStep() clears the pictures once it is,
    // so they are drawn again with it.
    m_report->paintPage(p, *m_pages, index, m_zoom, pagesComplete() ? m_pages->known() : 0);
    p.end();
    m_images.emplace_front(index, img);
    // A few pages at most, and fewer when they are large (a big zoom): the
    // pictures of eight A3 pages at 500 % would take gigabytes.
    qsizetype bytes = 0;
    for (const auto& [i, image] : m_images)
        bytes += image.sizeInBytes();
    // The picture just drawn stays even if it alone is over the byte limit.
    while (m_images.size() > 1 && (m_images.size() > kImages || bytes > kImageBytes)) {
        bytes -= m_images.back().second.sizeInBytes();
        m_images.pop_back();
    }
    return img;
}

void ReportPageView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(128, 128, 128));
    const QSizeF page = pageSize();
    const QSize vp = viewport()->size();
    const double x =
        page.width() + 2 * kGap <= vp.width() ? (vp.width() - page.width()) / 2 : kGap - horizontalScrollBar()->value();
    const double y0 = -verticalScrollBar()->value();
    const double step = page.height() + kGap;
    const int shown = pageCount() + (pagesComplete() ? 0 : 1);
    // Starts at the first sheet in view instead of walking the whole report: a scroll value of
    // 2500 and a step of 1012 give int(2488 / 1012) = 2.
    const int first = qMax(0, int((-y0 - kGap) / step));
    for (int i = first; i < shown; ++i) {
        const QRectF r(x, y0 + pageTop(i), page.width(), page.height());
        if (r.top() > vp.height())
            break;
        p.fillRect(r.translated(3, 3), QColor(60, 60, 60));
        if (i < m_pages->known()) {
            p.drawImage(r, pageImage(i));
        } else {
            p.fillRect(r, Qt::white);
            p.setPen(Qt::darkGray);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("Страница готовится…"));
        }
    }
}

void ReportPageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

// The area is painted anew rather than shifted, and the current page follows the scroll bar
// however it was moved.
void ReportPageView::scrollContentsBy(int, int) {
    viewport()->update();
    updateCurrent();
}

void ReportPageView::setZoomFactor(double zoom) {
    zoom = qBound(0.1, zoom, 5.0);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    // Taken before the scroll bars change, because a moved bar leads to updateCurrent(), which may
    // set m_current to another page. The ranges also have to be updated before setValue(), which
    // is held to them.
    const int page = m_current;
    m_zoom = zoom;
    m_images.clear();
    updateScrollBars();
    verticalScrollBar()->setValue(int(pageTop(page - 1)) - kGap);
    viewport()->update();
    emit zoomChanged(m_zoom);
}

// Leaves a gap on both sides: a viewport 818 wide and paper 794 wide give (818 - 24) / 794 = 1.
void ReportPageView::fitToWidth() {
    const double paper = m_layout.fullRectPixels(96).width();
    setZoomFactor((viewport()->width() - 2 * kGap) / paper);
}

// Takes the smaller of the two ratios so that neither side is cut; setZoomFactor() still holds it
// between 0.1 and 5.
void ReportPageView::fitToPage() {
    const QSize paper = m_layout.fullRectPixels(96).size();
    setZoomFactor(
        qMin((viewport()->width() - 2.0 * kGap) / paper.width(), (viewport()->height() - 2.0 * kGap) / paper.height()));
}

// Goes to a page counted from 1. Numbers below 1 become 1. For a number past the known pages the
// layout is carried on towards it, and the number is then cut to the last page found, so a huge
// one leads to the report's end.
void ReportPageView::setCurrentPage(int page) {
    page = qMax(1, page);
    if (page > 1)
        takeWhole();
    if (page > m_pages->known()) {
        // Pages further on than laid out yet: laid out now.
        WaitCursor wait;
        m_pages->reach(page - 1);
        updateScrollBars();
        emit pagesChanged();
    }
    page = qMin(page, qMax(1, m_pages->known()));
    verticalScrollBar()->setValue(int(pageTop(page - 1)) - kGap);
    // Scrolling may have set m_current already, but near the end, or with several small sheets in
    // view, the bar cannot move far enough to single out the page; the one asked for wins.
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
    viewport()->update();
}

void ReportPageView::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(m_current + 1);
        return;
    case Qt::Key_PageUp:
        setCurrentPage(m_current - 1);
        return;
    case Qt::Key_Home:
        if (ctrl) {
            setCurrentPage(1);
            return;
        }
        break;
    case Qt::Key_End:
        if (ctrl) {
            WaitCursor wait;
            m_pages->count();
            setCurrentPage(m_pages->known());
            return;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setZoomFactor(m_zoom * 1.25);
        return;
    case Qt::Key_Minus:
        setZoomFactor(m_zoom / 1.25);
        return;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void ReportPageView::wheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        setZoomFactor(e->angleDelta().y() > 0 ? m_zoom * 1.1 : m_zoom / 1.1);
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

// ---------------------------------------------------------------- window

ReportPreview::ReportPreview(std::shared_ptr<const RenderedReport> report, int zoomPercent, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)) {
    setObjectName(QStringLiteral("frmReportPreview"));
    setWindowTitle(QStringLiteral("Отчет"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Must be created before the toolbar: Qt deletes children in the order they were added, and
    // the connections below count on the view going first.
    m_view = new ReportPageView(m_report, this);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Adds a toolbar button. SP_CustomBase stands for no icon here, and a shortcut, if given, is
    // also shown in the tooltip.
    const auto add = [&](const char* name, const QString& text, const QString& tip, QStyle::StandardPixmap icon,
                         const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(key.isEmpty()
                          ? tip
                          : tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("actPrint", QStringLiteral("Печать"), QStringLiteral("Печать отчета"), QStyle::SP_DialogApplyButton,
        QKeySequence::Print, [this] { print(); });
    add("actSaveReport", QStringLiteral("Сохранить"), QStringLiteral("Сохранить отчет в файл PDF или ODT"),
        QStyle::SP_DialogSaveButton, QKeySequence::Save, [this] { saveToFile(); });
    bar->addSeparator();
    add("actFirstPage", QString(), QStringLiteral("Первая страница"), QStyle::SP_MediaSkipBackward,
        QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { m_view->setCurrentPage(1); });
    // No check is needed on the first page: setCurrentPage() turns 0 into 1.
    add("actPrevPage", QString(), QStringLiteral("Предыдущая страница"), QStyle::SP_MediaSeekBackward, QKeySequence(),
        [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    m_page = new QSpinBox(bar);
    m_page->setObjectName(QStringLiteral("edPage"));
    m_page->setRange(1, 1);
    m_page->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_page->setAlignment(Qt::AlignRight);
    m_page->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    bar->addWidget(m_page);
    m_of = new QLabel(bar);
    m_of->setObjectName(QStringLiteral("stPageCount"));
    bar->addWidget(m_of);
    add("actNextPage", QString(), QStringLiteral("Следующая страница"), QStyle::SP_MediaSeekForward, QKeySequence(),
        [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    add("actLastPage", QString(), QStringLiteral("Последняя страница"), QStyle::SP_MediaSkipForward,
        QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
            WaitCursor wait;
            // A number beyond any real page count: setCurrentPage() lays out what is left and
            // stops at the last page.
            m_view->setCurrentPage(1 << 30);
        });
    bar->addSeparator();
    add("actZoomOut", QStringLiteral("−"), QStringLiteral("Уменьшить"), QStyle::SP_CustomBase, QKeySequence::ZoomOut,
        [this] { m_view->setZoomFactor(m_view->zoomFactor() / 1.25); });
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    for (int z : {50, 74, 100, 125, 150, 200})
        m_zoom->addItem(QStringLiteral("%1%").arg(z));
    bar->addWidget(m_zoom);
    add("actZoomIn", QStringLiteral("+"), QStringLiteral("Увеличить"), QStyle::SP_CustomBase, QKeySequence::ZoomIn,
        [this] { m_view->setZoomFactor(m_view->zoomFactor() * 1.25); });
    add("actFitWidth", QStringLiteral("По ширине"), QStringLiteral("Страница по ширине окна"), QStyle::SP_CustomBase,
        QKeySequence(), [this] { m_view->fitToWidth(); });
    add("actFitPage", QStringLiteral("Целиком"), QStringLiteral("Страница целиком в окне"), QStyle::SP_CustomBase,
        QKeySequence(), [this] { m_view->fitToPage(); });
    bar->addSeparator();
    add("actClose", QStringLiteral("Закрыть"), QStringLiteral("Закрыть просмотр"), QStyle::SP_DialogCloseButton,
        QKeySequence(), [this] { close(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);

    connect(m_view, &ReportPageView::pagesChanged, this, &ReportPreview::updatePageControls);
    connect(m_view, &ReportPageView::currentPageChanged, this, &ReportPreview::updatePageControls);
    connect(m_view, &ReportPageView::zoomChanged, this, &ReportPreview::updateZoomText);
    // The view is the context of what the toolbar's edits ask of it: it is
    // destroyed before the toolbar, whose edits still finish their editing
    // as their focus goes.
    connect(m_page, &QSpinBox::editingFinished, m_view, [this] { m_view->setCurrentPage(m_page->value()); });
    const auto applyZoom = [this] {
        QString t = m_zoom->currentText();
        t.remove(QLatin1Char('%'));
        bool ok = false;
        const double z = t.trimmed().toDouble(&ok);
        if (ok && z > 0)
            m_view->setZoomFactor(z / 100.0);
        else
            updateZoomText(m_view->zoomFactor());
    };
    connect(m_zoom, &QComboBox::activated, m_view, applyZoom);
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, m_view, applyZoom);

    m_view->setZoomFactor(zoomPercent / 100.0);
    // Called directly, because setZoomFactor() emits nothing when the zoom is already the one
    // asked for.
    updateZoomText(m_view->zoomFactor());
    updatePageControls();

    // As large as the paper at that zoom allows, never beyond the screen.
    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const QSize paper = (QSizeF(m_report->pageLayout().fullRectPixels(96).size()) * m_view->zoomFactor()).toSize();
    // Wide enough for the toolbar even when the paper is narrow, as long as the screen allows it.
    const int width = qMax(paper.width() + 80, bar->sizeHint().width() + 8);
    resize(qMin(width, screen.width() * 9 / 10), qMin(paper.height() + 120, screen.height() * 9 / 10));
    move(screen.center() - rect().center());
    m_view->setFocus();
}

void ReportPreview::updatePageControls() {
    const int known = m_view->pageCount();
    const bool all = m_view->pagesComplete();
    const QSignalBlocker block(m_page);
    // While the pages are still being counted any page may be asked for.
    m_page->setRange(1, all ? qMax(1, known) : 1 << 30);
    // Comes after the range, since a spin box cuts its value to the range it has.
    m_page->setValue(m_view->currentPage());
    m_of->setText(all ? QStringLiteral(" из %1 ").arg(known) : QStringLiteral(" из %1… ").arg(known));
}

void ReportPreview::updateZoomText(double zoom) {
    const QSignalBlocker block(m_zoom);
    m_zoom->setEditText(QStringLiteral("%1%").arg(qRound(zoom * 100)));
}

// Asks the view for its report: takeWhole() may have put the whole one there, while m_report stays
// the one the window was opened with.
void ReportPreview::print() {
    printReport(m_view->report(), this);
}

void ReportPreview::saveToFile() {
    // While pages are still being counted the number is passed as 0, so that a partial count is
    // not taken for the total.
    saveReportToFile(m_view->report(), this, m_view->pagesComplete() ? m_view->pageCount() : 0);
}

// Returns true only if the job ended well. A dialog closed without printing, a stop and a failure
// all give false, and of these just the failure shows an error.
bool printReport(std::shared_ptr<const RenderedReport> report, QWidget* parent) {
    // Every row, read here: the job paints on a thread of its own.
    report = report->whole();
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog, so that it opens with the report's paper; what is chosen there stays
    // in printer, which paint() then gets.
    printer.setPageLayout(report->pageLayout());
    printer.setDocName(report->reportName());
    QPrintDialog dlg(&printer, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The job refers to the local report and printer, so runJob() has to be finished with it
    // before this function returns.
    ReportPaintJob job([&](const RenderedReport::Progress& progress) { return report->paint(printer, progress); });
    runJob(job, QStringLiteral("Печать отчета"));
    if (!job.ok() && !job.cancelled())
        ShowError(QStringLiteral("Не удалось напечатать отчет"));
    return job.ok();
}

void saveReportToFile(std::shared_ptr<const RenderedReport> report, QWidget*, int knownPages) {
    report = report->whole();
    const QString filter = report->isLabels() ? QStringLiteral("Документ PDF (*.pdf)")
                                              : QStringLiteral("Документ PDF (*.pdf);;Текст OpenDocument (*.odt)");
    QString path = messages().saveFileName(QStringLiteral("Сохранить отчет"), PathApl, filter);
    if (path.isEmpty())
        return;
    // Labels go to PDF only, so for them a name like x.odt becomes x.odt.pdf.
    const bool odt = path.endsWith(QLatin1String(".odt"), Qt::CaseInsensitive) && !report->isLabels();
    if (!odt && !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Asked after the ending is added, so the question is about the file really written.
    if (!mayOverwrite(path))
        return;
    bool ok = false;
    bool cancelled = false;
    // ODT is written on the interface thread with no progress callback, so cancelled stays false
    // here.
    if (odt) {
        WaitCursor wait;
        ok = report->exportOdt(path);
    } else {
        ReportPaintJob job(
            [&](const RenderedReport::Progress& progress) { return report->exportPdf(path, progress, knownPages); });
        runJob(job, QStringLiteral("Сохранение отчета"));
        ok = job.ok();
        cancelled = job.cancelled();
    }
    if (!ok && !cancelled)
        ShowError(QStringLiteral("Не удалось сохранить отчет в файл\r") + path);
}

// The preview as the report windows open it (see ReportProject::execute).
void presentInPreview(std::shared_ptr<const RenderedReport> report, QWidget* parent, int zoomPercent) {
    // No pointer is kept: the window deletes itself when closed (WA_DeleteOnClose), and show()
    // returns without waiting for that.
    auto* dlg = new ReportPreview(std::move(report), zoomPercent, parent);
    dlg->show();
}

} // namespace lv::ui
