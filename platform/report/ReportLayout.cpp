#include "platform/report/ReportLayout.h"

#include "platform/report/Ean13.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <numeric>

namespace lv::ui::report {

// ---------------------------------------------------------------- painting

void paintOps(QPainter& p, const Ops& ops, const QPointF& offset, const QRectF& clip) {
    if (!clip.isEmpty()) {
        p.save();
        p.setClipRect(clip, Qt::IntersectClip);
    }
    for (const DrawOp& op : ops) {
        const bool clipped = !op.clip.isEmpty();
        if (clipped) {
            p.save();
            p.setClipRect(op.clip.translated(offset), Qt::IntersectClip);
        }
        switch (op.kind) {
        case DrawOp::Text:
            if (op.stretch != 1) {
                p.save();
                p.translate(op.pos + offset);
                p.scale(op.stretch, 1);
                op.face->draw(p, QPointF(0, 0), op.text, op.color, op.underline, op.strike);
                p.restore();
            } else {
                op.face->draw(p, op.pos + offset, op.text, op.color, op.underline, op.strike);
            }
            break;
        case DrawOp::Fill:
            p.fillRect(op.rect.translated(offset), op.color);
            break;
        case DrawOp::Line:
            p.setPen(QPen(op.color, op.width, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(op.line.translated(offset));
            break;
        case DrawOp::Frame:
            p.setPen(QPen(op.color, op.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRect(op.rect.translated(offset));
            break;
        case DrawOp::Image:
            if (op.image)
                p.drawImage(op.rect.translated(offset), *op.image);
            break;
        }
        if (clipped)
            p.restore();
    }
    if (!clip.isEmpty())
        p.restore();
}

void appendOps(Ops& to, Ops&& from, const QPointF& offset, const QRectF& clip) {
    to.reserve(to.size() + from.size());
    for (DrawOp& o : from) {
        o.pos += offset;
        o.rect.translate(offset);
        o.line.translate(offset);
        if (!o.clip.isEmpty()) {
            o.clip.translate(offset);
            if (!clip.isEmpty())
                o.clip = o.clip.intersected(clip);
        } else {
            o.clip = clip;
        }
        to.push_back(std::move(o));
    }
    from.clear();
}

void paintPage(QPainter& p, const Page& page) {
    for (const PagePiece& piece : page)
        paintOps(p, *piece.ops, piece.offset, piece.clip);
}

// ---------------------------------------------------------------- pictures

ImageProvider::ImageProvider(std::shared_ptr<const QHash<QString, QImage>> pictures, QString baseFolder)
    : m_pictures(std::move(pictures)), m_base(std::move(baseFolder)) {}

QImage ImageProvider::image(const QString& src) {
    if (const auto it = m_cache.constFind(src); it != m_cache.constEnd())
        return *it;
    QImage img;
    if (src.startsWith(QLatin1String("pic:"), Qt::CaseInsensitive)) {
        if (m_pictures)
            img = m_pictures->value(src.mid(4));
    } else if (src.startsWith(QLatin1String("ean13:"), Qt::CaseInsensitive)) {
        img = ean13::image(src.mid(6));
    } else if (!src.isEmpty()) {
        const QUrl url(src);
        const QString path = url.isLocalFile() ? url.toLocalFile() : src;
        img = QImage(QFileInfo(path).isAbsolute() ? path : QDir(m_base).filePath(path));
    }
    // Barcodes and pictures differ from row to row: keep a bounded number.
    if (m_cache.size() > 256)
        m_cache.clear();
    m_cache.insert(src, img);
    return img;
}

// ---------------------------------------------------------------- paragraphs

namespace {

struct Atom {
    enum Kind { Word, Space, Img, Brk };
    Kind kind = Word;
    QString text;
    const InlineItem* item = nullptr;
    FaceRef face;
    double w = 0, h = 0;
    QImage img;
};

struct Placed {
    const Atom* atom;
    QString text; // a part of a word broken across lines
    double x;
    double w;
    double stretch = 1;
};

// How far a word is narrowed to keep it whole on its line (a number in a
// narrow column) before it is broken instead.
constexpr double kMinStretch = 0.7;

bool wraps(const Style& s) {
    return s.whiteSpace == WhiteSpace::Normal || s.whiteSpace == WhiteSpace::PreWrap;
}

double valignShift(const Style& s) {
    return s.valign == VAlign::Sub ? s.fontPx * 0.3 : s.valign == VAlign::Super ? -s.fontPx * 0.45 : 0;
}

} // namespace

QSizeF BlockLayout::imageSize(const InlineItem& item, double available, QImage& img) {
    img = m_ctx.images.image(item.text);
    double w = item.width.isAuto() ? -1 : item.width.resolve(available);
    double h = item.height.isAuto() ? -1 : item.height.resolve(available);
    const QSizeF natural = img.isNull() ? QSizeF(0, 0) : QSizeF(img.size());
    if (w < 0 && h < 0)
        return natural;
    if (w < 0)
        w = natural.height() > 0 ? h * natural.width() / natural.height() : 0;
    if (h < 0)
        h = natural.width() > 0 ? w * natural.height() / natural.width() : 0;
    return {std::max(0.0, w), std::max(0.0, h)};
}

std::vector<LaidLine> BlockLayout::paragraph(const Paragraph& p, double width) {
    const Style& ps = *p.style;
    const FaceRef paraFace = m_ctx.fonts.face(p.style);
    const auto lineHeight = [&](double asc, double desc, double& baseline) {
        const double natural = asc + desc;
        double h = natural;
        if (ps.linePx > 0)
            h = ps.linePx;
        else if (ps.lineFactor > 0)
            h = natural * ps.lineFactor;
        baseline = (h - natural) / 2 + asc;
        return h;
    };
    const auto alignOffset = [&](double used) {
        switch (ps.align) {
        case Align::Right:
            return width - used;
        case Align::Center:
            return (width - used) / 2;
        default:
            return 0.0;
        }
    };
    const bool decorated = ps.background.isValid() || !p.marker.isEmpty();

    // Most cells of a report: one run of text on one line.
    if (p.items.size() == 1 && p.items[0].kind == InlineItem::Text && !decorated && ps.textIndent == 0 &&
        ps.align != Align::Justify) {
        const InlineItem& it = p.items[0];
        const Style& s = *it.style;
        const FaceRef face = m_ctx.fonts.face(it.style);
        const double w = face->width(it.text);
        if (w <= width || !wraps(s)) {
            double baseline = 0;
            LaidLine line;
            line.height = lineHeight(face->ascent(), face->lineHeight() - face->ascent(), baseline);
            if (s.background.isValid() && it.style != p.style)
                line.ops.push_back(
                    {DrawOp::Fill, {}, QRectF(alignOffset(w), 0, w, line.height), {}, {}, {}, s.background});
            DrawOp op;
            op.kind = DrawOp::Text;
            op.pos = QPointF(alignOffset(w), baseline + valignShift(s));
            op.text = it.text;
            op.face = face;
            op.color = s.color;
            op.underline = s.underline;
            op.strike = s.strike;
            line.ops.push_back(std::move(op));
            return {std::move(line)};
        }
    }

    // Atoms: words, spaces, pictures and breaks.
    std::vector<Atom> atoms;
    for (const InlineItem& it : p.items) {
        if (it.kind == InlineItem::Break) {
            atoms.push_back({Atom::Brk, {}, &it, {}, 0, 0, {}});
            continue;
        }
        if (it.kind == InlineItem::Image) {
            Atom a{Atom::Img, {}, &it, {}, 0, 0, {}};
            const QSizeF size = imageSize(it, width, a.img);
            a.w = size.width();
            a.h = size.height();
            atoms.push_back(std::move(a));
            continue;
        }
        const FaceRef face = m_ctx.fonts.face(it.style);
        if (!wraps(*it.style)) {
            atoms.push_back({Atom::Word, it.text, &it, face, face->width(it.text), 0, {}});
            continue;
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i <= it.text.size(); ++i) {
            if (i < it.text.size() && it.text[i] != QLatin1Char(' '))
                continue;
            if (i > start) {
                const QString word = it.text.mid(start, i - start);
                atoms.push_back({Atom::Word, word, &it, face, face->width(word), 0, {}});
            }
            if (i < it.text.size())
                atoms.push_back({Atom::Space, QStringLiteral(" "), &it, face, face->spaceWidth(), 0, {}});
            start = i + 1;
        }
    }

    // Lines, filled greedily.
    struct Line {
        std::vector<Placed> parts;
        bool forced = false;
    };
    std::vector<Line> lines;
    Line cur;
    double x = ps.textIndent;
    std::vector<const Atom*> spaces;
    const auto newLine = [&](bool forced) {
        cur.forced = forced;
        lines.push_back(std::move(cur));
        cur = Line();
        x = 0;
        spaces.clear();
    };
    const auto put = [&](const Atom& a, const QString& text, double w, double stretch = 1) {
        for (const Atom* s : spaces) {
            cur.parts.push_back({s, s->text, x, s->w});
            x += s->w;
        }
        spaces.clear();
        cur.parts.push_back({&a, text, x, w, stretch});
        x += w;
    };
    for (const Atom& a : atoms) {
        switch (a.kind) {
        case Atom::Brk:
            newLine(true);
            continue;
        case Atom::Space:
            if (!cur.parts.empty() || !wraps(*a.item->style))
                spaces.push_back(&a);
            continue;
        default:
            break;
        }
        double spaceW = 0;
        for (const Atom* s : spaces)
            spaceW += s->w;
        if (!cur.parts.empty() && x + spaceW + a.w > width + 0.01) {
            newLine(false);
        }
        if (cur.parts.empty() && a.kind == Atom::Word && a.w > width - x + 0.01 && a.w * kMinStretch <= width - x) {
            // A word a little longer than its line: narrowed, whole.
            put(a, a.text, width - x, (width - x) / a.w);
            continue;
        }
        if (cur.parts.empty() && a.kind == Atom::Word && a.w > width - x + 0.01 && wraps(*a.item->style)) {
            // A word far longer than the line: broken where the line ends.
            QString rest = a.text;
            while (!rest.isEmpty()) {
                qsizetype n = 1;
                double w = a.face->width(QStringView(rest).left(1));
                while (n < rest.size()) {
                    const double next = w + a.face->width(QStringView(rest).mid(n, 1));
                    if (x + next > width + 0.01)
                        break;
                    w = next;
                    ++n;
                }
                put(a, rest.left(n), w);
                rest = rest.mid(n);
                if (!rest.isEmpty())
                    newLine(false);
            }
            continue;
        }
        put(a, a.text, a.w);
    }
    newLine(true);

    std::vector<LaidLine> out;
    out.reserve(lines.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        Line& line = lines[li];
        while (!line.parts.empty() && line.parts.back().atom->kind == Atom::Space &&
               wraps(*line.parts.back().atom->item->style))
            line.parts.pop_back();
        double asc = 0, desc = 0;
        bool any = false;
        for (const Placed& pl : line.parts) {
            if (pl.atom->kind == Atom::Img) {
                asc = std::max(asc, pl.atom->h);
            } else {
                asc = std::max(asc, pl.atom->face->ascent());
                desc = std::max(desc, pl.atom->face->lineHeight() - pl.atom->face->ascent());
            }
            any = true;
        }
        if (!any) {
            asc = paraFace->ascent();
            desc = paraFace->lineHeight() - paraFace->ascent();
        }
        double baseline = 0;
        LaidLine laid;
        laid.height = lineHeight(asc, desc, baseline);
        const double used = line.parts.empty() ? 0 : line.parts.back().x + line.parts.back().w;
        double offset = alignOffset(used);
        double extra = 0;
        if (ps.align == Align::Justify && !line.forced) {
            int gaps = 0;
            for (const Placed& pl : line.parts)
                gaps += pl.atom->kind == Atom::Space;
            extra = gaps > 0 ? (width - used) / gaps : 0;
        }
        if (ps.background.isValid())
            laid.ops.push_back({DrawOp::Fill, {}, QRectF(0, 0, width, laid.height), {}, {}, {}, ps.background});
        if (li == 0 && !p.marker.isEmpty()) {
            DrawOp m;
            m.kind = DrawOp::Text;
            m.face = paraFace;
            m.text = p.marker;
            m.color = ps.color;
            m.pos = QPointF(-paraFace->width(p.marker) - paraFace->px() / 2, baseline);
            laid.ops.push_back(std::move(m));
        }
        // Runs of one style become one piece of text.
        DrawOp run;
        const InlineItem* runItem = nullptr;
        const auto flush = [&] {
            if (runItem && !run.text.isEmpty())
                laid.ops.push_back(std::move(run));
            run = DrawOp();
            runItem = nullptr;
        };
        double shift = 0;
        for (const Placed& pl : line.parts) {
            const Atom& a = *pl.atom;
            const double px = offset + pl.x + shift;
            if (a.kind == Atom::Img) {
                flush();
                DrawOp img;
                img.kind = DrawOp::Image;
                img.rect = QRectF(px, baseline - a.h, pl.w, a.h);
                img.image = std::make_shared<const QImage>(a.img);
                if (!a.img.isNull())
                    laid.ops.push_back(std::move(img));
                continue;
            }
            const Style& s = *a.item->style;
            if (s.background.isValid() && a.item->style != p.style)
                laid.ops.push_back({DrawOp::Fill,
                                    {},
                                    QRectF(px, 0, pl.w + (a.kind == Atom::Space ? extra : 0), laid.height),
                                    {},
                                    {},
                                    {},
                                    s.background});
            if (runItem != a.item || extra > 0 || pl.stretch != 1 || run.stretch != 1) {
                flush();
                runItem = a.item;
                run.kind = DrawOp::Text;
                run.pos = QPointF(px, baseline + valignShift(s));
                run.face = a.face;
                run.color = s.color;
                run.underline = s.underline;
                run.strike = s.strike;
                run.stretch = pl.stretch;
            }
            run.text += pl.text;
            if (a.kind == Atom::Space)
                shift += extra;
        }
        flush();
        out.push_back(std::move(laid));
    }
    return out;
}

BlockLayout::Widths BlockLayout::paragraphWidths(const Paragraph& p) {
    Widths w;
    double line = p.style->textIndent;
    for (const InlineItem& it : p.items) {
        if (it.kind == InlineItem::Break) {
            w.max = std::max(w.max, line);
            line = 0;
        } else if (it.kind == InlineItem::Image) {
            QImage img;
            const double iw = imageSize(it, 0, img).width();
            line += iw;
            w.min = std::max(w.min, iw);
        } else {
            const FaceRef face = m_ctx.fonts.face(it.style);
            line += face->width(it.text);
            if (!wraps(*it.style)) {
                w.min = std::max(w.min, face->width(it.text));
                continue;
            }
            for (const QString& word : it.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                w.min = std::max(w.min, face->width(word));
        }
    }
    w.max = std::max(w.max, line);
    return w;
}

// ---------------------------------------------------------------- blocks

LaidBlock BlockLayout::block(const Block& b, double width) {
    LaidBlock out;
    const double inner = std::max(1.0, width - b.indentLeft - b.indentRight);
    const QPointF shift(b.indentLeft, 0);
    switch (b.kind) {
    case Block::Para:
        out.lines = paragraph(b.para, inner);
        break;
    case Block::Rule: {
        LaidLine line;
        line.height = 2;
        line.ops.push_back({DrawOp::Line, {}, {}, QLineF(0, 1, inner, 1), {}, {}, QColor(128, 128, 128), 1});
        out.lines.push_back(std::move(line));
        break;
    }
    case Block::Table: {
        LaidLine line;
        if (b.table)
            line.ops = table(*b.table, inner, line.height);
        out.lines.push_back(std::move(line));
        break;
    }
    }
    if (b.indentLeft != 0)
        for (LaidLine& l : out.lines) {
            Ops moved;
            appendOps(moved, std::move(l.ops), shift);
            l.ops = std::move(moved);
        }
    return out;
}

Ops BlockLayout::flow(const Flow& f, double width, double& height) {
    Ops ops;
    double y = 0;
    for (const Block& b : f) {
        y += b.spaceBefore;
        LaidBlock laid = block(b, width);
        for (LaidLine& l : laid.lines) {
            appendOps(ops, std::move(l.ops), QPointF(0, y));
            y += l.height;
        }
    }
    height = y;
    return ops;
}

BlockLayout::Widths BlockLayout::flowWidths(const Flow& f) {
    Widths w;
    for (const Block& b : f) {
        Widths bw;
        if (b.kind == Block::Para) {
            bw = paragraphWidths(b.para);
        } else if (b.kind == Block::Table && b.table) {
            std::vector<const Row*> rows;
            for (const Row& r : b.table->rows)
                rows.push_back(&r);
            const TableGeom g = geometry(b.table->spec, rows, 1e6);
            bw.min = bw.max = g.width;
        }
        w.min = std::max(w.min, bw.min + b.indentLeft + b.indentRight);
        w.max = std::max(w.max, bw.max + b.indentLeft + b.indentRight);
    }
    return w;
}

// ---------------------------------------------------------------- tables

bool BlockLayout::columnsSettled(const TableSpec& spec, const std::vector<const Row*>& sample) {
    if (spec.style->width.isAuto())
        return false;
    std::vector<bool> set;
    for (const Length& l : spec.columns)
        set.push_back(!l.isAuto());
    for (const Row* r : sample) {
        size_t c = 0;
        for (const Cell& cell : r->cells) {
            if (c >= set.size())
                set.resize(c + size_t(cell.colspan), false);
            if (cell.colspan == 1 && !cell.style->width.isAuto())
                set[c] = true;
            c += size_t(cell.colspan);
        }
    }
    return std::count(set.begin(), set.end(), false) <= 1;
}

TableGeom BlockLayout::geometry(const TableSpec& spec, const std::vector<const Row*>& sample, double available) {
    TableGeom g;
    const Style& ts = *spec.style;
    const double B = spec.border;
    g.collapsed = spec.spacing <= 0 || spec.collapse;
    const double S = g.collapsed ? 0 : spec.spacing;
    g.border = B;
    g.gap = S;
    g.edge = g.collapsed ? B / 2 : B + S;
    g.cellLine = B > 0 ? 1 : 0;
    g.inset = g.cellLine + spec.padding;
    g.borderColor = spec.borderColor;
    g.background = ts.background;

    size_t n = spec.columns.size();
    for (const Row* r : sample) {
        size_t cols = 0;
        for (const Cell& c : r->cells)
            cols += size_t(c.colspan);
        n = std::max(n, cols);
    }
    n = std::max<size_t>(n, 1);
    std::vector<Length> specW(n);
    std::copy(spec.columns.begin(), spec.columns.end(), specW.begin());
    std::vector<double> minW(n, 2 * g.inset), maxW(n, 2 * g.inset);
    for (const Row* r : sample) {
        size_t c = 0;
        for (const Cell& cell : r->cells) {
            if (c >= n)
                break;
            if (cell.colspan == 1) {
                if (specW[c].isAuto() && !cell.style->width.isAuto())
                    specW[c] = cell.style->width;
                const Widths w = flowWidths(cell.flow);
                minW[c] = std::max(minW[c], w.min + 2 * g.inset);
                maxW[c] = std::max(maxW[c], w.max + 2 * g.inset);
            }
            c += size_t(cell.colspan);
        }
    }
    const double chrome = g.collapsed ? B : 2 * B + double(n + 1) * S;
    double tableW;
    if (!ts.width.isAuto()) {
        tableW = ts.width.resolve(available);
    } else {
        tableW = chrome;
        for (size_t i = 0; i < n; ++i)
            tableW += specW[i].isAuto() ? maxW[i] : specW[i].resolve(std::max(0.0, available - chrome));
        tableW = std::min(tableW, available);
    }
    tableW = std::max(tableW, chrome + double(n));
    const double cols = tableW - chrome;

    g.colW.assign(n, 0);
    double fixed = 0, autoMin = 0, autoMax = 0;
    std::vector<size_t> autos;
    for (size_t i = 0; i < n; ++i) {
        if (specW[i].isAuto()) {
            autos.push_back(i);
            autoMin += minW[i];
            autoMax += maxW[i];
        } else {
            g.colW[i] = specW[i].resolve(cols);
            fixed += g.colW[i];
        }
    }
    if (autos.empty()) {
        // Only fixed widths: they share the table's width in proportion.
        if (fixed > 0 && (!ts.width.isAuto() || fixed > cols))
            for (double& w : g.colW)
                w *= cols / fixed;
    } else {
        double remaining = cols - fixed;
        if (remaining < autoMin) {
            // Not even the longest words fit: the fixed columns give way.
            const double room = std::max(0.0, cols - autoMin);
            if (fixed > 0)
                for (size_t i = 0; i < n; ++i)
                    if (!specW[i].isAuto())
                        g.colW[i] *= room / fixed;
            remaining = autoMin;
            for (size_t i : autos)
                g.colW[i] = minW[i];
            if (room <= 0 && autoMin > cols)
                for (size_t i : autos)
                    g.colW[i] = minW[i] * cols / autoMin;
        } else {
            // In proportion to their content, none below its longest word.
            std::vector<size_t> left = autos;
            double rest = remaining;
            for (bool changed = true; changed && !left.empty();) {
                changed = false;
                double sumMax = 0;
                for (size_t i : left)
                    sumMax += maxW[i];
                for (auto it = left.begin(); it != left.end(); ++it) {
                    const double share = sumMax > 0 ? rest * maxW[*it] / sumMax : rest / double(left.size());
                    if (share < minW[*it]) {
                        g.colW[*it] = minW[*it];
                        rest -= minW[*it];
                        left.erase(it);
                        changed = true;
                        break;
                    }
                }
                if (!changed) {
                    for (size_t i : left)
                        g.colW[i] = sumMax > 0 ? rest * maxW[i] / sumMax : rest / double(left.size());
                }
            }
        }
    }
    g.colX.assign(n, 0);
    double x = g.edge;
    for (size_t i = 0; i < n; ++i) {
        g.colX[i] = x;
        x += g.colW[i] + S;
    }
    g.width = g.colX[n - 1] + g.colW[n - 1] + (g.collapsed ? B / 2 : S + B);
    if (spec.placement == Align::Center)
        g.x = std::max(0.0, (available - g.width) / 2);
    else if (spec.placement == Align::Right)
        g.x = std::max(0.0, available - g.width);
    return g;
}

LaidRows BlockLayout::rows(const TableGeom& g, const std::vector<std::shared_ptr<const Row>>& group) {
    const int n = int(g.colW.size());
    const int R = int(group.size());
    struct PlacedCell {
        const Cell* cell;
        int r, c, cs, rs;
        Ops ops;
        double h;
    };
    std::vector<std::vector<bool>> taken(size_t(R), std::vector<bool>(size_t(n), false));
    std::vector<PlacedCell> cells;
    const auto cellLeft = [&](int c) { return g.colX[size_t(c)]; };
    const auto cellRight = [&](int c) { return g.colX[size_t(c)] + g.colW[size_t(c)]; };
    for (int r = 0; r < R; ++r) {
        int c = 0;
        for (const Cell& cell : group[size_t(r)]->cells) {
            while (c < n && taken[size_t(r)][size_t(c)])
                ++c;
            if (c >= n)
                break;
            const int cs = std::min(cell.colspan, n - c);
            const int rs = std::min(cell.rowspan, R - r);
            for (int i = r; i < r + rs; ++i)
                for (int j = c; j < c + cs; ++j)
                    taken[size_t(i)][size_t(j)] = true;
            const double cw = std::max(1.0, cellRight(c + cs - 1) - cellLeft(c) - 2 * g.inset);
            double h = 0;
            Ops ops = flow(cell.flow, cw, h);
            double minH = 0;
            if (cell.style->height.unit == Length::Px)
                minH = cell.style->height.value;
            cells.push_back({&cell, r, c, cs, rs, std::move(ops), std::max(h + 2 * g.inset, minH)});
            c += cs;
        }
        // Places the row leaves empty still get their borders.
        for (int j = 0; j < n; ++j)
            if (!taken[size_t(r)][size_t(j)]) {
                taken[size_t(r)][size_t(j)] = true;
                cells.push_back({nullptr, r, j, 1, 1, {}, 2 * g.inset});
            }
    }
    std::vector<double> rowH(size_t(R), 0);
    for (int r = 0; r < R; ++r) {
        const Style& rs = *group[size_t(r)]->style;
        if (rs.height.unit == Length::Px)
            rowH[size_t(r)] = rs.height.value;
    }
    for (const PlacedCell& pc : cells)
        if (pc.rs == 1)
            rowH[size_t(pc.r)] = std::max(rowH[size_t(pc.r)], pc.h);
    for (const PlacedCell& pc : cells) {
        if (pc.rs == 1)
            continue;
        double have = double(pc.rs - 1) * g.gap;
        for (int i = pc.r; i < pc.r + pc.rs; ++i)
            have += rowH[size_t(i)];
        if (pc.h > have)
            rowH[size_t(pc.r + pc.rs - 1)] += pc.h - have;
    }
    std::vector<double> rowY(size_t(R), 0);
    for (int r = 1; r < R; ++r)
        rowY[size_t(r)] = rowY[size_t(r - 1)] + rowH[size_t(r - 1)] + g.gap;

    LaidRows out;
    out.height = rowY[size_t(R - 1)] + rowH[size_t(R - 1)];
    out.head = std::all_of(group.begin(), group.end(), [](const auto& row) { return row->head; });
    const double left = cellLeft(0), right = cellRight(n - 1);
    for (int r = 0; r < R; ++r)
        if (const QColor bg = group[size_t(r)]->style->background; bg.isValid())
            out.ops.push_back(
                {DrawOp::Fill, {}, QRectF(left, rowY[size_t(r)], right - left, rowH[size_t(r)]), {}, {}, {}, bg});
    const auto box = [&](const PlacedCell& pc) {
        const double top = rowY[size_t(pc.r)];
        const double bottom = rowY[size_t(pc.r + pc.rs - 1)] + rowH[size_t(pc.r + pc.rs - 1)];
        return QRectF(cellLeft(pc.c), top, cellRight(pc.c + pc.cs - 1) - cellLeft(pc.c), bottom - top);
    };
    for (const PlacedCell& pc : cells)
        if (pc.cell && pc.cell->style->background.isValid())
            out.ops.push_back({DrawOp::Fill, {}, box(pc), {}, {}, {}, pc.cell->style->background});
    for (PlacedCell& pc : cells) {
        if (!pc.cell || pc.ops.empty())
            continue;
        const QRectF b = box(pc);
        double off = 0;
        if (pc.cell->style->valign == VAlign::Middle)
            off = (b.height() - pc.h) / 2;
        else if (pc.cell->style->valign == VAlign::Bottom)
            off = b.height() - pc.h;
        appendOps(out.ops, std::move(pc.ops), QPointF(b.left() + g.inset, b.top() + g.inset + std::max(0.0, off)));
    }
    if (g.cellLine > 0) {
        const QColor c = g.borderColor;
        const double w = g.cellLine;
        for (const PlacedCell& pc : cells) {
            const QRectF b = box(pc);
            if (!g.collapsed) {
                out.ops.push_back({DrawOp::Frame, {}, b.adjusted(w / 2, w / 2, -w / 2, -w / 2), {}, {}, {}, c, w});
                continue;
            }
            // Shared edges: each cell draws its top and left one, the last
            // column and the group's last row the rest.
            out.ops.push_back({DrawOp::Line, {}, {}, QLineF(b.topLeft(), b.topRight()), {}, {}, c, w});
            out.ops.push_back({DrawOp::Line, {}, {}, QLineF(b.topLeft(), b.bottomLeft()), {}, {}, c, w});
            if (pc.c + pc.cs == n)
                out.ops.push_back({DrawOp::Line, {}, {}, QLineF(b.topRight(), b.bottomRight()), {}, {}, c, w});
            if (pc.r + pc.rs == R)
                out.ops.push_back({DrawOp::Line, {}, {}, QLineF(b.bottomLeft(), b.bottomRight()), {}, {}, c, w});
        }
    }
    return out;
}

Ops BlockLayout::table(const TableData& t, double width, double& height) {
    std::vector<const Row*> sample;
    for (const Row& r : t.rows)
        sample.push_back(&r);
    const TableGeom g = geometry(t.spec, sample, width);
    Ops ops;
    double y = g.edge;
    std::vector<std::shared_ptr<const Row>> group;
    int spanLeft = 0;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const Row& r = t.rows[i];
        group.push_back(std::shared_ptr<const Row>(std::shared_ptr<const Row>(), &r));
        int span = 1;
        for (const Cell& c : r.cells)
            span = std::max(span, c.rowspan);
        spanLeft = std::max(spanLeft - 1, span - 1);
        if (spanLeft > 0 && i + 1 < t.rows.size())
            continue;
        LaidRows laid = rows(g, group);
        appendOps(ops, std::move(laid.ops), QPointF(g.x, y));
        y += laid.height + g.gap;
        group.clear();
        spanLeft = 0;
    }
    y += g.collapsed ? g.border / 2 : g.border;
    Ops framed;
    if (g.background.isValid())
        framed.push_back({DrawOp::Fill, {}, QRectF(g.x, 0, g.width, y), {}, {}, {}, g.background});
    framed.insert(framed.end(), ops.begin(), ops.end());
    if (g.border > 0)
        framed.push_back({DrawOp::Frame,
                          {},
                          QRectF(g.x + g.border / 2, g.border / 2, g.width - g.border, y - g.border),
                          {},
                          {},
                          {},
                          g.borderColor,
                          g.border});
    height = y;
    return framed;
}

} // namespace lv::ui::report
