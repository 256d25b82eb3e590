#include "platform/report/RenderedReport.h"

#include "platform/report/Ean13.h"
#include "platform/report/ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocumentWriter>
#include <QUrl>

#include <cmath>

namespace lv::ui {

namespace {

// The paint device every report is laid out on: 96 dots per inch.
QPaintDevice* layoutDevice() {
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

QImage blank(int w = 1, int h = 1) {
    QImage img(qMax(1, w), qMax(1, h), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

} // namespace

ReportDocument::ReportDocument(const QHash<QString, QImage>* pictures, const QString& baseFolder, QObject* parent)
    : QTextDocument(parent), m_pictures(pictures) {
    documentLayout()->setPaintDevice(layoutDevice());
    if (!baseFolder.isEmpty())
        setBaseUrl(
            QUrl::fromLocalFile(baseFolder.endsWith(QLatin1Char('/')) ? baseFolder : baseFolder + QLatin1Char('/')));
}

QVariant ReportDocument::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::ImageResource) {
        const QString scheme = name.scheme().toLower();
        if (scheme == QLatin1String("pic")) {
            const QImage img = m_pictures ? m_pictures->value(name.path()) : QImage();
            return img.isNull() ? blank() : img;
        }
        if (scheme == QLatin1String("ean13"))
            return ean13::image(name.path());
        // A file beside the program; a missing one leaves its place blank
        // instead of the broken-image sign.
        const QVariant v = QTextDocument::loadResource(type, name);
        return v.isValid() ? v : QVariant(blank());
    }
    return QTextDocument::loadResource(type, name);
}

RenderedReport::RenderedReport(const ReportDefinition& def, QString html, QStringList labels,
                               QHash<QString, QImage> pictures, QString baseFolder)
    : m_def(def), m_html(std::move(html)), m_labels(std::move(labels)), m_pictures(std::move(pictures)),
      m_baseFolder(std::move(baseFolder)) {}

RenderedReport::~RenderedReport() = default;

QSizeF RenderedReport::bodySize(const QPageLayout& layout) const {
    const QRectF r = layout.paintRect(QPageLayout::Millimeter);
    double h = r.height();
    if (!isLabels() && !m_def.page.pageNumbers.isEmpty())
        h -= kFooterMm;
    return QSizeF(mmToPx(r.width()), mmToPx(h));
}

ReportDocument& RenderedReport::document(const QPageLayout& layout) const {
    const QSizeF size = bodySize(layout);
    if (!m_doc) {
        // The page size goes in before the text: set afterwards, it would lay
        // the whole document out a second time.
        m_doc = std::make_unique<ReportDocument>(&m_pictures, m_baseFolder);
        m_doc->setPageSize(size);
        m_docSize = size;
        m_doc->setHtml(m_html);
    }
    if (m_docSize != size) {
        m_doc->setPageSize(size);
        m_docSize = size;
    }
    return *m_doc;
}

QString RenderedReport::plainText() const {
    if (!isLabels())
        return document(pageLayout()).toPlainText();
    QStringList out;
    for (const QString& html : m_labels) {
        ReportDocument doc(&m_pictures, m_baseFolder);
        doc.setHtml(html);
        out << doc.toPlainText();
    }
    return out.join(QLatin1Char('\n'));
}

namespace {

struct LabelGrid {
    double w, h, gx, gy;
    int cols = 1, rows = 1;
    int perPage() const { return cols * rows; }
};

LabelGrid labelGrid(const LabelLayout& l, const QSizeF& area) {
    LabelGrid g{mmToPx(l.sizeMm.width()), mmToPx(l.sizeMm.height()), mmToPx(l.gapMm.width()), mmToPx(l.gapMm.height())};
    if (!l.roll) {
        g.cols = qMax(1, int(std::floor((area.width() + g.gx) / (g.w + g.gx) + 1e-6)));
        g.rows = qMax(1, int(std::floor((area.height() + g.gy) / (g.h + g.gy) + 1e-6)));
    }
    return g;
}

} // namespace

int RenderedReport::pageCount(const QPageLayout& layout) const {
    if (isLabels()) {
        const int per = labelGrid(m_def.label, bodySize(layout)).perPage();
        return (int(m_labels.size()) + per - 1) / per;
    }
    return document(layout).pageCount();
}

void RenderedReport::paintPage(QPainter& p, const QPageLayout& layout, int index, double scale) const {
    const QSizeF body = bodySize(layout);
    if (isLabels()) {
        const LabelGrid g = labelGrid(m_def.label, body);
        const int first = index * g.perPage();
        std::unique_ptr<ReportDocument> doc;
        QString docHtml;
        for (int k = 0; k < g.perPage() && first + k < m_labels.size(); ++k) {
            const QString& html = m_labels[first + k];
            // Tags of one goods item repeat: lay each text out once.
            if (!doc || docHtml != html) {
                doc = std::make_unique<ReportDocument>(&m_pictures, m_baseFolder);
                doc->setDocumentMargin(0);
                doc->setHtml(html);
                doc->setTextWidth(g.w);
                docHtml = html;
            }
            const QRectF cell(0, 0, g.w, g.h);
            p.save();
            p.scale(scale, scale);
            p.translate((k % g.cols) * (g.w + g.gx), (k / g.cols) * (g.h + g.gy));
            p.setClipRect(cell);
            doc->drawContents(&p, cell);
            p.restore();
        }
        return;
    }
    ReportDocument& doc = document(layout);
    p.save();
    p.scale(scale, scale);
    p.setClipRect(QRectF(QPointF(0, 0), body));
    p.translate(0, -index * body.height());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, index * body.height(), body.width(), body.height());
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
    if (!m_def.page.pageNumbers.isEmpty()) {
        QString text = m_def.page.pageNumbers;
        text.replace(QLatin1String("%1"), QString::number(index + 1));
        if (text.contains(QLatin1String("%2")))
            text.replace(QLatin1String("%2"), QString::number(doc.pageCount()));
        p.save();
        p.scale(scale, scale);
        QFont f = doc.defaultFont();
        f.setPixelSize(10); // 7.5 pt at the layout's 96 dots per inch
        p.setFont(f);
        p.drawText(QRectF(0, body.height(), body.width(), mmToPx(kFooterMm)), Qt::AlignRight | Qt::AlignBottom, text);
        p.restore();
    }
}

bool RenderedReport::paint(QPagedPaintDevice& device) const {
    const QPageLayout layout = device.pageLayout();
    int from = 0, to = pageCount(layout) - 1;
    if (auto* printer = dynamic_cast<QPrinter*>(&device); printer && printer->fromPage() > 0) {
        from = printer->fromPage() - 1;
        if (printer->toPage() > 0)
            to = qMin(to, printer->toPage() - 1);
    }
    QPainter p(&device);
    if (!p.isActive())
        return false;
    const double scale = device.logicalDpiX() / ReportDocument::kDpi;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            device.newPage();
        paintPage(p, layout, i, scale);
    }
    return p.end();
}

bool RenderedReport::exportPdf(const QString& path) const {
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Lorvane"));
    writer.setTitle(m_def.name);
    writer.setPageLayout(pageLayout());
    return paint(writer);
}

bool RenderedReport::exportOdt(const QString& path) const {
    if (isLabels())
        return false;
    QTextDocumentWriter writer(path, "odf");
    return writer.write(&document(pageLayout()));
}

QImage RenderedReport::pageImage(int index, int dpi) const {
    const QPageLayout layout = pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    QImage img(full.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(layout.paintRectPixels(dpi).topLeft());
    paintPage(p, layout, index, dpi / ReportDocument::kDpi);
    return img;
}

} // namespace lv::ui
