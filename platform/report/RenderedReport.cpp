/*
 * Turns a report's template and data into pages and paints them on a printer, a PDF or an image,
 * or gives them out as HTML, plain text or OpenDocument. Pages come from a sequence behind
 * PagesBase: FlowPages breaks running content into pages step by step, while LabelPages fills a
 * grid whose page count is known at once. makePages chooses between them; callers move the
 * sequence on with reach or layoutMore, and paintPage draws the body and the page number. A report
 * that holds only its first part passes its text, counting and export calls on to whole(). HTML,
 * label texts and the whole report are made on first request and kept.
 */
#include "platform/report/RenderedReport.h"

#include "platform/report/Ean13.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportPager.h"
#include "platform/report/ReportTemplate.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocumentWriter>
#include <QUrl>

#include <cmath>
#include <deque>

namespace lv::ui {

namespace {

// The paint device QTextDocument lays out on (OpenDocument export): 96 dots
// per inch.
QPaintDevice* layoutDevice() {
    // Static because a pointer to it is handed out. One pixel is enough, as only the resolution
    // matters: 96 / 0.0254 is 3779.5, set as 3780 dots per metre.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(ReportDocument::kDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

// Room kept at the foot of each page for its number.
constexpr double kFooterMm = 6.0;
// Space between the paper's margins and the text, on every side.
constexpr double kDocumentMargin = 4.0;

// Sizes below 1 are raised to 1, since a QImage without area is null and could not stand in for a
// picture.
QImage blank(int w = 1, int h = 1) {
    QImage img(qMax(1, w), qMax(1, h), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

const QRegularExpression& styleBlocks() {
    // The match is lazy: a greedy one would run from the first opening tag to the last closing tag
    // and take the text between two blocks with it.
    static const QRegularExpression re(QStringLiteral(R"(<style\b[^>]*>(.*?)</style>)"),
                                       QRegularExpression::DotMatchesEverythingOption |
                                           QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The body is taken by value because its own style blocks are cut out; the style sheet of the
// result is `css` alone.
QString wrapHtml(const QString& css, QString body) {
    body.remove(styleBlocks());
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><style>") + css +
           QStringLiteral("</style></head><body>") + body + QStringLiteral("</body></html>");
}

// The style a report starts from: the workstation's default font.
report::Style rootStyle() {
    report::Style s;
    const QFont f = QGuiApplication::font();
    s.families = f.families();
    // A font set in pixels reports a point size of -1, so its pixel size is used then. Otherwise
    // points become pixels at 96 dots per inch: 9 pt gives 12.
    s.fontPx = f.pointSizeF() > 0 ? f.pointSizeF() * 96.0 / 72.0 : qMax(1, f.pixelSize());
    s.baseFontPx = s.fontPx;
    return s;
}

// Lengths are in layout pixels. With the default single column and row, a page holds one label.
struct LabelGrid {
    double w, h, gx, gy;
    double frame = 0;
    double pad = 0;
    int cols = 1, rows = 1;
    int perPage() const { return cols * rows; }
};

LabelGrid labelGrid(const LabelLayout& l, const QSizeF& area) {
    LabelGrid g{mmToPx(l.sizeMm.width()), mmToPx(l.sizeMm.height()), mmToPx(l.gapMm.width()),
                mmToPx(l.gapMm.height()), mmToPx(l.frameMm),         mmToPx(l.paddingMm)};
    // On a roll each label is a page of its own, so the grid stays 1 by 1.
    if (!l.roll) {
        // One gap is added to the area because n labels have only n - 1 gaps: width 700, label 100
        // and gap 10 give 710 / 110 = 6.45, so 6 columns. The 1e-6 keeps an exact fit from being
        // rounded down to one fewer, and a label larger than the page still gets one cell.
        g.cols = qMax(1, int(std::floor((area.width() + g.gx) / (g.w + g.gx) + 1e-6)));
        g.rows = qMax(1, int(std::floor((area.height() + g.gy) / (g.h + g.gy) + 1e-6)));
    }
    return g;
}

// What the two kinds of pages share: a body painted from its ops.
class PagesBase : public ReportPages {
public:
    explicit PagesBase(QSizeF body) : body(body) {}
    virtual void paintBody(QPainter& p, int index) = 0;
    const QSizeF body; // the page's body in layout pixels, the foot not included
};

// The pages of a flowing report. Each page's starting state is kept (a few
// kilobytes), so that any page laid out once can be laid out again, and a
// few pages' ops are kept for painting.
class FlowPages final : public PagesBase {
public:
    // `page` is the whole body, which places the foot, and `body` is the smaller area the content
    // flows in. m_live only moves forward through the report; m_replay starts on an empty cursor
    // and gets its position from a saved state.
    FlowPages(const RenderedReport::Source& src, std::shared_ptr<const QHash<QString, QImage>> pictures,
              const QString& folder, QSizeF page, QSizeF body, bool keepStates)
        : PagesBase(page), m_ctx(std::make_unique<report::LayoutContext>(std::move(pictures), folder)),
          m_styles(std::make_shared<report::StyleResolver>(src.sheet, rootStyle())),
          m_live(report::FlowSource(TemplateCursor(src.tmpl, src.model), m_styles), body, *m_ctx),
          m_replay(report::FlowSource(TemplateCursor(), m_styles), body, *m_ctx), m_keep(keepStates) {}

    int known() const override { return m_known; }
    bool complete() const override { return m_complete; }

    // Lays out at least one page even with a budget of 0, as the time is looked at after each
    // page. True means there is more to do.
    bool layoutMore(int budgetMs) override {
        QElapsedTimer t;
        t.start();
        do {
            if (!next())
                return false;
        } while (t.elapsed() < budgetMs);
        return !m_complete;
    }

    // Lays out pages until `index` is known; false means the report ends before it.
    bool reach(int index) override {
        while (m_known <= index && next()) {
        }
        return index < m_known;
    }

    void paintBody(QPainter& p, int index) override {
        if (const report::Page* page = this->page(index))
            report::paintPage(p, *page);
    }

private:
    bool next() {
        if (m_complete)
            return false;
        // The state is taken before the page is laid out, because replaying the page has to start
        // from there.
        std::optional<report::Paginator::State> start;
        if (m_keep)
            start = m_live.state();
        std::optional<report::Page> ops = m_live.nextPage();
        // No page came out, so the state just taken is dropped: m_starts holds one entry for each
        // known page.
        if (!ops) {
            m_complete = true;
            return false;
        }
        if (start)
            m_starts.push_back(std::move(*start));
        remember(m_known++, std::move(*ops));
        // Asked right after each page, so the report counts as complete along with its last page
        // and not one call later.
        m_complete = m_live.atEnd();
        return true;
    }

    // Newest first; the one added longest ago goes, however recently it was painted.
    void remember(int index, report::Page ops) {
        m_cache.emplace_front(index, std::move(ops));
        while (m_cache.size() > 6)
            m_cache.pop_back();
    }

    // Looks in the cache first, then lays the page out again from its saved state. The pointer
    // leads into m_cache, so it must be used before further pages are laid out.
    const report::Page* page(int index) {
        if (!reach(index))
            return nullptr;
        for (const auto& [i, ops] : m_cache)
            if (i == index)
                return &ops;
        // Without saved states only cached pages can be had: once page index 9 is laid out, these
        // are 4 to 9. A sequence made that way has to be painted going forward.
        if (size_t(index) >= m_starts.size())
            return nullptr;
        // Going back is done on m_replay, so m_live keeps its place at the end of the known pages.
        m_replay.restore(m_starts[size_t(index)]);
        std::optional<report::Page> ops = m_replay.nextPage();
        if (!ops)
            return nullptr;
        remember(index, std::move(*ops));
        return &m_cache.front().second;
    }

    // The context and the styles must stay declared before the two paginators, which are built
    // from them in the order of declaration.
    std::unique_ptr<report::LayoutContext> m_ctx;
    std::shared_ptr<report::StyleResolver> m_styles;
    report::Paginator m_live;
    report::Paginator m_replay;
    bool m_keep;
    std::vector<report::Paginator::State> m_starts;
    std::deque<std::pair<int, report::Page>> m_cache;
    int m_known = 0;
    bool m_complete = false;
};

// Labels: a grid of cells per page, each laid out from its row's HTML.
class LabelPages final : public PagesBase {
public:
    LabelPages(const RenderedReport::Source& src, std::shared_ptr<const QHash<QString, QImage>> pictures,
               const QString& folder, QSizeF page, const LabelGrid& grid)
        : PagesBase(page), m_src(src), m_ctx(std::move(pictures), folder),
          m_styles(std::make_shared<report::StyleResolver>(src.sheet, rootStyle())), m_grid(grid) {
        const int n = labelCount(src);
        // Rounded up: 50 labels at 24 per page give (50 + 23) / 24 = 3 pages, and no labels give
        // 0.
        m_pages = (n + grid.perPage() - 1) / grid.perPage();
        m_labels = n;
    }

    // One label for each row of the source connection; a negative source means that the report has
    // none.
    static int labelCount(const RenderedReport::Source& src) {
        return src.labelSource < 0 ? 0 : int(src.model->connections()[size_t(src.labelSource)].rows.size());
    }

    // The page count follows from the row count, so nothing is laid out ahead; the cells are laid
    // out while painting.
    int known() const override { return m_pages; }
    bool complete() const override { return true; }
    bool layoutMore(int) override { return false; }
    bool reach(int index) override { return index < m_pages; }

    void paintBody(QPainter& p, int index) override {
        // At 24 labels per page, page index 2 starts with label 48; the last page stops at
        // m_labels and leaves its other cells empty.
        const int first = index * m_grid.perPage();
        for (int k = 0; k < m_grid.perPage() && first + k < m_labels; ++k) {
            const QString html = TemplateCursor(m_src.tmpl, m_src.model, m_src.labelSource, first + k).readAll();
            // Tags of one goods item repeat: each text is laid out once.
            const QSizeF inner(m_grid.w - 2 * m_grid.pad, m_grid.h - 2 * m_grid.pad);
            if (html != m_lastHtml || m_lastOps.empty()) {
                // The height is practically endless, so the whole label comes out as one page;
                // what does not fit is cut off by the clip below and not moved to a next page.
                report::Paginator pager(report::FlowSource(html, m_styles), QSizeF(inner.width(), 1e7), m_ctx);
                m_lastOps = pager.nextPage().value_or(report::Page());
                m_lastHtml = html;
            }
            // Cells fill row by row: with 3 columns, k = 4 is column 1 of row 1, both counted from
            // 0.
            const QPointF at((k % m_grid.cols) * (m_grid.w + m_grid.gx), (k / m_grid.cols) * (m_grid.h + m_grid.gy));
            const QPointF content = at + QPointF(m_grid.pad, m_grid.pad);
            p.save();
            p.setClipRect(QRectF(content, inner), Qt::IntersectClip);
            p.translate(content);
            report::paintPage(p, m_lastOps);
            p.restore();
            // Drawn after the restore, since the clip to the padded inside would cut the frame
            // off.
            if (m_grid.frame > 0) {
                // Lines to cut along, centred on the label's edges.
                p.save();
                p.setPen(QPen(QColor(80, 80, 80), m_grid.frame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(at, QSizeF(m_grid.w, m_grid.h)));
                p.restore();
            }
        }
    }

private:
    RenderedReport::Source m_src;
    report::LayoutContext m_ctx;
    std::shared_ptr<report::StyleResolver> m_styles;
    LabelGrid m_grid;
    int m_pages = 0;
    int m_labels = 0;
    QString m_lastHtml;
    report::Page m_lastOps;
};

} // namespace

// The document keeps only the pointer, so `pictures` must outlive it.
ReportDocument::ReportDocument(const QHash<QString, QImage>* pictures, const QString& baseFolder, QObject* parent)
    : QTextDocument(parent), m_pictures(pictures) {
    documentLayout()->setPaintDevice(layoutDevice());
    // Without the slash at the end, a relative name would replace the folder's last part instead
    // of being looked up inside it.
    if (!baseFolder.isEmpty())
        setBaseUrl(
            QUrl::fromLocalFile(baseFolder.endsWith(QLatin1Char('/')) ? baseFolder : baseFolder + QLatin1Char('/')));
}

QVariant ReportDocument::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::ImageResource) {
        const QString scheme = name.scheme().toLower();
        // The path of the address is the key into the report's pictures; an unknown key gives a
        // transparent pixel.
        if (scheme == QLatin1String("pic")) {
            const QImage img = m_pictures ? m_pictures->value(name.path()) : QImage();
            return img.isNull() ? blank() : img;
        }
        // The path is the code itself; an invalid one gives a white picture of the usual size.
        if (scheme == QLatin1String("ean13"))
            return ean13::image(name.path());
        // A file beside the program; a missing one leaves its place blank
        // instead of the broken-image sign.
        const QVariant v = QTextDocument::loadResource(type, name);
        return v.isValid() ? v : QVariant(blank());
    }
    return QTextDocument::loadResource(type, name);
}

// The pictures are put into a shared constant map, so each page sequence can hold them without a
// copy.
RenderedReport::RenderedReport(const ReportDefinition& def, Source source, QHash<QString, QImage> pictures,
                               QString baseFolder)
    : m_def(def), m_src(std::move(source)),
      m_pictures(std::make_shared<const QHash<QString, QImage>>(std::move(pictures))),
      m_baseFolder(std::move(baseFolder)) {}

RenderedReport::~RenderedReport() = default;

namespace {

// The body of a page in layout pixels: the paper inside its margins, less
// the foot that holds the page number.
QSizeF bodySize(const ReportDefinition& def, const QPageLayout& layout) {
    const QRectF r = layout.paintRect(QPageLayout::Millimeter);
    double h = r.height();
    // Only a flowing report with a page number text gives up the 6 mm; labels use the full height.
    if (!def.label.enabled && !def.page.pageNumbers.isEmpty())
        h -= kFooterMm;
    return QSizeF(mmToPx(r.width()), mmToPx(h));
}

} // namespace

// `keepStates` is for callers that go back to earlier pages; a single pass forward does without
// and saves the memory.
std::unique_ptr<ReportPages> RenderedReport::makePages(const QPageLayout& layout, bool keepStates) const {
    const QSizeF body = bodySize(m_def, layout);
    if (isLabels())
        return std::make_unique<LabelPages>(m_src, m_pictures, m_baseFolder, body, labelGrid(m_def.label, body));
    // Kept at 1 pixel or more, so that very wide margins cannot give the paginator an empty or
    // negative area.
    const QSizeF inner(qMax(1.0, body.width() - 2 * kDocumentMargin), qMax(1.0, body.height() - 2 * kDocumentMargin));
    return std::make_unique<FlowPages>(m_src, m_pictures, m_baseFolder, body, inner, keepStates);
}

// Without m_rest this report is already the whole one. shared_from_this requires that the object
// is held by a shared_ptr.
std::shared_ptr<const RenderedReport> RenderedReport::whole() const {
    if (!m_rest)
        return shared_from_this();
    if (!m_whole)
        m_whole = m_rest();
    return m_whole;
}

std::unique_ptr<ReportPages> RenderedReport::pages(const QPageLayout& layout) const {
    // States are kept here, so the caller may paint the pages in any order.
    return makePages(layout, true);
}

// The reference is to the kept list, which lives as long as the report; a report that is not of
// labels gives an empty list.
const QStringList& RenderedReport::labels() const {
    if (isFirstPart())
        return whole()->labels();
    if (!m_labels) {
        m_labels = std::make_unique<QStringList>();
        const int n = LabelPages::labelCount(m_src);
        for (int i = 0; isLabels() && i < n; ++i)
            *m_labels << wrapHtml(m_src.css, TemplateCursor(m_src.tmpl, m_src.model, m_src.labelSource, i).readAll());
    }
    return *m_labels;
}

const QString& RenderedReport::html() const {
    if (isFirstPart())
        return whole()->html();
    if (!m_html) {
        QString body;
        if (isLabels()) {
            const int n = LabelPages::labelCount(m_src);
            QStringList all;
            for (int i = 0; i < n; ++i)
                all << TemplateCursor(m_src.tmpl, m_src.model, m_src.labelSource, i).readAll();
            // All labels become one body, one after another, without the grid they have on paper.
            body = all.join(QLatin1Char('\n'));
        } else {
            body = TemplateCursor(m_src.tmpl, m_src.model).readAll();
        }
        m_html = std::make_unique<QString>(wrapHtml(m_src.css, body));
    }
    return *m_html;
}

// Worked out again at each call, unlike html().
QString RenderedReport::plainText() const {
    if (isFirstPart())
        return whole()->plainText();
    const auto styles = std::make_shared<report::StyleResolver>(m_src.sheet, rootStyle());
    if (!isLabels())
        return report::FlowSource(TemplateCursor(m_src.tmpl, m_src.model), styles).plainText();
    QStringList out;
    const int n = LabelPages::labelCount(m_src);
    for (int i = 0; i < n; ++i)
        out << report::FlowSource(TemplateCursor(m_src.tmpl, m_src.model, m_src.labelSource, i).readAll(), styles)
                   .plainText();
    return out.join(QLatin1Char('\n'));
}

int RenderedReport::pageCount(const QPageLayout& layout) const {
    if (isFirstPart())
        return whole()->pageCount(layout);
    // Lays out the complete report and throws the pages away, so it costs as much time as a full
    // pass.
    return makePages(layout, false)->count();
}

// `pages` must come from makePages, because the cast is not checked. `scale` takes layout pixels
// to the device: 600 dots per inch over 96 is 6.25.
void RenderedReport::paintPage(QPainter& p, ReportPages& pages, int index, double scale, int pageCount) const {
    auto& body = static_cast<PagesBase&>(pages);
    p.save();
    p.scale(scale, scale);
    // Flowing content was laid out in an area smaller by this margin on each side; the label grid
    // uses the full body.
    if (!isLabels())
        p.translate(kDocumentMargin, kDocumentMargin);
    body.paintBody(p, index);
    p.restore();
    if (isLabels() || m_def.page.pageNumbers.isEmpty())
        return;
    // "Страница 1 из …" until the pages are counted.
    QString text = m_def.page.pageNumbers;
    text.replace(QLatin1String("%1"), QString::number(index + 1));
    text.replace(QLatin1String("%2"), pageCount > 0 ? QString::number(pageCount) : QString(QChar(0x2026)));
    const QSizeF size = body.body;
    p.save();
    p.scale(scale, scale);
    QFont f = QGuiApplication::font();
    f.setPixelSize(10); // 7.5 pt at 96 dots per inch
    p.setFont(f);
    p.setPen(Qt::black);
    // The body height leaves out the foot, so the number goes into the strip that bodySize kept
    // free below it.
    p.drawText(QRectF(0, size.height(), size.width(), mmToPx(kFooterMm)), Qt::AlignRight | Qt::AlignBottom, text);
    p.restore();
}

bool RenderedReport::paint(QPagedPaintDevice& device, const Progress& progress, int knownPages) const {
    if (isFirstPart())
        return whole()->paint(device, progress, knownPages);
    const QPageLayout layout = device.pageLayout();
    // A `to` of -1 means up to the end of the report.
    int from = 0, to = -1;
    // The printer counts pages from 1, and 0 means no range was chosen: pages 3 to 5 become 2 to 4
    // here.
    if (auto* printer = dynamic_cast<QPrinter*>(&device); printer && printer->fromPage() > 0) {
        from = printer->fromPage() - 1;
        if (printer->toPage() > 0)
            to = printer->toPage() - 1;
    }
    // Pages are painted as they are laid out, one at a time; a count first
    // only when the page numbers show it.
    const bool needCount = isLabels() || m_def.page.pageNumbers.contains(QLatin1String("%2"));
    std::unique_ptr<ReportPages> stream = makePages(layout, false);
    // The caller's count belongs to the report's own page layout; on any other paper the pages may
    // break differently, so it is not used.
    int total = layout.isEquivalentTo(pageLayout()) ? knownPages : 0;
    if (needCount && total <= 0) {
        // Counted on a sequence of its own, as `stream` keeps no states and has to start from the
        // first page. Progress can stop the run here, before anything is painted.
        auto counter = makePages(layout, false);
        for (bool more = true; more;) {
            more = counter->layoutMore(100);
            if (progress && !progress(counter->known(), 0, true))
                return false;
        }
        total = counter->known();
    }
    QPainter p(&device);
    if (!p.isActive())
        return false;
    const double scale = device.logicalDpiX() / ReportDocument::kDpi;
    // A range past the end is cut to the real count: `to` 9 with 4 pages gives 3. If neither is
    // known, -1 lets the loop run until reach fails.
    const int last = to >= 0 ? (total > 0 ? qMin(to, total - 1) : to) : (total > 0 ? total - 1 : -1);
    bool stopped = false;
    for (int i = from; last < 0 || i <= last; ++i) {
        // With a range that starts later, the first call also lays out the pages before it,
        // without painting them.
        if (!stream->reach(i))
            break;
        // The painter starts on an open page, so a new one is needed only between pages.
        if (i > from)
            device.newPage();
        paintPage(p, *stream, i, scale, total);
        // A total of 0 tells the callback that the number of pages is not known.
        if (progress && !progress(i - from + 1, last >= 0 ? last - from + 1 : 0, false)) {
            stopped = true;
            break;
        }
    }
    if (stopped)
        if (auto* printer = dynamic_cast<QPrinter*>(&device))
            printer->abort(); // nothing of a stopped run reaches the printer
    return p.end() && !stopped;
}

bool RenderedReport::exportPdf(const QString& path, const Progress& progress, int knownPages) const {
    // Written beside the target and put in its place once complete: a
    // report stopped half-way or failed leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool ok;
    {
        // The writer lives in its own block, so it is gone before the file is committed or
        // cancelled.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Lorvane"));
        writer.setTitle(m_def.name);
        // Set before painting, because paint takes the layout from the device; being the report's
        // own, it also lets `knownPages` count.
        writer.setPageLayout(pageLayout());
        ok = paint(writer, progress, knownPages);
    }
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool RenderedReport::exportOdt(const QString& path) const {
    if (isFirstPart())
        return whole()->exportOdt(path);
    // Labels have no OpenDocument form, so the export reports failure and writes nothing.
    if (isLabels())
        return false;
    // This export goes through a QTextDocument and not the paginator, so its page breaks need not
    // match the printed ones.
    ReportDocument doc(m_pictures.get(), m_baseFolder);
    doc.setHtml(html());
    // The format is named outright, so the file's suffix does not decide it.
    QTextDocumentWriter writer(path, "odf");
    return writer.write(&doc);
}

QImage RenderedReport::pageImage(int index, int dpi) const {
    if (isFirstPart())
        return whole()->pageImage(index, dpi);
    const QPageLayout layout = pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    QImage img(full.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    auto seq = makePages(layout, false);
    // The extra pass over the report is made only when the page number text shows the total.
    const int total = m_def.page.pageNumbers.contains(QLatin1String("%2")) ? makePages(layout, false)->count() : 0;
    // A page past the end gives an empty white sheet.
    if (!seq->reach(index))
        return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The image covers the whole paper, while paintPage draws from the corner inside the margins.
    p.translate(layout.paintRectPixels(dpi).topLeft());
    paintPage(p, *seq, index, dpi / ReportDocument::kDpi, total);
    return img;
}

} // namespace lv::ui
