/*
 * Lays a flow of blocks and tables out on pages of a fixed height. fill() reads items from the
 * source, lays them out and queues them as pending entries; nextPage() takes entries from the
 * front and puts their ops on the page until one does not fit. An entry that is cut or put off
 * stays at the front with its progress in its own fields, so the next call goes on from there.
 * Table rows pass through flushGroup() first, and a table's part of a page lies between
 * openSegment() and closeSegment().
 */
#include "platform/report/ReportPager.h"

#include <algorithm>

namespace lv::ui::report {

Paginator::Paginator(FlowSource source, QSizeF body, LayoutContext& ctx)
    : m_s{std::move(source), {}, {}, false, 0}, m_body(body), m_ctx(ctx), m_layout(ctx) {}

// Only the copy is compacted; the running layout keeps its buffers.
Paginator::State Paginator::state() const {
    State s = m_s;
    s.source.compact();
    return s;
}

// Turns the rows gathered so far into one pending entry, laid out together because a cell may span
// several of them. Needs m_s.table to be set.
void Paginator::flushGroup() {
    Table& t = *m_s.table;
    if (t.group.empty())
        return;
    Pending p;
    p.kind = Pending::Group;
    p.group = std::make_shared<const LaidRows>(m_layout.rows(*t.geom, t.group));
    t.group.clear();
    t.spanLeft = 0;
    m_s.pending.push_back(std::move(p));
}

// Reads items until want entries are queued; a row that leaves its group unfinished queues
// nothing, so one entry may take several items. At the end of the flow the result is true if
// anything is still queued, even fewer than want, and nextPage() takes false as the end of the
// report.
bool Paginator::fill(size_t want) {
    while (m_s.pending.size() < want) {
        FlowItem item = m_s.source.next();
        switch (item.kind) {
        case FlowItem::BlockItem: {
            Pending p;
            p.kind = Pending::Lines;
            p.block = std::make_shared<const LaidBlock>(m_layout.block(item.block, m_body.width()));
            p.space = item.block.spaceBefore;
            p.breakBefore = item.block.breakBefore;
            m_s.pending.push_back(std::move(p));
            break;
        }
        case FlowItem::TableStart: {
            // The columns are set from the table's first rows, read ahead
            // on a copy of the source: as many as it takes to know them,
            // up to a thousand.
            FlowSource probe = m_s.source;
            // sample holds bare pointers, so keep shares ownership of the rows until the geometry
            // is worked out.
            std::vector<std::shared_ptr<const Row>> keep;
            std::vector<const Row*> sample;
            while (sample.size() < 1000) {
                FlowItem x = probe.next();
                if (x.kind != FlowItem::TableRow)
                    break;
                keep.push_back(x.row);
                sample.push_back(x.row.get());
                // Asked only for the first five rows; if the columns are not settled by then,
                // reading goes on to the table's end or the limit.
                if (sample.size() <= 5 && BlockLayout::columnsSettled(*item.shape, sample))
                    break;
            }
            const double available = std::max(1.0, m_body.width() - item.block.indentLeft - item.block.indentRight);
            Table t;
            t.geom = std::make_shared<const TableGeom>(m_layout.geometry(*item.shape, sample, available));
            t.x = item.block.indentLeft + t.geom->x;
            m_s.table = std::move(t);
            Pending p;
            p.kind = Pending::TableOpen;
            p.space = item.block.spaceBefore;
            p.breakBefore = item.block.breakBefore;
            m_s.pending.push_back(std::move(p));
            break;
        }
        case FlowItem::TableRow: {
            if (!m_s.table)
                break;
            Table& t = *m_s.table;
            t.group.push_back(item.row);
            int span = 1;
            for (const Cell& c : item.row->cells)
                span = std::max(span, c.rowspan);
            // spanLeft counts the rows the group still needs. A first row with a rowspan of 3 sets
            // it to max(-1, 2) = 2, the next plain row lowers it to 1 and the one after to 0,
            // which completes a group of three. A first row without spans gives 0 and is a group
            // by itself.
            t.spanLeft = std::max(t.spanLeft - 1, span - 1);
            if (t.spanLeft == 0)
                flushGroup();
            break;
        }
        case FlowItem::TableEnd:
        case FlowItem::End: {
            if (m_s.table && !m_s.table->group.empty())
                flushGroup();
            if (m_s.table && !m_s.table->closing) {
                // The table stays until its close is placed.
                m_s.table->closing = true;
                Pending p;
                p.kind = Pending::TableClose;
                m_s.pending.push_back(std::move(p));
            }
            if (item.kind == FlowItem::End)
                return !m_s.pending.empty();
            break;
        }
        }
    }
    return true;
}

namespace {

void addOps(Page& page, Ops ops, size_t at = size_t(-1)) {
    PagePiece piece{std::make_shared<const Ops>(std::move(ops)), {}, {}};
    if (at < page.size())
        page.insert(page.begin() + std::ptrdiff_t(at), std::move(piece));
    else
        page.push_back(std::move(piece));
}

} // namespace

// Begins the table's part of this page. top and backgroundAt remember where it started, as its
// height is known only in closeSegment(). open stays set until the table is dropped, so nextPage()
// opens it again on the next page.
void Paginator::openSegment(Page& page, double& y) {
    Table& t = *m_s.table;
    t.open = true;
    t.top = y;
    t.backgroundAt = page.size();
    t.bodyOnPage = false;
    y += t.geom->edge;
}

// Ends the table's part of this page. The background goes in at backgroundAt, before the rows
// placed since, and the frame after them. The frame is set half a border inside: with a border of
// 4, a top of 100 and y at 300 once the border is added, it runs from 102 to 298.
void Paginator::closeSegment(Page& page, double& y) {
    Table& t = *m_s.table;
    const TableGeom& g = *t.geom;
    y += g.collapsed ? g.border / 2 : g.border;
    if (g.background.isValid())
        addOps(page, {DrawOp{DrawOp::Fill, {}, QRectF(t.x, t.top, g.width, y - t.top), {}, {}, {}, g.background}},
               t.backgroundAt);
    if (g.border > 0)
        addOps(page, {DrawOp{DrawOp::Frame,
                             {},
                             QRectF(t.x + g.border / 2, t.top + g.border / 2, g.width - g.border, y - t.top - g.border),
                             {},
                             {},
                             {},
                             g.borderColor,
                             g.border}});
}

std::optional<Page> Paginator::nextPage() {
    if (m_s.done)
        return std::nullopt;
    Page ops;
    // y is the first free position from the top of the body. placed tells whether content was put
    // here; a repeated table head does not count.
    double y = 0;
    bool placed = false;
    const double H = m_body.height();
    const double W = m_body.width();
    if (m_s.table && m_s.table->open) {
        // A table going on from the page before: its frame and head again.
        Table& t = *m_s.table;
        openSegment(ops, y);
        double head = 0;
        for (const auto& h : t.header)
            head += h->height + t.geom->gap;
        if (head < H * 0.6)
            for (const auto& h : t.header) {
                ops.push_back({OpsRef(h, &h->ops), QPointF(t.x, y), {}});
                y += h->height + t.geom->gap;
            }
    }
    const auto full = [&]() -> std::optional<Page> {
        if (m_s.table && m_s.table->open)
            closeSegment(ops, y);
        ++m_s.pages;
        return std::move(ops);
    };
    for (;;) {
        if (m_s.pending.empty() && !fill()) {
            m_s.done = true;
            if (!placed && m_s.pages > 0)
                return std::nullopt; // nothing after the last break
            ++m_s.pages;
            return ops;
        }
        Pending& p = m_s.pending.front();
        switch (p.kind) {
        case Pending::TableOpen: {
            if (p.breakBefore && y > 0) {
                p.breakBefore = false;
                p.space = 0;
                return full();
            }
            // Space before is dropped at the top of a page, except on the report's first page.
            const double space = y > 0 || m_s.pages == 0 ? p.space : 0;
            // The top of a table goes where its first rows go too.
            fill(2);
            const TableGeom& g = *m_s.table->geom;
            double first = 0;
            if (m_s.pending.size() > 1 && m_s.pending[1].kind == Pending::Group)
                first = m_s.pending[1].group->height + g.gap;
            // At y = 900 of 1000, a space of 10, an edge of 2, a first group of 95 with its gap
            // and a border of 2 make 1009, so the table moves on. At y = 0 it is placed in any
            // case: another page would have no more room.
            if (y > 0 && y + space + g.edge + first + g.border > H) {
                p.space = 0;
                return full();
            }
            y += space;
            m_s.pending.pop_front();
            openSegment(ops, y);
            continue;
        }
        case Pending::Group: {
            Table& t = *m_s.table;
            const TableGeom& g = *t.geom;
            const LaidRows& rows = *p.group;
            const double closing = g.collapsed ? g.border / 2 : g.border;
            const double h = rows.height - p.offset;
            if (h <= 0.01 && p.offset > 0) {
                // The last piece of a group taller than a page is shown.
                m_s.pending.pop_front();
                continue;
            }
            if (y + h + closing <= H + 0.01) {
                // The piece shares ownership of the group and outlives the entry popped below. The
                // rest of a cut group is shifted up and clipped: with offset 700 and y 30 its
                // origin is at -670 and what shows begins at 30.
                ops.push_back({OpsRef(p.group, &rows.ops), QPointF(t.x, y - p.offset),
                               p.offset > 0 ? QRectF(0, y, W, h) : QRectF()});
                y += h + g.gap;
                // Head groups are kept for repeating only while no body group has come before
                // them.
                if (rows.head && t.headerOpen)
                    t.header.push_back(p.group);
                else
                    t.headerOpen = false;
                t.bodyOnPage = t.bodyOnPage || !rows.head;
                placed = true;
                m_s.pending.pop_front();
                continue;
            }
            if (t.bodyOnPage || (placed && !t.open))
                return full();
            // Taller than a page: as much of it as fits, the rest on the next.
            double room = H - closing - y;
            if (room < 1) {
                if (placed)
                    return full();
                // Not even a line of it fits under the frame and the head on
                // a page of its own (a tiny page, a huge border): a piece of
                // it goes anyway, or every next page would be this one again.
                room = std::min(h, std::max(1.0, H / 4));
            }
            ops.push_back({OpsRef(p.group, &rows.ops), QPointF(t.x, y - p.offset), QRectF(0, y, W, room)});
            p.offset += room;
            y += room;
            t.bodyOnPage = true;
            t.headerOpen = false;
            placed = true;
            return full();
        }
        case Pending::TableClose:
            closeSegment(ops, y);
            m_s.table.reset();
            m_s.pending.pop_front();
            placed = true;
            continue;
        case Pending::Lines: {
            const LaidBlock& b = *p.block;
            if (p.breakBefore) {
                p.breakBefore = false;
                if (y > 0) {
                    p.space = 0;
                    return full();
                }
            }
            if (p.next == 0 && p.offset == 0 && p.space > 0) {
                const double space = y > 0 || m_s.pages == 0 ? p.space : 0;
                const double first = b.lines.empty() ? 0 : b.lines[0].height;
                // Used up here: a block that moves to the next page starts there without it.
                p.space = 0;
                if (y > 0 && y + space + first > H)
                    return full();
                y += space;
            }
            while (p.next < b.lines.size()) {
                const LaidLine& l = b.lines[p.next];
                const double h = l.height - p.offset;
                if (y + h <= H + 0.01) {
                    ops.push_back({OpsRef(p.block, &l.ops), QPointF(0, y - p.offset),
                                   p.offset > 0 ? QRectF(0, y, W, h) : QRectF()});
                    y += h;
                    ++p.next;
                    p.offset = 0;
                    placed = true;
                    continue;
                }
                // A line is cut only from the top of a page. One 2500 high on pages of 1000 is
                // shown from offsets 0, 1000 and 2000; the last 500 fit, and the next line follows
                // at y = 500.
                if (y > 0)
                    return full();
                // A line taller than a page (a large picture): in slices.
                ops.push_back({OpsRef(p.block, &l.ops), QPointF(0, y - p.offset), QRectF(0, y, W, H - y)});
                p.offset += H - y;
                y = H;
                placed = true;
                return full();
            }
            // A block without lines comes straight here and leaves placed unset, so it cannot keep
            // a last page by itself.
            m_s.pending.pop_front();
            continue;
        }
        }
    }
}

} // namespace lv::ui::report
