/*
 * Computes the styles of HTML elements for report layout from a small part of CSS.
 * StyleSheet::parse() turns CSS text into rules sorted by specificity. StyleResolver::element()
 * builds a node under its parent, and compute() layers the sources on it, from inherited values up
 * to the inline style, a later layer overriding an earlier one. Lengths become pixels at 96 to the
 * inch, apart from percentage widths and heights, which keep their unit. Elements and the styles
 * of anonymous blocks are cached by parent, and both caches are emptied together.
 */
#include "platform/report/ReportStyle.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace lv::ui::report {

namespace {

// The values index margin, padding, marginAuto and side of Style, and match the CSS order in which
// sides() and fourValues() give their results, so they can't be renumbered alone.
enum Side { Top, Right, Bottom, Left };

QString unquote(QString s) {
    s = s.trimmed();
    if (s.size() >= 2 && (s.front() == QLatin1Char('\'') || s.front() == QLatin1Char('"')) && s.back() == s.front())
        s = s.mid(1, s.size() - 2);
    return s;
}

// Four sides from one to four values, CSS order (top right bottom left).
bool sides(const QString& text, double emPx, double out[4]) {
    // Nothing is written to out until the whole text has parsed, so a bad value leaves the
    // caller's sides as they were. Percentages count against 0 and so give 0.
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 4)
        return false;
    double v[4];
    for (int i = 0; i < parts.size(); ++i) {
        // Zero here; for margins apply() records the auto separately in marginAuto.
        if (parts[i] == QLatin1String("auto"))
            v[i] = 0;
        else if (!parseLength(parts[i], emPx, 0, v[i]))
            return false;
    }
    switch (parts.size()) {
    case 1:
        out[0] = out[1] = out[2] = out[3] = v[0];
        break;
    case 2:
        out[0] = out[2] = v[0];
        out[1] = out[3] = v[1];
        break;
    case 3:
        out[0] = v[0];
        out[1] = out[3] = v[1];
        out[2] = v[2];
        break;
    default:
        std::copy(v, v + 4, out);
    }
    return true;
}

// Scale factors of the size keywords, as Qt's rich text has them.
double keywordFactor(const QString& k, bool& ok) {
    ok = true;
    if (k == QLatin1String("xx-small") || k == QLatin1String("x-small"))
        return 0.7;
    if (k == QLatin1String("small"))
        return 0.8;
    if (k == QLatin1String("medium"))
        return 1.0;
    if (k == QLatin1String("large"))
        return 1.2;
    if (k == QLatin1String("x-large"))
        return 1.5;
    if (k == QLatin1String("xx-large"))
        return 2.0;
    ok = false;
    return 1.0;
}

// Keywords scale the base size, while smaller, larger, em and % scale the parent's. With a base of
// 16 and a parent of 12, "large" gives 19.2, "larger" 14.4 and "150%" 18. A size that doesn't
// parse or isn't above 0 leaves fontPx alone.
void setFontSize(Style& s, const QString& v, double parentPx) {
    bool ok = false;
    const double f = keywordFactor(v, ok);
    if (ok) {
        s.fontPx = s.baseFontPx * f;
        return;
    }
    if (v == QLatin1String("smaller")) {
        s.fontPx = parentPx / 1.2;
        return;
    }
    if (v == QLatin1String("larger")) {
        s.fontPx = parentPx * 1.2;
        return;
    }
    double px = 0;
    if (parseLength(v, parentPx, parentPx, px) && px > 0)
        s.fontPx = px;
}

// The relative words are taken as fixed weights, whatever the parent has. Text that is no number
// converts to 0 and falls outside the range, so it changes nothing.
void setWeight(Style& s, const QString& v) {
    if (v == QLatin1String("bold") || v == QLatin1String("bolder"))
        s.weight = 700;
    else if (v == QLatin1String("normal") || v == QLatin1String("lighter"))
        s.weight = 400;
    else if (const int n = v.toInt(); n >= 100 && n <= 900)
        s.weight = n;
}

void setBorder(Style& s, const QString& v, double emPx) {
    for (const QString& part : v.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        double px = 0;
        if (part == QLatin1String("none") || part == QLatin1String("hidden")) {
            s.borderNone = true;
        } else if (part == QLatin1String("thin")) {
            s.borderWidth = 1;
        } else if (part == QLatin1String("medium")) {
            s.borderWidth = 3;
        } else if (part == QLatin1String("thick")) {
            s.borderWidth = 5;
        } else if (parseLength(part, emPx, 0, px)) {
            s.borderWidth = px;
        } else if (const QColor c = parseColor(part); c.isValid()) {
            s.borderColor = c;
        } // the style keywords (solid, dotted, ...) draw as solid lines
    }
}

// A line style keyword: true when `k` is one.
bool lineStyle(const QString& k, BorderSide& b) {
    // The style itself isn't touched for none: the width of 0 carries the meaning. sideShorthand()
    // relies on that 0 to notice the word.
    if (k == QLatin1String("none") || k == QLatin1String("hidden")) {
        b.width = 0;
    } else if (k == QLatin1String("dashed")) {
        b.style = LineStyle::Dashed;
    } else if (k == QLatin1String("dotted")) {
        b.style = LineStyle::Dotted;
    } else if (k == QLatin1String("solid") || k == QLatin1String("double") || k == QLatin1String("groove") ||
               k == QLatin1String("ridge") || k == QLatin1String("inset") || k == QLatin1String("outset")) {
        b.style = LineStyle::Solid; // the rest of CSS's styles draw as solid lines
    } else {
        return false;
    }
    b.styleSet = true;
    return true;
}

bool lineWidth(const QString& k, double emPx, double& px) {
    if (k == QLatin1String("thin"))
        px = 1;
    else if (k == QLatin1String("medium"))
        px = 3;
    else if (k == QLatin1String("thick"))
        px = 5;
    else if (!parseLength(k, emPx, 0, px) || px < 0)
        return false;
    return true;
}

// "1px dashed #000" (any of its parts, in any order): one side anew. A side
// given without a width is a thin line, without a colour the table's or the
// text's.
BorderSide sideShorthand(const QString& v, double emPx) {
    BorderSide b;
    b.styleSet = true;
    // Remembered apart from the width, so that the order doesn't matter: "none 2px" sets the width
    // to 0, then to 2, and ends at 0 again.
    bool none = false;
    for (const QString& part : v.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        double px = 0;
        if (lineStyle(part, b))
            none = none || b.width == 0;
        else if (lineWidth(part, emPx, px))
            b.width = px;
        else if (const QColor c = parseColor(part); c.isValid())
            b.color = c;
    }
    if (none)
        b.width = 0;
    else if (b.width < 0)
        b.width = 1;
    return b;
}

// One to four values in CSS order (top right bottom left), one for each side.
QStringList fourValues(const QString& v) {
    QStringList p = v.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (p.isEmpty() || p.size() > 4)
        return {};
    if (p.size() == 1)
        return {p[0], p[0], p[0], p[0]};
    if (p.size() == 2)
        return {p[0], p[1], p[0], p[1]};
    if (p.size() == 3)
        return {p[0], p[1], p[2], p[1]};
    return p;
}

int sideIndex(const QString& side) {
    return side == QLatin1String("top")      ? Top
           : side == QLatin1String("right")  ? Right
           : side == QLatin1String("bottom") ? Bottom
           : side == QLatin1String("left")   ? Left
                                             : -1;
}

// border-top, border-top-width, -style, -color and the same of the other
// sides; border-width, -style, -color with one to four values.
void applySide(Style& s, const QString& name, const QString& v) {
    // The number of dashes tells the forms apart: "border-top" has two parts, "border-top-width"
    // three. Longer names such as "border-top-left-radius" match neither and are ignored.
    const QStringList parts = name.split(QLatin1Char('-'));
    if (parts.size() == 2) {
        if (const int i = sideIndex(parts[1]); i >= 0) {
            // The shorthand replaces the whole side, dropping a width, style or colour set
            // earlier; the longer names further down alter the side in place.
            s.side[i] = sideShorthand(v, s.fontPx);
            return;
        }
        const QStringList values = fourValues(v);
        for (int i = 0; i < values.size(); ++i) {
            BorderSide& b = s.side[i];
            double px = 0;
            if (parts[1] == QLatin1String("width") && lineWidth(values[i], s.fontPx, px))
                b.width = px;
            else if (parts[1] == QLatin1String("style"))
                lineStyle(values[i], b);
            else if (parts[1] == QLatin1String("color"))
                b.color = parseColor(values[i]);
        }
        return;
    }
    const int i = parts.size() == 3 ? sideIndex(parts[1]) : -1;
    if (i < 0)
        return;
    BorderSide& b = s.side[i];
    double px = 0;
    if (parts[2] == QLatin1String("width") && lineWidth(v, s.fontPx, px))
        b.width = px;
    else if (parts[2] == QLatin1String("style"))
        lineStyle(v, b);
    else if (parts[2] == QLatin1String("color"))
        b.color = parseColor(v);
}

// One declaration on a style being computed.
void apply(Style& s, const QString& name, QString value, double parentPx) {
    value = value.trimmed();
    // The mark is cut off so that the value parses; it gives no extra rank, and the order of the
    // calls decides.
    if (value.endsWith(QLatin1String("!important")))
        value = value.left(value.size() - 10).trimmed();
    const QString v = value.toLower();
    // Relative lengths use the font size s has at this moment, so a font-size has to be applied
    // before the em lengths that should follow it.
    double px = 0;
    if (name == QLatin1String("font-family")) {
        QStringList families;
        for (const QString& f : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            families << unquote(f);
        if (!families.isEmpty())
            s.families = families;
    } else if (name == QLatin1String("font-size")) {
        setFontSize(s, v, parentPx);
    } else if (name == QLatin1String("font-weight")) {
        setWeight(s, v);
    } else if (name == QLatin1String("font-style")) {
        s.italic = v == QLatin1String("italic") || v == QLatin1String("oblique");
    } else if (name == QLatin1String("font")) {
        // [style] [weight] size[/line-height] family, ...
        const QStringList parts = value.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // For "italic bold 12pt/1.2 Arial, sans-serif" the loop takes the first two words and
        // stops at "12pt/1.2". The part before the slash becomes 16 px, the line height is
        // dropped, and the rest goes through font-family. "12pt" isn't mistaken for a weight
        // because toInt() gives 0 for it.
        int i = 0;
        for (; i < parts.size(); ++i) {
            const QString p = parts[i].toLower();
            if (p == QLatin1String("italic") || p == QLatin1String("oblique"))
                s.italic = true;
            else if (p == QLatin1String("bold") || p == QLatin1String("bolder") || p.toInt() >= 100)
                setWeight(s, p);
            else if (p != QLatin1String("normal"))
                break;
        }
        if (i < parts.size()) {
            setFontSize(s, parts[i].section(QLatin1Char('/'), 0, 0).toLower(), parentPx);
            apply(s, QStringLiteral("font-family"), parts.mid(i + 1).join(QLatin1Char(' ')), parentPx);
        }
    } else if (name == QLatin1String("text-decoration") || name == QLatin1String("text-decoration-line")) {
        // Both flags are set anew, so "none" clears whatever came before.
        s.underline = v.contains(QLatin1String("underline"));
        s.strike = v.contains(QLatin1String("line-through"));
    } else if (name == QLatin1String("color")) {
        if (const QColor c = parseColor(v); c.isValid())
            s.color = c;
    } else if (name == QLatin1String("background-color") || name == QLatin1String("background")) {
        // Words that are no colour are passed over, so a shorthand with an image or a repeat word
        // still gives its colour; of several colours the last stays.
        for (const QString& part : v.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (const QColor c = parseColor(part); c.isValid() || part == QLatin1String("transparent"))
                s.background = c;
    } else if (name == QLatin1String("text-align")) {
        s.align = v == QLatin1String("right")     ? Align::Right
                  : v == QLatin1String("center")  ? Align::Center
                  : v == QLatin1String("justify") ? Align::Justify
                                                  : Align::Left;
    } else if (name == QLatin1String("vertical-align")) {
        // Set for an unknown word too, which counts as top. compute() hands a row's value on to
        // its cells when this is set.
        s.valignSet = true;
        s.valign = v == QLatin1String("middle")     ? VAlign::Middle
                   : v == QLatin1String("bottom")   ? VAlign::Bottom
                   : v == QLatin1String("sub")      ? VAlign::Sub
                   : v == QLatin1String("super")    ? VAlign::Super
                   : v == QLatin1String("baseline") ? VAlign::Baseline
                                                    : VAlign::Top;
    } else if (name == QLatin1String("margin")) {
        sides(v, s.fontPx, s.margin);
        const QStringList parts = v.simplified().split(QLatin1Char(' '));
        // The second of two or three values is left and right together, so "0 auto" sets both
        // flags while sides() stores 0 for the widths.
        if (parts.size() == 1 || parts.size() == 2 || parts.size() == 3)
            s.marginAuto[Left] = s.marginAuto[Right] =
                parts.size() == 1 ? parts[0] == QLatin1String("auto") : parts[1] == QLatin1String("auto");
    } else if (name.startsWith(QLatin1String("margin-")) || name.startsWith(QLatin1String("padding-"))) {
        const bool margin = name.startsWith(QLatin1String("margin-"));
        const QString side = name.section(QLatin1Char('-'), 1);
        const int i = side == QLatin1String("top")      ? Top
                      : side == QLatin1String("right")  ? Right
                      : side == QLatin1String("bottom") ? Bottom
                      : side == QLatin1String("left")   ? Left
                                                        : -1;
        if (i < 0)
            return;
        if (margin && v == QLatin1String("auto")) {
            s.marginAuto[i] = true;
        } else if (parseLength(v, s.fontPx, 0, px)) {
            (margin ? s.margin : s.padding)[i] = px;
            if (!margin)
                s.paddingSet = true;
        }
    } else if (name == QLatin1String("padding")) {
        if (sides(v, s.fontPx, s.padding))
            s.paddingSet = true;
    } else if (name == QLatin1String("width") || name == QLatin1String("height") ||
               name == QLatin1String("max-width") || name == QLatin1String("max-height")) {
        Length& l = name == QLatin1String("width")       ? s.width
                    : name == QLatin1String("height")    ? s.height
                    : name == QLatin1String("max-width") ? s.maxWidth
                                                         : s.maxHeight;
        if (v == QLatin1String("none") || v == QLatin1String("auto")) {
            l = {};
            return;
        }
        // A percentage is kept as it is, because the size it refers to isn't known here: "50%" is
        // stored as 50 with Percent, "38mm" as about 143.6 with Px.
        if (v.endsWith(QLatin1Char('%'))) {
            bool ok = false;
            const double p = v.chopped(1).toDouble(&ok);
            if (ok)
                l = {p, Length::Percent};
        } else if (parseLength(v, s.fontPx, 0, px)) {
            l = {px, Length::Px};
        }
    } else if (name == QLatin1String("text-indent")) {
        if (parseLength(v, s.fontPx, 0, px))
            s.textIndent = px;
    } else if (name == QLatin1String("line-height")) {
        // Setting one field clears the other, so the latest form given is the one in force: "1.5"
        // and "150%" give a factor of 1.5, "18px" a fixed height, and "normal" clears both.
        bool ok = false;
        const double factor = v.toDouble(&ok);
        if (ok) {
            s.lineFactor = factor;
            s.linePx = 0;
        } else if (v.endsWith(QLatin1Char('%'))) {
            s.lineFactor = v.chopped(1).toDouble() / 100.0;
            s.linePx = 0;
        } else if (parseLength(v, s.fontPx, 0, px)) {
            s.linePx = px;
            s.lineFactor = 0;
        } else if (v == QLatin1String("normal")) {
            s.lineFactor = s.linePx = 0;
        }
    } else if (name == QLatin1String("white-space")) {
        s.whiteSpace = v == QLatin1String("pre")        ? WhiteSpace::Pre
                       : v == QLatin1String("nowrap")   ? WhiteSpace::NoWrap
                       : v == QLatin1String("pre-wrap") ? WhiteSpace::PreWrap
                                                        : WhiteSpace::Normal;
    } else if (name == QLatin1String("page-break-before") || name == QLatin1String("break-before")) {
        s.breakBefore = v == QLatin1String("always") || v == QLatin1String("page");
    } else if (name == QLatin1String("page-break-after") || name == QLatin1String("break-after")) {
        s.breakAfter = v == QLatin1String("always") || v == QLatin1String("page");
    } else if (name == QLatin1String("border")) {
        // A table's frame; a cell's four sides.
        setBorder(s, v, s.fontPx);
        // No tag is known here, so both readings are kept: the frame from setBorder() and the four
        // sides.
        const BorderSide all = sideShorthand(v, s.fontPx);
        std::fill(std::begin(s.side), std::end(s.side), all);
    } else if (name == QLatin1String("border-collapse")) {
        // Has to be tested before the "border-" prefix below, which would take this name too.
        s.collapse = v == QLatin1String("collapse");
    } else if (name.startsWith(QLatin1String("border-"))) {
        // For the frame the first value speaks for all sides; applySide() then reads the full list
        // for the cell sides, so "1px 2px" gives a frame of 1 and sides of 1 and 2.
        if (name == QLatin1String("border-width")) {
            if (parseLength(v.section(QLatin1Char(' '), 0, 0), s.fontPx, 0, px))
                s.borderWidth = px;
        } else if (name == QLatin1String("border-color")) {
            if (const QColor c = parseColor(v.section(QLatin1Char(' '), 0, 0)); c.isValid())
                s.borderColor = c;
        } else if (name == QLatin1String("border-style")) {
            s.borderNone = v == QLatin1String("none") || v == QLatin1String("hidden");
        }
        applySide(s, name, v);
    } else if (name == QLatin1String("display")) {
        s.hidden = v == QLatin1String("none");
    }
}

// The defaults of a tag, as Qt's rich text has them.
void tagDefaults(Style& s, const QString& tag, double parentPx) {
    static const QHash<QString, std::pair<double, std::pair<double, double>>> headings = {
        {QStringLiteral("h1"), {2.0, {18, 12}}}, {QStringLiteral("h2"), {1.5, {16, 12}}},
        {QStringLiteral("h3"), {1.2, {14, 12}}}, {QStringLiteral("h4"), {1.0, {12, 12}}},
        {QStringLiteral("h5"), {0.8, {12, 4}}},  {QStringLiteral("h6"), {0.7, {12, 4}}}};
    // An h2 under a 12 px parent becomes 18 px bold with margins of 16 above and 12 below, in
    // pixels that don't grow with the font.
    if (const auto h = headings.constFind(tag); h != headings.constEnd()) {
        s.fontPx = parentPx * h->first;
        s.weight = 700;
        s.margin[Top] = h->second.first;
        s.margin[Bottom] = h->second.second;
        return;
    }
    const auto is = [&](std::initializer_list<const char*> tags) {
        return std::any_of(tags.begin(), tags.end(), [&](const char* t) { return tag == QLatin1String(t); });
    };
    if (is({"p", "ul", "ol", "dl"})) {
        s.margin[Top] = s.margin[Bottom] = 12;
        if (!is({"p"}))
            s.margin[Left] = 40;
    } else if (is({"b", "strong", "th"})) {
        s.weight = 700;
        if (tag == QLatin1String("th"))
            s.align = Align::Center;
    } else if (is({"i", "em", "cite", "var", "dfn", "address"})) {
        s.italic = true;
    } else if (is({"u", "ins"})) {
        s.underline = true;
    } else if (is({"s", "strike", "del"})) {
        s.strike = true;
    } else if (is({"code", "tt", "kbd", "samp"})) {
        s.families = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
    } else if (tag == QLatin1String("pre")) {
        s.families = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
        s.whiteSpace = WhiteSpace::Pre;
        s.margin[Top] = s.margin[Bottom] = 12;
    } else if (tag == QLatin1String("big")) {
        s.fontPx = parentPx * 1.2;
    } else if (tag == QLatin1String("small")) {
        s.fontPx = parentPx * 0.8;
    } else if (is({"sub", "sup"})) {
        s.valign = tag == QLatin1String("sub") ? VAlign::Sub : VAlign::Super;
        s.valignSet = true;
        s.fontPx = parentPx * 2 / 3;
    } else if (tag == QLatin1String("center")) {
        s.align = Align::Center;
    } else if (tag == QLatin1String("blockquote")) {
        s.margin[Top] = s.margin[Bottom] = 12;
        s.margin[Left] = s.margin[Right] = 40;
    } else if (tag == QLatin1String("hr")) {
        s.margin[Top] = s.margin[Bottom] = 6;
    } else if (tag == QLatin1String("nobr")) {
        s.whiteSpace = WhiteSpace::NoWrap;
    }
}

// Attributes that set what CSS would (align="right", bgcolor, width, ...).
void attributeStyle(Style& s, const QString& tag, const QHash<QString, QString>& a, double parentPx) {
    // On a table or an image, align places the box itself, so it isn't taken as text alignment.
    const QString align = a.value(QStringLiteral("align")).toLower();
    if (!align.isEmpty() && tag != QLatin1String("table") && tag != QLatin1String("img"))
        apply(s, QStringLiteral("text-align"), align, parentPx);
    if (const QString valign = a.value(QStringLiteral("valign")).toLower(); !valign.isEmpty())
        apply(s, QStringLiteral("vertical-align"), valign, parentPx);
    if (const QString bg = a.value(QStringLiteral("bgcolor")); !bg.isEmpty())
        s.background = parseColor(bg);
    for (const char* dim : {"width", "height"}) {
        const QString v = a.value(QLatin1String(dim)).trimmed();
        if (v.isEmpty())
            continue;
        // A bare number is pixels; a size with its unit ("38mm") is taken as written.
        bool number = false;
        // The conversion is called for its flag: "100" succeeds and becomes "100px", while "50%"
        // and "38mm" fail and go on unchanged.
        v.toDouble(&number);
        apply(s, QLatin1String(dim), number ? v + QLatin1String("px") : v, parentPx);
    }
    if (a.contains(QStringLiteral("nowrap")))
        s.whiteSpace = WhiteSpace::NoWrap;
    if (tag == QLatin1String("font")) {
        if (const QColor c = parseColor(a.value(QStringLiteral("color"))); c.isValid())
            s.color = c;
        if (const QString face = a.value(QStringLiteral("face")); !face.isEmpty())
            apply(s, QStringLiteral("font-family"), face, parentPx);
        if (const QString size = a.value(QStringLiteral("size")).trimmed(); !size.isEmpty()) {
            // 1..7, or relative to 3 ("+1", "-1").
            static const double factors[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
            // "+1" gives 1 + 3 = 4, factor 1.2; "-1" gives 2, factor 0.8. Anything beyond 1..7 is
            // clamped, and text that is no number counts as 0 and ends at 1.
            int n = size.toInt();
            if (size.startsWith(QLatin1Char('+')) || size.startsWith(QLatin1Char('-')))
                n += 3;
            s.fontPx = s.baseFontPx * factors[std::clamp(n, 1, 7) - 1];
        }
    }
    if (tag == QLatin1String("a") && a.contains(QStringLiteral("href"))) {
        s.color = QColor(0, 0, 255);
        s.underline = true;
    }
}

QString signature(const QString& tag, const QHash<QString, QString>& attrs) {
    // Sorted because a QHash gives its keys in no fixed order, and equal attributes have to
    // produce the same text.
    QStringList keys = attrs.keys();
    keys.sort();
    QString sig = tag;
    // An attribute may be skipped only while nothing in the style depends on its value: selectors
    // match tag, class and id alone, and attributeStyle() reads none of those skipped.
    for (const QString& k : keys) {
        // Values that differ from row to row without changing the style.
        if (k == QLatin1String("src") || k == QLatin1String("alt") || k == QLatin1String("title") ||
            k == QLatin1String("name"))
            continue;
        // The presence of href matters, as it makes a link look like one, but its value doesn't,
        // so links to different places share an element. The control characters keep neighbouring
        // names and values from running together.
        sig += QChar(0x1e) + k + QChar(0x1f) + (k == QLatin1String("href") ? QString() : attrs.value(k));
    }
    return sig;
}

} // namespace

QColor parseColor(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive)) {
        // The pattern stops after the third number, so an alpha value is passed over and the
        // colour is opaque. "rgb(300, 0, 10)" becomes 255, 0, 10, and text the pattern doesn't fit
        // gives an invalid colour, which callers test with isValid().
        static const QRegularExpression re(QStringLiteral(R"(rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+))"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(t);
        if (m.hasMatch())
            return QColor(qBound(0, m.captured(1).toInt(), 255), qBound(0, m.captured(2).toInt(), 255),
                          qBound(0, m.captured(3).toInt(), 255));
        return {};
    }
    return QColor::fromString(t);
}

// Converts to pixels at 96 to the inch: "12pt" gives 16, "10mm" about 37.8, and a bare number is
// pixels already. px is written only on success, so callers can keep a value in it beforehand.
bool parseLength(const QString& text, double emPx, double percentOf, double& px) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*(-?[\d.]+)\s*(px|pt|mm|cm|in|em|ex|pc|%)?\s*$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    const QString unit = m.captured(2).toLower();
    if (unit.isEmpty() || unit == QLatin1String("px"))
        px = v;
    else if (unit == QLatin1String("pt"))
        px = v * 96.0 / 72.0;
    else if (unit == QLatin1String("pc"))
        px = v * 16.0;
    else if (unit == QLatin1String("mm"))
        px = v * 96.0 / 25.4;
    else if (unit == QLatin1String("cm"))
        px = v * 960.0 / 25.4;
    else if (unit == QLatin1String("in"))
        px = v * 96.0;
    else if (unit == QLatin1String("em"))
        px = v * emPx;
    else if (unit == QLatin1String("ex"))
        px = v * emPx / 2;
    else
        px = v * percentOf / 100.0;
    return true;
}

std::vector<std::pair<QString, QString>> parseDeclarations(const QString& text) {
    std::vector<std::pair<QString, QString>> out;
    // Order and repeats are kept, because a later declaration has to override an earlier one. A
    // piece is cut at its first colon, so a value may hold more of them; pieces with no name or no
    // colon are skipped.
    for (const QString& d : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = int(d.indexOf(QLatin1Char(':')));
        if (colon <= 0)
            continue;
        out.emplace_back(d.left(colon).trimmed().toLower(), d.mid(colon + 1).trimmed());
    }
    return out;
}

void StyleSheet::parse(const QString& cssText) {
    static const QRegularExpression comments(QStringLiteral(R"(/\*.*?\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString css = cssText;
    // Done before braces are looked for, since one inside a comment would upset the depth count.
    css.remove(comments);
    qsizetype pos = 0;
    while (pos < css.size()) {
        const qsizetype open = css.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        const QString selectors = css.mid(pos, open - pos).trimmed();
        // A block's end, nested blocks (@media) included.
        int depth = 1;
        qsizetype close = open + 1;
        for (; close < css.size() && depth > 0; ++close) {
            if (css[close] == QLatin1Char('{'))
                ++depth;
            else if (css[close] == QLatin1Char('}'))
                --depth;
        }
        // close stands one past the matching brace: in "p{a:b}" open is 1 and close is 6, so 6 - 1
        // - 2 = 3 characters are taken.
        const QString body = css.mid(open + 1, close - open - 2);
        pos = close;
        if (selectors.startsWith(QLatin1Char('@')))
            continue; // @media, @page: not for paper we lay out ourselves
        const auto decls = parseDeclarations(body);
        // Each selector of a list becomes a rule of its own with the same declarations, because
        // each has its own specificity.
        for (const QString& sel : selectors.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            Rule rule;
            rule.order = int(m_rules.size());
            rule.declarations = decls;
            bool supported = true;
            bool child = false;
            QString spaced = sel;
            spaced.replace(QLatin1Char('>'), QStringLiteral(" > "));
            for (const QString& part : spaced.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (part == QLatin1String(">")) {
                    child = true;
                    continue;
                }
                static const QRegularExpression compoundRe(
                    QStringLiteral(R"(^([A-Za-z][\w-]*|\*)?((?:[.#][\w-]+)*)$)"));
                const auto m = compoundRe.match(part);
                if (!m.hasMatch()) {
                    supported = false; // attributes, pseudo-classes: never match
                    break;
                }
                Compound c;
                c.tag = m.captured(1).toLower();
                // The flag goes on the compound after the sign: it tells matches() that the next
                // one to the left has to be the direct parent.
                c.child = child;
                child = false;
                static const QRegularExpression pieceRe(QStringLiteral(R"([.#][\w-]+)"));
                for (auto it = pieceRe.globalMatch(m.captured(2)); it.hasNext();) {
                    const QString piece = it.next().captured(0);
                    if (piece.startsWith(QLatin1Char('.')))
                        c.classes << piece.mid(1);
                    else
                        c.id = piece.mid(1);
                }
                // An id counts 100, a class 10, a tag 1: "table.list td" comes to 11 + 1 = 12.
                rule.specificity += (c.id.isEmpty() ? 0 : 100) + 10 * int(c.classes.size()) +
                                    (c.tag.isEmpty() || c.tag == QLatin1String("*") ? 0 : 1);
                rule.selector.push_back(c);
            }
            // A selector that isn't understood is dropped alone; the others of its list stay.
            // matches() needs at least one compound.
            if (supported && !rule.selector.empty())
                m_rules.push_back(std::move(rule));
        }
    }
    // Stable, so that rules of equal specificity keep the order of the text. compute() applies
    // them from first to last and the last one wins.
    std::stable_sort(m_rules.begin(), m_rules.end(),
                     [](const Rule& a, const Rule& b) { return a.specificity < b.specificity; });
}

// The root holds the style the outermost elements inherit from, and its empty parent ends the walk
// in matches(). Tag selectors start with a letter, so none can name "#root".
StyleResolver::StyleResolver(std::shared_ptr<const StyleSheet> sheet, const Style& root) : m_sheet(std::move(sheet)) {
    auto node = std::make_shared<ElementNode>();
    node->tag = QStringLiteral("#root");
    node->style = std::make_shared<const Style>(root);
    m_root = node;
}

bool StyleResolver::matches(const StyleSheet::Rule& rule, const ElementNode& node) const {
    const auto fits = [](const StyleSheet::Compound& c, const ElementNode& n) {
        if (!c.tag.isEmpty() && c.tag != QLatin1String("*") && c.tag != n.tag)
            return false;
        if (!c.id.isEmpty() && c.id != n.id)
            return false;
        for (const QString& cls : c.classes)
            if (!n.classes.contains(cls))
                return false;
        return true;
    };
    // Matched from the right: the last compound has to fit the node itself, and the earlier ones
    // are then looked for among its ancestors.
    int i = int(rule.selector.size()) - 1;
    if (!fits(rule.selector[i], node))
        return false;
    const ElementNode* at = node.parent.get();
    bool mustBeParent = rule.selector[i].child;
    for (--i; i >= 0; --i) {
        const StyleSheet::Compound& c = rule.selector[i];
        bool found = false;
        while (at) {
            const bool ok = fits(c, *at);
            // Moved on before the test, so a found ancestor isn't used again for the next
            // compound.
            at = at->parent.get();
            if (ok) {
                found = true;
                break;
            }
            // After a child sign the parent gets the one try; a plain space lets the search go
            // further up.
            if (mustBeParent)
                break;
        }
        if (!found)
            return false;
        mustBeParent = c.child;
    }
    return true;
}

StyleRef StyleResolver::compute(const ElementNode& node, const ElementRef& parent,
                                const QHash<QString, QString>& attrs) const {
    // parent and its style are used unchecked, so the outermost elements need the root as their
    // parent.
    const Style& p = *parent->style;
    auto s = std::make_shared<Style>();
    // Inherited values; the element's own start from their defaults.
    static_cast<InheritedStyle&>(*s) = p;
    // Cells take the vertical alignment of their row.
    if ((node.tag == QLatin1String("td") || node.tag == QLatin1String("th")) && p.valignSet) {
        s->valign = p.valign;
        s->valignSet = true;
    }
    // The order of the steps is the ranking: tag defaults, then attributes, then rules from low to
    // high specificity, then the inline style, each overwriting the one before. Relative font
    // sizes refer to the parent's in each step, so they replace one another and don't multiply.
    tagDefaults(*s, node.tag, p.fontPx);
    attributeStyle(*s, node.tag, attrs, p.fontPx);
    if (m_sheet)
        for (const StyleSheet::Rule& r : m_sheet->rules())
            if (matches(r, node))
                for (const auto& [name, value] : r.declarations)
                    apply(*s, name, value, p.fontPx);
    if (const auto it = attrs.constFind(QStringLiteral("style")); it != attrs.constEnd())
        for (const auto& [name, value] : parseDeclarations(*it))
            apply(*s, name, value, p.fontPx);
    // Done last, when the body's own size is final; setFontSize() and the sizes of a font tag
    // scale from this base.
    if (node.tag == QLatin1String("body") || node.tag == QLatin1String("html"))
        s->baseFontPx = s->fontPx;
    return s;
}

ElementRef StyleResolver::element(const ElementRef& parent, const QString& tag, const QHash<QString, QString>& attrs,
                                  const QString& raw) {
    // The same tag written the same way: the element met before.
    const QString rawKey = QChar(0x1d) + tag + QChar(0x1f) + raw;
    {
        // A hit by raw text returns without looking at attrs, so raw has to settle the attributes
        // completely. The raw key begins with a control character, so it can't equal a signature,
        // which begins with the tag.
        const QHash<QString, ElementRef>& children = m_cache[parent.get()];
        if (const auto it = children.constFind(rawKey); it != children.constEnd())
            return *it;
        const QString sig = signature(tag, attrs);
        if (const auto it = children.constFind(sig); it != children.constEnd()) {
            // A copy, since the clearing below destroys the table that the iterator and children
            // point into.
            const ElementRef found = *it;
            if (++m_cached > 20000) {
                m_cache.clear();
                m_inherited.clear();
                m_cached = 0;
            }
            m_cache[parent.get()].insert(rawKey, found);
            return found;
        }
    }
    const QString sig = signature(tag, attrs);
    auto node = std::make_shared<ElementNode>();
    node->parent = parent;
    node->tag = tag;
    node->classes = attrs.value(QStringLiteral("class")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    node->id = attrs.value(QStringLiteral("id"));
    // Tag, classes, id and parent have to be in place first, as matches() reads them.
    node->style = compute(*node, parent, attrs);
    // Styles that change with every row (inline styles with the row's
    // values) are computed again rather than kept without end.
    if (++m_cached > 20000) {
        m_cache.clear();
        m_inherited.clear();
        m_cached = 0;
    }
    // The key is a bare pointer. The children stored under it hold their parent through
    // node->parent, so its address can't pass to another element while the entry exists.
    QHash<QString, ElementRef>& children = m_cache[parent.get()];
    children.insert(sig, node);
    children.insert(rawKey, node);
    return node;
}

StyleRef StyleResolver::inherited(const ElementRef& parent) {
    auto& [keep, s] = m_inherited[parent.get()];
    if (!s) {
        // Holds the parent as long as the entry stands, since the key is a bare pointer here too.
        keep = parent;
        // An anonymous block keeps what is inherited and none of the rest.
        auto st = std::make_shared<Style>();
        static_cast<InheritedStyle&>(*st) = *parent->style;
        s = st;
    }
    return s;
}

} // namespace lv::ui::report
