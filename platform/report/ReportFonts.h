#pragma once

#include "platform/report/ReportStyle.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

namespace lv::ui::report {

// One face at one size, measured without hinting so that a line measures
// the same on the screen, the printer and in PDF. Text is drawn glyph by
// glyph at the positions it was measured with; characters the face lacks
// are drawn by Qt's own text with its fallback fonts.
class FontFace {
public:
    FontFace(const QStringList& families, double px, int weight, bool italic);

    double px() const { return m_px; }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double lineHeight() const { return m_ascent + m_descent + m_leading; }
    double spaceWidth() { return width(QStringView(u" ")); }
    // The advance of a stretch of text.
    double width(QStringView text);
    // Draws `text` with its baseline starting at `pos`.
    void draw(QPainter& p, const QPointF& pos, const QString& text, const QColor& color, bool underline, bool strike);

private:
    struct Glyph {
        quint32 index = 0;
        float advance = -1; // below 0: not looked up yet
    };
    Glyph glyph(char32_t c);
    bool covers(QStringView text);

    QFont m_font; // point size px * 0.75: the same size on a 96-dpi device
    QRawFont m_raw;
    bool m_useRaw = false;
    double m_px;
    double m_ascent = 0, m_descent = 0, m_leading = 0;
    std::vector<Glyph> m_low; // U+0000..U+04FF
    QHash<char32_t, Glyph> m_high;
};
using FaceRef = std::shared_ptr<FontFace>;

// The faces of one layout run (not shared between threads).
class FontCache {
public:
    FaceRef face(const StyleRef& s);

private:
    // Styles are few and shared: each is looked up by name once.
    std::unordered_map<const Style*, std::pair<StyleRef, FaceRef>> m_byStyle;
};

} // namespace lv::ui::report
