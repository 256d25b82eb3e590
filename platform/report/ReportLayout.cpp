/*
 * Turns the blocks of a report flow into positioned drawing operations and paints them through
 * QPainter. BlockLayout::block hands text to paragraph(), which cuts it into atoms, fills lines
 * greedily and emits ops relative to each line's top left; flow() then stacks the lines downward,
 * and appendOps shifts them into the coordinates of whatever holds them. flowWidths and
 * paragraphWidths measure the same content without building lines, so their idea of where text may
 * break has to match paragraph(). Faces and pictures come from one LayoutContext held by
 * reference, which must outlive the BlockLayout. Painting comes last: paintPage replays finished
 * ops and measures no text.
 */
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
    // This clip is already in the moved place, so it is set as it stands, while an op's own clip
    // below still needs the offset. Both intersect with what the painter had, and each save is
    // paired with a restore so that no clip leaks into the next op or back to the caller.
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
            // The origin moves to the start of the baseline before scaling, so only the glyphs
            // shrink and the position does not. Scaling first would multiply the x of the position
            // as well.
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
        case DrawOp::Line: {
            QPen pen(op.color, op.width, Qt::SolidLine, Qt::FlatCap);
            // Dashes and dots in widths of the line: a thin cut line has
            // dashes of about a millimetre and a half.
            if (op.dash == LineStyle::Dashed)
                pen.setDashPattern({6, 4});
            else if (op.dash == LineStyle::Dotted)
                pen.setDashPattern({1, 2});
            p.setPen(pen);
            p.drawLine(op.line.translated(offset));
            break;
        }
        case DrawOp::Frame:
            p.setPen(QPen(op.color, op.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRect(op.rect.translated(offset));
            break;
        case DrawOp::Image:
            // The barcode is tested first, so an op that carries both a code and a picture is
            // painted as a barcode. With neither, nothing is drawn.
            if (!op.barcode.isEmpty())
                ean13::paint(p, op.rect.translated(offset), op.barcode);
            else if (op.image)
                p.drawImage(op.rect.translated(offset), *op.image);
            break;
        }
        if (clipped)
            p.restore();
    }
    if (!clip.isEmpty())
        p.restore();
}

// `to` and `from` must be different vectors, since pushing into the one being walked would
// invalidate the loop. `clip` is in the coordinates of `to`, which is why an op's own clip is
// shifted before the two are intersected.
void appendOps(Ops& to, Ops&& from, const QPointF& offset, const QRectF& clip) {
    to.reserve(to.size() + from.size());
    for (DrawOp& o : from) {
        // Every kind of op is moved through all its geometry. Only the member its kind uses
        // matters, and shifting the unused ones does no harm.
        o.pos += offset;
        o.rect.translate(offset);
        o.line.translate(offset);
        if (!o.clip.isEmpty()) {
            o.clip.translate(offset);
            if (!clip.isEmpty())
                o.clip = o.clip.intersected(clip);
        } else {
            // An op without a clip takes the caller's. With the default empty rectangle it stays
            // unrestricted.
            o.clip = clip;
        }
        to.push_back(std::move(o));
    }
    from.clear();
}

// The offset is applied while painting and the ops stay untouched, so one laid-out piece can stand
// on several pages at different places. `ops` is dereferenced without a test and must be set.
void paintPage(QPainter& p, const Page& page) {
    for (const PagePiece& piece : page)
        paintOps(p, *piece.ops, piece.offset, piece.clip);
}

// ---------------------------------------------------------------- pictures

ImageProvider::ImageProvider(std::shared_ptr<const QHash<QString, QImage>> pictures, QString baseFolder)
    : m_pictures(std::move(pictures)), m_base(std::move(baseFolder)) {}

// The cache is keyed by the whole source string. The result is returned by value, which is cheap
// because QImage shares its pixels until one copy is changed.
QImage ImageProvider::image(const QString& src) {
    if (const auto it = m_cache.constFind(src); it != m_cache.constEnd())
        return *it;
    QImage img;
    // Only the prefix ignores case; the name after it must match the key in the hash exactly. An
    // unknown name gives a null image.
    if (src.startsWith(QLatin1String("pic:"), Qt::CaseInsensitive)) {
        if (m_pictures)
            img = m_pictures->value(src.mid(4));
    } else if (src.startsWith(QLatin1String("ean13:"), Qt::CaseInsensitive)) {
        img = ean13::image(src.mid(6));
    } else if (!src.isEmpty()) {
        // A file URL is turned into a path first. A relative path is then taken from the base
        // folder, not from the working directory of the process.
        const QUrl url(src);
        const QString path = url.isLocalFile() ? url.toLocalFile() : src;
        img = QImage(QFileInfo(path).isAbsolute() ? path : QDir(m_base).filePath(path));
    }
    // Barcodes and pictures differ from row to row: keep a bounded number.
    if (m_cache.size() > 256)
        m_cache.clear();
    // Null images are stored too, so a missing file is looked for once and not again for each row.
    // Inserting after the clear keeps the newest entry.
    m_cache.insert(src, img);
    return img;
}

// ---------------------------------------------------------------- paragraphs

namespace {

// An atom points into the paragraph's items, and the placed parts of a line point back at atoms.
// The paragraph must therefore outlive the layout, and the vector of atoms must not grow once
// lines are being filled.
struct Atom {
    enum Kind { Word, Space, Img, Brk };
    Kind kind = Word;
    QString text;
    const InlineItem* item = nullptr;
    FaceRef face;
    double w = 0, h = 0;
    QImage img;
    QString barcode;        // Img: the code of an EAN-13 barcode
    bool softAfter = false; // Word: a piece of a word that may break after it with a hyphen
};

constexpr QChar kSoftHyphen(0x00AD);

bool isBarcode(const QString& src) {
    return src.startsWith(QLatin1String("ean13:"), Qt::CaseInsensitive);
}

struct Placed {
    // `x` counts from the left of the line before alignment and justification. `w` is the width as
    // drawn, with `stretch` already applied.
    const Atom* atom;
    QString text; // a part of a word broken across lines
    double x;
    double w;
    double stretch = 1;
};

// How far a word is narrowed to keep it whole on its line (a number in a
// narrow column) before it is broken instead.
constexpr double kMinStretch = 0.7;
// How far text that must not wrap (a price on a tag) is narrowed to stay in
// its place rather than run over its neighbours.
constexpr double kMinNoWrapStretch = 0.5;

// The factor that fits text of width `w` into `room` when it must not wrap.
double noWrapStretch(double w, double room) {
    // With room for 100, text of 150 gets 0.67 and fits exactly. Text of 300 would need 0.33,
    // stops at 0.5 and still takes 150, so callers can't rely on the result fitting. Text that
    // fits within 0.01, or a room of zero or less, gives 1.
    return w > room + 0.01 && w > 0 && room > 0 ? std::max(room / w, kMinNoWrapStretch) : 1.0;
}

bool wraps(const Style& s) {
    // Text in any other mode becomes a single atom in paragraph(), spaces included, and so can't
    // be parted between lines.
    return s.whiteSpace == WhiteSpace::Normal || s.whiteSpace == WhiteSpace::PreWrap;
}

double valignShift(const Style& s) {
    // Positive is down, so at 10 px a subscript drops by 3 and a superscript rises by 4.5. Only
    // the text moves: the height of the line is worked out without this shift.
    return s.valign == VAlign::Sub ? s.fontPx * 0.3 : s.valign == VAlign::Super ? -s.fontPx * 0.45 : 0;
}

} // namespace

QSizeF BlockLayout::imageSize(const InlineItem& item, double available, QImage& img) {
    // A barcode has no picture: it is painted in vectors where it stands.
    const bool barcode = isBarcode(item.text);
    img = barcode ? QImage() : m_ctx.images.image(item.text);
    // -1 marks an automatic side. If both are automatic the natural size is used; if one is, it
    // follows from the other, so a 200 by 100 picture with a height of 50 becomes 100 wide. A null
    // picture has no proportions, and its missing side becomes 0.
    double w = item.width.isAuto() ? -1 : item.width.resolve(available);
    double h = item.height.isAuto() ? -1 : item.height.resolve(available);
    const QSizeF natural = barcode ? QSizeF(ean13::naturalSize()) : img.isNull() ? QSizeF(0, 0) : QSizeF(img.size());
    if (w < 0 && h < 0) {
        w = natural.width();
        h = natural.height();
    } else if (w < 0) {
        w = natural.height() > 0 ? h * natural.width() / natural.height() : 0;
    } else if (h < 0) {
        h = natural.width() > 0 ? w * natural.height() / natural.width() : 0;
    }
    w = std::max(0.0, w);
    h = std::max(0.0, h);
    // A picture of any size fits the place its limits give it, in its own
    // proportions (a shop's picture on a price tag).
    const Style& s = *item.style;
    // The width limit comes first and the height limit works on its result. A picture of 100 by 50
    // with limits of 80 and 20 becomes 80 by 40, then 40 by 20. Each step scales the other side
    // too, so the second can't break the first.
    if (!s.maxWidth.isAuto() && w > 0) {
        const double limit = std::max(0.0, s.maxWidth.resolve(available));
        if (w > limit) {
            h *= limit / w;
            w = limit;
        }
    }
    // Only a limit in pixels counts here, as no available height is passed in for another unit to
    // refer to.
    if (s.maxHeight.unit == Length::Px && h > 0 && h > s.maxHeight.value) {
        w *= std::max(0.0, s.maxHeight.value) / h;
        h = std::max(0.0, s.maxHeight.value);
    }
    return {w, h};
}

// Works in three passes: items become atoms, atoms are placed on lines, and lines become ops once
// their height and alignment are known. The common single run skips all three. At least one line
// always comes back, even for a paragraph without items.
std::vector<LaidLine> BlockLayout::paragraph(const Paragraph& p, double width) {
    const Style& ps = *p.style;
    const FaceRef paraFace = m_ctx.fonts.face(p.style);
    // The difference between the wanted height and the natural one is split evenly above and below
    // the text. Ascent 12 and descent 4 with a factor of 1.5 give a height of 24 and a baseline at
    // 16. A fixed `linePx` wins over the factor.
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
    // Justified lines start at 0 like left-aligned ones, as their slack goes into the spaces
    // instead. Content wider than the line gives a negative offset: right-aligned text then sticks
    // out on the left, centred text on both sides.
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
        ps.align != Align::Justify && !p.items[0].text.contains(kSoftHyphen)) {
        const InlineItem& it = p.items[0];
        const Style& s = *it.style;
        const FaceRef face = m_ctx.fonts.face(it.style);
        const double w = face->width(it.text);
        // Text that wraps but is too wide falls through to the general path. Text that must not
        // wrap is finished here whatever its width, narrowed if needed.
        if (w <= width || !wraps(s)) {
            const double stretch = wraps(s) ? 1.0 : noWrapStretch(w, width);
            const double drawn = w * stretch;
            double baseline = 0;
            LaidLine line;
            line.height = lineHeight(face->ascent(), face->lineHeight() - face->ascent(), baseline);
            if (s.background.isValid() && it.style != p.style)
                line.ops.push_back(
                    {DrawOp::Fill, {}, QRectF(alignOffset(drawn), 0, drawn, line.height), {}, {}, {}, s.background});
            DrawOp op;
            op.kind = DrawOp::Text;
            op.stretch = stretch;
            op.pos = QPointF(alignOffset(drawn), baseline + valignShift(s));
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
            atoms.push_back({Atom::Brk, {}, &it, {}, 0, 0, {}, {}});
            continue;
        }
        if (it.kind == InlineItem::Image) {
            Atom a{Atom::Img, {}, &it, {}, 0, 0, {}, {}};
            const QSizeF size = imageSize(it, width, a.img);
            if (isBarcode(it.text))
                a.barcode = ean13::normalize(it.text.mid(6));
            a.w = size.width();
            a.h = size.height();
            atoms.push_back(std::move(a));
            continue;
        }
        const FaceRef face = m_ctx.fonts.face(it.style);
        // Soft hyphens are removed because this text is never parted, and they would otherwise be
        // measured and drawn with it.
        if (!wraps(*it.style)) {
            QString text = it.text;
            text.remove(kSoftHyphen);
            atoms.push_back({Atom::Word, text, &it, face, face->width(text), 0, {}, {}});
            continue;
        }
        qsizetype start = 0;
        // The loop runs one step past the end so that the last word is closed like the others.
        // Each blank becomes an atom of its own, so two in a row keep their double width.
        for (qsizetype i = 0; i <= it.text.size(); ++i) {
            if (i < it.text.size() && it.text[i] != QLatin1Char(' '))
                continue;
            if (i > start) {
                // A word with soft hyphens is pieces that may part at them.
                const QStringList pieces = it.text.mid(start, i - start).split(kSoftHyphen, Qt::SkipEmptyParts);
                for (qsizetype k = 0; k < pieces.size(); ++k) {
                    Atom a{Atom::Word, pieces[k], &it, face, face->width(pieces[k]), 0, {}, {}};
                    // Pieces follow each other with no Space atom between them, so they join
                    // seamlessly while they share a line. The last piece is left unmarked because
                    // a break after it is an ordinary one and shows no hyphen.
                    a.softAfter = k + 1 < pieces.size();
                    atoms.push_back(std::move(a));
                }
            }
            if (i < it.text.size())
                atoms.push_back({Atom::Space, QStringLiteral(" "), &it, face, face->spaceWidth(), 0, {}, {}});
            start = i + 1;
        }
    }

    // Lines, filled greedily.
    struct Line {
        std::vector<Placed> parts;
        // True for a line ended by a Break or by the end of the paragraph. Such a line is not
        // stretched when the text is justified.
        bool forced = false;
    };
    std::vector<Line> lines;
    Line cur;
    double x = ps.textIndent;
    std::vector<const Atom*> spaces;
    // Pending spaces are dropped, so a new line never starts with the blanks that came before the
    // break. `x` returns to 0 because the text indent belongs to the first line only.
    const auto newLine = [&](bool forced) {
        cur.forced = forced;
        lines.push_back(std::move(cur));
        cur = Line();
        x = 0;
        spaces.clear();
    };
    // Spaces wait until something follows them on the same line, so blanks at a line's end are
    // neither placed nor counted in its width.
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
        // With a width of 100, 60 used, a space of 5 and a word of 40, the sum is 105 and the word
        // moves down. The 0.01 absorbs rounding in the summed widths. An empty line is never
        // closed here, since a new one would offer no better place to something too wide.
        if (!cur.parts.empty() && x + spaceW + a.w > width + 0.01) {
            // Parting a word at its soft hyphen shows the hyphen.
            Placed& last = cur.parts.back();
            // With no space pending, the atom being placed is the next piece of the same word. The
            // hyphen is scaled like the piece it joins, and `x` grows with it so that the used
            // width stays true.
            if (spaces.empty() && last.atom->kind == Atom::Word && last.atom->softAfter) {
                const double hyphen = last.atom->face->width(QStringLiteral("-"));
                last.text += QLatin1Char('-');
                last.w += hyphen * last.stretch;
                x += hyphen * last.stretch;
            }
            newLine(false);
        }
        // The three cases for a too wide word at the start of a line are tried in order. With room
        // for 100, a word of 130 is squeezed to 0.77, since 130 * 0.7 is 91. A word of 150 would
        // need 105, so it goes on to the cases below.
        if (cur.parts.empty() && a.kind == Atom::Word && a.w > width - x + 0.01 && a.w * kMinStretch <= width - x) {
            // A word a little longer than its line: narrowed, whole.
            put(a, a.text, width - x, (width - x) / a.w);
            continue;
        }
        if (cur.parts.empty() && a.kind == Atom::Word && a.w > width - x + 0.01 && !wraps(*a.item->style)) {
            // Text that must stay on its line: narrowed further.
            const double stretch = noWrapStretch(a.w, width - x);
            put(a, a.text, a.w * stretch, stretch);
            continue;
        }
        if (cur.parts.empty() && a.kind == Atom::Word && a.w > width - x + 0.01 && wraps(*a.item->style)) {
            // A word far longer than the line: broken where the line ends.
            QString rest = a.text;
            while (!rest.isEmpty()) {
                // Each turn takes at least one character even if that is too wide, so `rest`
                // shrinks and the loop ends on a line of any width. The tail stays on the open
                // line, where the next words can join it.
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
    // Closing the last line as forced keeps it from being justified, and gives a paragraph without
    // items its one empty line.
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
                // A picture stands on the baseline: its whole height counts as ascent and it adds
                // no descent. One of 40 px beside text with a descent of 4 gives a natural height
                // of 44.
                asc = std::max(asc, pl.atom->h);
            } else {
                asc = std::max(asc, pl.atom->face->ascent());
                desc = std::max(desc, pl.atom->face->lineHeight() - pl.atom->face->ascent());
            }
            any = true;
        }
        // An empty line, such as the one between two Breaks, takes its height from the paragraph's
        // own face instead of collapsing to zero.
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
        // The slack is shared equally among the spaces: 88 used of 100 with 4 spaces adds 3 to
        // each. A line without spaces has nothing to widen and stays at the left.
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
            // The marker hangs left of the line at a negative x, half a font size away from the
            // text. It takes no room in the line, so the space for it has to come from the block's
            // indent.
            m.pos = QPointF(-paraFace->width(p.marker) - paraFace->px() / 2, baseline);
            laid.ops.push_back(std::move(m));
        }
        // Runs of one style become one piece of text.
        DrawOp run;
        const InlineItem* runItem = nullptr;
        // The run is reset after the move because its contents can't be relied on afterwards.
        // Clearing `runItem` makes the next text set up position, face and colours afresh.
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
                img.barcode = a.barcode;
                if (!a.img.isNull())
                    img.image = std::make_shared<const QImage>(a.img);
                // A picture that could not be loaded paints nothing, but its atom has already
                // taken its width and height in the line.
                if (img.image || !img.barcode.isEmpty())
                    laid.ops.push_back(std::move(img));
                continue;
            }
            const Style& s = *a.item->style;
            // The paragraph's own background was filled across the line above, so only items with
            // a different style object get a fill. It is pushed at once while the text waits in
            // `run`, so it lies beneath its text. A space's fill includes the justification, which
            // leaves no gaps in the colour.
            if (s.background.isValid() && a.item->style != p.style)
                laid.ops.push_back({DrawOp::Fill,
                                    {},
                                    QRectF(px, 0, pl.w + (a.kind == Atom::Space ? extra : 0), laid.height),
                                    {},
                                    {},
                                    {},
                                    s.background});
            // Parts of one item share an op only while they follow each other at natural widths.
            // Justified spaces are wider than the font's, and a narrowed word needs a scale of its
            // own, so in both cases every part gets its own op and position.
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

// `max` is the widest line when only Breaks end lines; `min` is the widest thing that can't be
// parted. The narrowing that paragraph() can apply to a long word is not counted on here.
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
            QString text = it.text;
            text.remove(kSoftHyphen);
            line += face->width(text);
            if (!wraps(*it.style)) {
                w.min = std::max(w.min, face->width(text));
                continue;
            }
            // A word with soft hyphens needs room for its widest piece and
            // the hyphen.
            const double hyphen = face->width(QStringLiteral("-"));
            // Pieces of 40 and 30 with a hyphen of 5 need 45: the first must have room for the
            // hyphen if the word parts there, the last never shows one.
            for (const QString& word : it.text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QStringList pieces = word.split(kSoftHyphen, Qt::SkipEmptyParts);
                if (pieces.size() <= 1) {
                    w.min = std::max(w.min, face->width(pieces.isEmpty() ? word : pieces[0]));
                    continue;
                }
                for (qsizetype k = 0; k < pieces.size(); ++k)
                    w.min = std::max(w.min, face->width(pieces[k]) + (k + 1 < pieces.size() ? hyphen : 0));
            }
        }
    }
    w.max = std::max(w.max, line);
    return w;
}

// ---------------------------------------------------------------- blocks

LaidBlock BlockLayout::block(const Block& b, double width) {
    LaidBlock out;
    // Never below 1, so indents wider than the block can't pass a zero or negative width on to the
    // layout.
    const double inner = std::max(1.0, width - b.indentLeft - b.indentRight);
    const QPointF shift(b.indentLeft, 0);
    switch (b.kind) {
    case Block::Para:
        out.lines = paragraph(b.para, inner);
        break;
    case Block::Rule: {
        // A grey line of one pixel unless the rule's top border (or its
        // border) says otherwise: a black underline, a dashed cut line.
        const BorderSide& side = b.style->side[0];
        // A negative width means the side was not set and gives 1 px. A width of 0 is a real
        // choice: nothing is drawn, but the rule still takes 2 px of height. A 3 px line gets a
        // height of 4 and runs through its middle at 2.
        const double w = side.width >= 0 ? side.width : 1;
        LaidLine line;
        line.height = std::max(2.0, w + 1);
        if (w > 0) {
            DrawOp op{DrawOp::Line,
                      {},
                      {},
                      QLineF(0, line.height / 2, inner, line.height / 2),
                      {},
                      {},
                      side.color.isValid() ? side.color : QColor(128, 128, 128),
                      w};
            op.dash = side.style;
            line.ops.push_back(std::move(op));
        }
        out.lines.push_back(std::move(line));
        break;
    }
    case Block::Table: {
        // The whole table becomes a single line, with its height filled in by table(), so a caller
        // that places content line by line can't divide it.
        LaidLine line;
        if (b.table)
            line.ops = table(*b.table, inner, line.height);
        out.lines.push_back(std::move(line));
        break;
    }
    }
    // The lines were laid out from x 0 in the inner width. appendOps moves them so that clips
    // inside a table travel along with their content.
    if (b.indentLeft != 0)
        for (LaidLine& l : out.lines) {
            Ops moved;
            appendOps(moved, std::move(l.ops), shift);
            l.ops = std::move(moved);
        }
    return out;
}

// `height` is set on both ways out and ends at the bottom of the last line placed. Space before a
// block whose first line no longer fits is therefore not included.
Ops BlockLayout::flow(const Flow& f, double width, double& height, double limit) {
    Ops ops;
    double y = 0;
    for (const Block& b : f) {
        LaidBlock laid = block(b, width);
        double at = y + b.spaceBefore;
        for (LaidLine& l : laid.lines) {
            // What does not fit under a limit ends with the last whole line.
            if (limit >= 0 && at + l.height > limit + 0.01) {
                height = y;
                return ops;
            }
            appendOps(ops, std::move(l.ops), QPointF(0, at));
            at += l.height;
            y = at;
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
            // The table is measured in a width of 1e6 pixels, with all its rows as the sample, and
            // its resulting width serves as both `min` and `max`.
            const TableGeom g = geometry(b.table->shape, rows, 1e6);
            bw.min = bw.max = g.width;
        }
        // Blocks are stacked, so the widest one decides. A Rule has no width of its own and counts
        // with its indents only.
        w.min = std::max(w.min, bw.min + b.indentLeft + b.indentRight);
        w.max = std::max(w.max, bw.max + b.indentLeft + b.indentRight);
    }
    return w;
}

} // namespace lv::ui::report
