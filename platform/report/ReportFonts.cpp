#include "platform/report/ReportFonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace lv::ui::report {

namespace {

constexpr double kFineDpi = 1200.0;

// A device fine enough that Qt's own measures are those of the outlines.
const QPaintDevice* fineDevice() {
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(kFineDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

constexpr double kFineScale = kFineDpi / 96.0;

bool invisible(char32_t c) {
    return c == 0xad || c == 0x200b || c == 0x200c || c == 0x200d || c == 0xfeff || (c < 0x20 && c != '\t');
}

char32_t codeAt(QStringView text, qsizetype& i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        ++i;
        return QChar::surrogateToUcs4(c, text[i]);
    }
    return c.unicode();
}

} // namespace

FontFace::FontFace(const QStringList& families, double px, int weight, bool italic) : m_px(px) {
    if (families.isEmpty())
        m_font.setFamilies(QGuiApplication::font().families());
    else
        m_font.setFamilies(families);
    m_font.setPointSizeF(px * 0.75);
    m_font.setWeight(QFont::Weight(qBound(100, weight, 900)));
    m_font.setItalic(italic);
    m_font.setKerning(false);
    m_font.setHintingPreference(QFont::PreferNoHinting);
    m_raw = QRawFont::fromFont(m_font);
    if (m_raw.isValid()) {
        m_raw.setPixelSize(px);
        // A face Qt would make bold or slanted itself has no outlines of its
        // own to draw: Qt's text does that.
        const bool boldOk = weight < 600 || m_raw.weight() >= 600;
        const bool italicOk = !italic || m_raw.style() != QFont::StyleNormal;
        m_useRaw = boldOk && italicOk;
    }
    if (m_useRaw) {
        m_ascent = m_raw.ascent();
        m_descent = m_raw.descent();
        m_leading = qMax(0.0, m_raw.leading());
    } else {
        const QFontMetricsF fm(m_font, const_cast<QPaintDevice*>(fineDevice()));
        m_ascent = fm.ascent() / kFineScale;
        m_descent = fm.descent() / kFineScale;
        m_leading = qMax(0.0, fm.leading() / kFineScale);
    }
    m_low.resize(0x500);
}

FontFace::Glyph FontFace::glyph(char32_t c) {
    Glyph* slot = c < m_low.size() ? &m_low[c] : nullptr;
    if (slot && slot->advance >= 0)
        return *slot;
    if (!slot) {
        const auto it = m_high.constFind(c);
        if (it != m_high.constEnd())
            return *it;
    }
    Glyph g;
    if (invisible(c)) {
        g.advance = 0;
    } else {
        const QString s = QString::fromUcs4(&c, 1);
        if (m_useRaw) {
            const QList<quint32> idx = m_raw.glyphIndexesForString(s);
            if (idx.size() == 1 && idx[0] != 0) {
                g.index = idx[0];
                g.advance = float(m_raw.advancesForGlyphIndexes(idx, QRawFont::UseDesignMetrics).value(0).x());
            }
        }
        if (g.advance < 0) {
            const QFontMetricsF fm(m_font, const_cast<QPaintDevice*>(fineDevice()));
            g.advance = float(fm.horizontalAdvance(s) / kFineScale);
        }
    }
    if (slot)
        *slot = g;
    else
        m_high.insert(c, g);
    return g;
}

double FontFace::width(QStringView text) {
    double w = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        w += glyph(codeAt(text, i)).advance;
    return w;
}

bool FontFace::covers(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = codeAt(text, i);
        if (glyph(c).index == 0 && !invisible(c) && c != ' ')
            return false;
    }
    return true;
}

void FontFace::draw(QPainter& p, const QPointF& pos, const QString& text, const QColor& color, bool underline,
                    bool strike) {
    p.setPen(color);
    if (m_useRaw && covers(text)) {
        QList<quint32> indexes;
        QList<QPointF> positions;
        indexes.reserve(text.size());
        positions.reserve(text.size());
        double x = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char32_t c = codeAt(text, i);
            const Glyph g = glyph(c);
            if (g.index != 0) {
                indexes << g.index;
                positions << QPointF(x, 0);
            }
            x += g.advance;
        }
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        run.setUnderline(underline);
        run.setStrikeOut(strike);
        p.drawGlyphRun(pos, run);
        return;
    }
    QFont f = m_font;
    f.setUnderline(underline);
    f.setStrikeOut(strike);
    // A point size is turned into pixels at the device's resolution, and
    // the painter is scaled to the device already: the size is given so that
    // it comes to m_px layout pixels on a printer or PDF page as on the screen.
    const int dpi = p.device() ? p.device()->logicalDpiY() : 96;
    f.setPointSizeF(m_px * 72.0 / (dpi > 0 ? dpi : 96));
    p.setFont(f);
    p.drawText(pos, text);
}

FaceRef FontCache::face(const StyleRef& style) {
    auto& [keep, known] = m_byStyle[style.get()];
    if (known)
        return known;
    keep = style;
    const Style& s = *style;
    const QString key = s.families.join(QLatin1Char(',')) + QLatin1Char('|') + QString::number(s.fontPx, 'g', 6) +
                        QLatin1Char('|') + QString::number(s.weight) +
                        (s.italic ? QLatin1String("i") : QLatin1String(""));
    // Opening a face (finding and reading its font file) costs more than
    // laying out a page of a short report, and the templates use a handful of
    // faces: they are kept for the thread's later reports. A face caches its
    // glyphs as it measures, so faces are not shared between threads.
    thread_local QHash<QString, FaceRef> faces;
    if (faces.size() > 256)
        faces.clear();
    FaceRef& f = faces[key];
    if (!f)
        f = std::make_shared<FontFace>(s.families, s.fontPx, s.weight, s.italic);
    known = f;
    return f;
}

} // namespace lv::ui::report
