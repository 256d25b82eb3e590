/*
 * Lays out tables as drawing operations: the column widths are settled first, then the rows are
 * stacked and filled, then the lines go over them. For a table inside a cell, table() runs the
 * whole path: geometry() fixes the columns, rows() lays out each group of rows joined by rowspan,
 * and drawCellLines() ends each group with its grid. These steps share one TableGeom, which does
 * not change once geometry() has returned it, so groups laid out apart still line up. A group is
 * measured from its own top and the table's left edge; the caller moves it into place.
 */
#include "platform/report/ReportLayout.h"

#include <algorithm>
#include <tuple>
#include <utility>

// Tables: columns set from a table's first rows, rows laid out in groups
// joined by rowspan, a whole table inside a cell.

namespace lv::ui::report {

// ---------------------------------------------------------------- tables

namespace {

// A cell in its place in a group of rows; an empty one stands for a place
// the row leaves empty.
struct PlacedCell {
    const Cell* cell;
    // First row and column, then the columns and rows covered, already cut to what the table and
    // the group have.
    int r, c, cs, rs;
    Ops ops;
    // Height the cell asks for, insets included. Its box comes out taller when other cells stretch
    // the rows it covers.
    double h;
};

// One line of a cell's box as it is drawn.
struct Edge {
    double width = 0;
    QColor color;
    LineStyle style = LineStyle::Solid;
    bool operator==(const Edge& o) const = default;
};

// Where two cells meet the stronger of their lines is drawn, as CSS has it
// for collapsed borders: the wider, then solid over dashed over dotted.
const Edge& stronger(const Edge& a, const Edge& b) {
    // On a full tie the first argument wins, so the caller's order decides the colour: the cell
    // above or to the left. The style test relies on the order of the LineStyle values, the lower
    // being the stronger.
    if (a.width != b.width)
        return a.width > b.width ? a : b;
    return int(a.style) <= int(b.style) ? a : b;
}

// A side of a placed cell: what the cell says of it, the table's line where
// it says nothing.
Edge sideOf(const TableGeom& g, const PlacedCell& pc, int side) {
    // Sides are numbered 0 top, 1 right, 2 bottom, 3 left; drawCellLines() counts on this order.
    Edge e{g.cellLine, g.borderColor, LineStyle::Solid};
    if (!pc.cell)
        return e;
    const Style& st = *pc.cell->style;
    const BorderSide& b = st.side[side];
    if (!b.isSet())
        return e;
    // A negative width means the side names none, and the table's line width stays. A width of 0
    // counts as given and takes this cell's line away.
    if (b.width >= 0)
        e.width = b.width;
    else if (e.width <= 0 && b.styleSet)
        e.width = 1; // a style without a width in a table without lines
    e.style = b.style;
    // Without a colour of its own: the table's lines, else the cell's text.
    e.color = b.color.isValid() ? b.color : g.cellLine > 0 ? g.borderColor : st.color;
    return e;
}

bool ownsSides(const PlacedCell& pc) {
    return pc.cell && std::any_of(std::begin(pc.cell->style->side), std::end(pc.cell->style->side),
                                  [](const BorderSide& b) { return b.isSet(); });
}

void pushLine(Ops& ops, const QLineF& l, const Edge& e) {
    // Edges without width end here, so callers can pass them freely, as drawRuns does with its
    // empty runs.
    if (e.width <= 0)
        return;
    DrawOp op{DrawOp::Line, {}, {}, l, {}, {}, e.color, e.width};
    op.dash = e.style;
    ops.push_back(std::move(op));
}

// The lines of a group of rows: the table's grid and the cells' own sides.
void drawCellLines(const TableGeom& g, const std::vector<PlacedCell>& cells, const std::vector<double>& rowY,
                   const std::vector<double>& rowH, Ops& ops) {
    const bool own = std::any_of(cells.begin(), cells.end(), ownsSides);
    if (g.cellLine <= 0 && !own)
        return;
    const int n = int(g.colW.size());
    const int R = int(rowY.size());
    const auto left = [&](int c) { return g.colX[size_t(c)]; };
    const auto right = [&](int c) { return g.colX[size_t(c)] + g.colW[size_t(c)]; };
    const auto top = [&](int r) { return rowY[size_t(r)]; };
    const auto bottom = [&](int r) { return rowY[size_t(r)] + rowH[size_t(r)]; };
    if (!g.collapsed) {
        // Cells apart: each draws its own box.
        for (const PlacedCell& pc : cells) {
            // The box reaches the far edge of the last column and row covered, so a spanning cell
            // takes in the gaps between them.
            const QRectF b(left(pc.c), top(pc.r), right(pc.c + pc.cs - 1) - left(pc.c),
                           bottom(pc.r + pc.rs - 1) - top(pc.r));
            if (!ownsSides(pc)) {
                const double w = g.cellLine;
                // Pulled in by half the width, so that a stroke centred on the frame stays within
                // the box: a line of 1 runs 0.5 from each edge.
                if (w > 0)
                    ops.push_back(
                        {DrawOp::Frame, {}, b.adjusted(w / 2, w / 2, -w / 2, -w / 2), {}, {}, {}, g.borderColor, w});
                continue;
            }
            const Edge e[4] = {sideOf(g, pc, 0), sideOf(g, pc, 1), sideOf(g, pc, 2), sideOf(g, pc, 3)};
            pushLine(ops, QLineF(b.left(), b.top() + e[0].width / 2, b.right(), b.top() + e[0].width / 2), e[0]);
            pushLine(ops, QLineF(b.right() - e[1].width / 2, b.top(), b.right() - e[1].width / 2, b.bottom()), e[1]);
            pushLine(ops, QLineF(b.left(), b.bottom() - e[2].width / 2, b.right(), b.bottom() - e[2].width / 2), e[2]);
            pushLine(ops, QLineF(b.left() + e[3].width / 2, b.top(), b.left() + e[3].width / 2, b.bottom()), e[3]);
        }
        return;
    }
    // Shared lines: each place of the grid knows its cell; every edge
    // between two places is drawn once, the stronger side of the two, and
    // runs of the same line are drawn as one (a dashed line keeps its step).
    std::vector<int> at(size_t(R * n), -1);
    // A spanning cell writes the same index into all its places. That is how the edges inside it
    // are recognised and left out below.
    for (int i = 0; i < int(cells.size()); ++i) {
        const PlacedCell& pc = cells[size_t(i)];
        for (int r = pc.r; r < pc.r + pc.rs; ++r)
            for (int c = pc.c; c < pc.c + pc.cs; ++c)
                at[size_t(r * n + c)] = i;
    }
    const auto cellAt = [&](int r, int c) { return at[size_t(r * n + c)]; };
    const auto edge = [&](int a, int sa, int b, int sb) {
        static const Edge none;
        // Outside the group there is no cell, only an edge without width, so the outermost lines
        // take the inner cell's side alone.
        const Edge ea = a >= 0 ? sideOf(g, cells[size_t(a)], sa) : none;
        const Edge eb = b >= 0 ? sideOf(g, cells[size_t(b)], sb) : none;
        return stronger(ea, eb);
    };
    // Along each line of the grid, a run of places with the same edge is
    // drawn as one line: `edgeAt(line, i)` is the edge at the i-th place
    // along it, `span(i)` where that place begins and ends, `segment` the
    // line itself between two points along it.
    const auto drawRuns = [&](int lines, int places, const auto& edgeAt, const auto& span, const auto& segment) {
        for (int k = 0; k <= lines; ++k) {
            Edge run;
            double from = 0, to = 0;
            // Goes one turn past the last place: the empty edge there ends the run still open and
            // draws it. Three places with equal edges thus give one line, from the start of the
            // first to the end of the third.
            for (int i = 0; i <= places; ++i) {
                const Edge e = i < places ? edgeAt(k, i) : Edge{};
                if (i > 0 && e == run && e.width > 0) {
                    to = span(i).second;
                    continue;
                }
                pushLine(ops, segment(k, from, to), run);
                run = e;
                if (i < places)
                    std::tie(from, to) = span(i);
            }
        }
    };
    drawRuns(
        R, n,
        [&](int r, int c) {
            const int above = r > 0 ? cellAt(r - 1, c) : -1;
            const int below = r < R ? cellAt(r, c) : -1;
            return above != below ? edge(above, 2, below, 0) : Edge{};
        },
        [&](int c) { return std::pair(left(c), right(c)); },
        [&](int r, double from, double to) {
            // There is one more line than there are rows, and the last lies at the bottom of the
            // last row. One position serves both neighbours because collapsed tables have no gap.
            const double y = r < R ? top(r) : bottom(R - 1);
            return QLineF(from, y, to, y);
        });
    drawRuns(
        n, R,
        [&](int c, int r) {
            const int before = c > 0 ? cellAt(r, c - 1) : -1;
            const int after = c < n ? cellAt(r, c) : -1;
            return before != after ? edge(before, 1, after, 3) : Edge{};
        },
        [&](int r) { return std::pair(top(r), bottom(r)); },
        [&](int c, double from, double to) {
            const double x = c < n ? left(c) : right(n - 1);
            return QLineF(x, from, x, to);
        });
}

} // namespace

bool BlockLayout::columnsSettled(const TableSpec& shape, const std::vector<const Row*>& sample) {
    // Tells whether the sample already decides the columns. With the table's width given and at
    // most one column open, that column takes what the others leave, whatever its text, as long as
    // its longest word fits. Two open columns would share by content, which further rows could
    // change.
    if (shape.style->width.isAuto())
        return false;
    std::vector<bool> set;
    for (const Length& l : shape.columns)
        set.push_back(!l.isAuto());
    for (const Row* r : sample) {
        size_t c = 0;
        for (const Cell& cell : r->cells) {
            if (c >= set.size())
                set.resize(c + size_t(cell.colspan), false);
            // A width on a cell over several columns cannot be put down to one of them, so it
            // settles none.
            if (cell.colspan == 1 && !cell.style->width.isAuto())
                set[c] = true;
            c += size_t(cell.colspan);
        }
    }
    return std::count(set.begin(), set.end(), false) <= 1;
}

TableGeom BlockLayout::geometry(const TableSpec& shape, const std::vector<const Row*>& sample, double available) {
    TableGeom g;
    const Style& ts = *shape.style;
    const double B = shape.border;
    // Collapsed columns start in the middle of the table's border, others after the whole border
    // and one gap. With border 2 and spacing 3 the edge is 1 or 5.
    g.collapsed = shape.spacing <= 0 || shape.collapse;
    const double S = g.collapsed ? 0 : shape.spacing;
    g.border = B;
    g.gap = S;
    g.edge = g.collapsed ? B / 2 : B + S;
    g.cellLine = B > 0 ? 1 : 0;
    g.inset = g.cellLine + shape.padding;
    g.borderColor = shape.borderColor;
    g.background = ts.background;

    size_t n = shape.columns.size();
    for (const Row* r : sample) {
        size_t cols = 0;
        for (const Cell& c : r->cells)
            cols += size_t(c.colspan);
        n = std::max(n, cols);
    }
    // At least one column even for a table without rows, since the last column is read below and
    // in rows().
    n = std::max<size_t>(n, 1);
    std::vector<Length> specW(n);
    std::copy(shape.columns.begin(), shape.columns.end(), specW.begin());
    std::vector<double> minW(n, 2 * g.inset), maxW(n, 2 * g.inset);
    for (const Row* r : sample) {
        size_t c = 0;
        for (const Cell& cell : r->cells) {
            if (c >= n)
                break;
            // Cells over several columns are not measured, as their width belongs to no single
            // column. The table's own column widths go first, then the first sampled cell that
            // names one.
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
    // Width taken by border and gaps. With border 1, spacing 2 and three columns it is 2 + 4 * 2 =
    // 10; collapsed it is 1, half a border on each side.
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
    // Leaves at least one unit per column on average, so there is a positive width to divide
    // below. The table can become wider than the space available through this.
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
    // Columns of 50 and 100 in a width of 300 are doubled to 100 and 200. A table without a width
    // of its own is only shrunk this way, not stretched.
    if (autos.empty()) {
        // Only fixed widths: they share the table's width in proportion.
        if (fixed > 0 && (!ts.width.isAuto() || fixed > cols))
            for (double& w : g.colW)
                w *= cols / fixed;
    } else {
        double remaining = cols - fixed;
        // Say the fixed columns ask for 80 of 100 and the others need 40. That leaves a room of
        // 60, so the fixed ones shrink by 60/80 and the others get exactly their minimum.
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
            // The minimums alone are too wide: the fixed columns are at zero by now, and the
            // others shrink in proportion until they fill the width.
            if (room <= 0 && autoMin > cols)
                for (size_t i : autos)
                    g.colW[i] = minW[i] * cols / autoMin;
        } else {
            // In proportion to their content, none below its longest word.
            std::vector<size_t> left = autos;
            double rest = remaining;
            // Holding a column at its minimum changes the shares of the others, so each pass
            // settles one and starts again. With 100 to share, maximums 10 and 190 and minimums 20
            // and 50, the first would get 5; it is held at 20 and the second takes 80.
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
                        // Erasing invalidates the iterator, so the inner loop has to be left at
                        // once.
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
    // A table wider than the space starts at 0 instead of reaching out to the left.
    if (shape.placement == Align::Center)
        g.x = std::max(0.0, (available - g.width) / 2);
    else if (shape.placement == Align::Right)
        g.x = std::max(0.0, available - g.width);
    return g;
}

// Lays out one group, which must hold at least one row; a rowspan reaching past its end is cut.
// Cells are placed first, heights follow from them, and drawing comes last because fills and
// alignment need the final heights.
LaidRows BlockLayout::rows(const TableGeom& g, const std::vector<std::shared_ptr<const Row>>& group) {
    const int n = int(g.colW.size());
    const int R = int(group.size());
    std::vector<std::vector<bool>> taken(size_t(R), std::vector<bool>(size_t(n), false));
    std::vector<PlacedCell> cells;
    const auto cellLeft = [&](int c) { return g.colX[size_t(c)]; };
    const auto cellRight = [&](int c) { return g.colX[size_t(c)] + g.colW[size_t(c)]; };
    for (int r = 0; r < R; ++r) {
        int c = 0;
        for (const Cell& cell : group[size_t(r)]->cells) {
            // Places claimed by a rowspan from above are stepped over: with column 0 taken, the
            // row's first cell lands in column 1. Cells that find no column left are dropped, as
            // the columns no longer grow here.
            while (c < n && taken[size_t(r)][size_t(c)])
                ++c;
            if (c >= n)
                break;
            const int cs = std::min(cell.colspan, n - c);
            const int rs = std::min(cell.rowspan, R - r);
            for (int i = r; i < r + rs; ++i)
                for (int j = c; j < c + cs; ++j)
                    taken[size_t(i)][size_t(j)] = true;
            // Kept at 1 or more, as a squeezed column can be narrower than its insets.
            const double cw = std::max(1.0, cellRight(c + cs - 1) - cellLeft(c) - 2 * g.inset);
            double h = 0;
            const Length& most = cell.style->maxHeight;
            // The maximum height is meant for the whole box, so the insets come off first; -1 is
            // passed when there is no maximum in pixels.
            Ops ops = flow(cell.flow, cw, h, most.unit == Length::Px ? std::max(0.0, most.value - 2 * g.inset) : -1);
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
    // Cells of a single row go first, for only then is it known what a spanning cell still lacks.
    for (const PlacedCell& pc : cells)
        if (pc.rs == 1)
            rowH[size_t(pc.r)] = std::max(rowH[size_t(pc.r)], pc.h);
    for (const PlacedCell& pc : cells) {
        if (pc.rs == 1)
            continue;
        // What is lacking goes to the last row covered. A cell of 50 over two rows of 20 with a
        // gap of 2 has 42, so the second row becomes 28. Spanning cells after it already count the
        // grown row.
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
    // Row fills come first, cell fills over them, then content, then lines; another order would
    // change what covers what.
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
    // The cells' own operations have been moved out by now; only their places and styles are still
    // used.
    drawCellLines(g, cells, rowY, rowH, out.ops);
    return out;
}

Ops BlockLayout::table(const TableData& t, double width, double& height) {
    std::vector<const Row*> sample;
    for (const Row& r : t.rows)
        sample.push_back(&r);
    const TableGeom g = geometry(t.shape, sample, width);
    Ops ops;
    double y = g.edge;
    std::vector<std::shared_ptr<const Row>> group;
    int spanLeft = 0;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const Row& r = t.rows[i];
        // A pointer without ownership: built on an empty owner, it counts no references and frees
        // nothing. It holds because t outlives the group.
        group.push_back(std::shared_ptr<const Row>(std::shared_ptr<const Row>(), &r));
        int span = 1;
        for (const Cell& c : r.cells)
            span = std::max(span, c.rowspan);
        // Rows still to come in this group. A rowspan of 3 gives 2, a plain row after it 1, the
        // third 0, and the three are laid out together. The table's last row closes the group even
        // when a span asks for more.
        spanLeft = std::max(spanLeft - 1, span - 1);
        if (spanLeft > 0 && i + 1 < t.rows.size())
            continue;
        LaidRows laid = rows(g, group);
        appendOps(ops, std::move(laid.ops), QPointF(g.x, y));
        y += laid.height + g.gap;
        group.clear();
        spanLeft = 0;
    }
    // The gap after the last group is already in y, so only the border is added.
    y += g.collapsed ? g.border / 2 : g.border;
    Ops framed;
    // The background needs the final height yet has to lie under everything, hence a second list
    // with the rows copied in after it.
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
