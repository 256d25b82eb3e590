/*
 * Turns a report's HTML into a stream of layout items, pulled one at a time through next(), so a
 * long report need not be held whole. Tokens drive two stacks: one of open elements, which gives
 * styles and decides what an end tag closes, and one of contexts, each either a flow of blocks or
 * a table. Blocks of the outermost flow and rows of its tables go straight to the output queue;
 * whatever lies inside a cell is collected and travels with its row. Margins and page breaks wait
 * in the flow until the next block takes them.
 */
#include "platform/report/ReportFlow.h"

#include <QSet>

#include <algorithm>

namespace lv::ui::report {

namespace {

// These have no content and leave no entry on the stack of open elements, so nothing has to close
// them.
const QSet<QString>& voidTags() {
    static const QSet<QString> s = {"br",  "img",  "hr",   "col",   "meta",   "link",  "input",
                                    "wbr", "area", "base", "param", "source", "embed", "basefont"};
    return s;
}

// Containers make no block of their own: their margins, indents and page breaks pass to the blocks
// inside them.
const QSet<QString>& containerTags() {
    static const QSet<QString> s = {"html", "body",  "div",      "center",  "blockquote", "ul",     "ol",
                                    "dl",   "form",  "section",  "article", "header",     "footer", "main",
                                    "nav",  "aside", "fieldset", "figure",  "address"};
    return s;
}

const QSet<QString>& paragraphTags() {
    static const QSet<QString> s = {"p",  "h1", "h2", "h3",  "h4",         "h5",    "h6",
                                    "li", "dt", "dd", "pre", "figcaption", "legend"};
    return s;
}

// "50%" gives 50 percent, anything else is read as a length in pixels; empty or unreadable text
// gives the default Length, as if the attribute were absent.
Length lengthAttr(const QString& v) {
    const QString t = v.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    if (t.endsWith(QLatin1Char('%'))) {
        const double p = t.chopped(1).toDouble(&ok);
        return ok ? Length{p, Length::Percent} : Length{};
    }
    double px = 0;
    return parseLength(t, 12, 0, px) ? Length{px, Length::Px} : Length{};
}

} // namespace

// The first context is the outermost flow, the only one marked top, and it stays at the bottom of
// the stack for good. Code that looks for an enclosing flow relies on finding it there.
FlowSource::FlowSource(TemplateCursor cursor, std::shared_ptr<StyleResolver> styles)
    : m_cursor(std::move(cursor)), m_styles(std::move(styles)) {
    Ctx top;
    top.flow.top = true;
    top.flow.owner = m_styles->root();
    m_ctx.push_back(std::move(top));
    // The body of a report is the body of a page: its style applies.
    for (const char* tag : {"html", "body"}) {
        Token t;
        t.kind = Token::Start;
        t.name = QLatin1String(tag);
        startTag(t);
    }
}

// The whole text is in the buffer from the start, so the source is marked as done and the empty
// cursor has nothing to add.
FlowSource::FlowSource(const QString& html, std::shared_ptr<StyleResolver> styles)
    : FlowSource(TemplateCursor(), std::move(styles)) {
    m_buf = html;
    m_sourceDone = true;
}

// One token may yield no item or several, hence the queue and the loop. After the last item each
// further call returns End again.
FlowItem FlowSource::next() {
    while (m_out.empty()) {
        if (m_finished) {
            FlowItem end;
            end.kind = FlowItem::End;
            return end;
        }
        Token t;
        if (readToken(t))
            process(t);
        else
            finish();
    }
    FlowItem item = std::move(m_out.front());
    m_out.pop_front();
    return item;
}

void FlowSource::process(const Token& t) {
    switch (t.kind) {
    case Token::Text:
        text(t.text);
        break;
    case Token::Start:
        startTag(t);
        // "<div/>" opens and closes at once. A void tag pushed no entry, so it has none to close.
        if (t.selfClosing && !voidTags().contains(t.name))
            endTag(t.name);
        break;
    case Token::EndTag:
        endTag(t.name);
        break;
    case Token::None:
        break;
    }
}

// Only meaningful when the innermost context is not a table; where that is uncertain, flowOrNull()
// is the one to ask.
FlowSource::FlowCtx& FlowSource::flow() {
    return m_ctx.back().flow;
}

FlowSource::FlowCtx* FlowSource::flowOrNull() {
    return m_ctx.back().isTable() ? nullptr : &m_ctx.back().flow;
}

// The innermost table, also when called from inside one of its cells. The pointer leads into the
// context stack, so it must not be kept across a push.
FlowSource::TableCtx* FlowSource::table() {
    for (auto it = m_ctx.rbegin(); it != m_ctx.rend(); ++it)
        if (it->isTable())
            return &*it->table;
    return nullptr;
}

ElementRef FlowSource::currentElement() const {
    return m_open.empty() ? m_styles->root() : m_open.back().element;
}

// Skips inline and paragraph elements: loose text in a cell gets a paragraph styled after the
// cell, not after the <b> around the text.
ElementRef FlowSource::blockOwner() const {
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        if (it->role == Open::Container || it->role == Open::CellTag || it->role == Open::Other)
            return it->element;
    return m_styles->root();
}

void FlowSource::openParagraph(const StyleRef& style, bool byTag) {
    FlowCtx& f = flow();
    f.para = Paragraph{style, {}, {}};
    f.paraTag = byTag;
    // Pretending that a space came before makes text() drop the spaces a paragraph begins with.
    f.lastSpace = true;
}

void FlowSource::closeParagraph() {
    FlowCtx* f = flowOrNull();
    if (!f || !f->para)
        return;
    Paragraph p = std::move(*f->para);
    f->para.reset();
    f->lastSpace = true;
    // Spaces were already collapsed to one, so cutting a single character clears the end of the
    // line.
    if (!p.items.empty() && p.items.back().kind == InlineItem::Text && p.items.back().text.endsWith(QLatin1Char(' ')))
        p.items.back().text.chop(1);
    Block b;
    b.kind = Block::Para;
    const Style& s = *p.style;
    // Only a paragraph made by a tag has margins and breaks of its own. One opened for loose text
    // just borrows its owner's style, and applying the owner's margins here would count them
    // twice.
    if (f->paraTag) {
        b.spaceBefore = s.margin[0];
        b.breakBefore = s.breakBefore;
        b.breakAfter = s.breakAfter;
    }
    const double after = f->paraTag ? s.margin[2] : 0;
    if (f->paraTag) {
        b.indentLeft = s.margin[3];
        b.indentRight = s.margin[1];
    }
    b.para = std::move(p);
    addBlock(std::move(b));
    // Set after addBlock(), which uses up the pending margin of the block before and resets it to
    // zero.
    flow().pendingMargin = after;
}

// Neighbouring margins merge into the larger: 10 left by the last block and 16 wanted by this one
// give 16, not 26. A break after a block is handed on as a break before the next, so a report's
// last block causes no empty page.
void FlowSource::addBlock(Block b, FlowCtx* into) {
    FlowCtx& f = into ? *into : flow();
    b.spaceBefore = std::max(f.pendingMargin, b.spaceBefore);
    f.pendingMargin = 0;
    b.breakBefore = b.breakBefore || f.pendingBreak;
    f.pendingBreak = b.breakAfter;
    b.breakAfter = false;
    b.indentLeft += f.indentLeft;
    b.indentRight += f.indentRight;
    // The outermost flow streams its blocks out; a cell or caption keeps them until it closes.
    if (f.top) {
        FlowItem item;
        item.kind = FlowItem::BlockItem;
        item.block = std::move(b);
        m_out.push_back(std::move(item));
    } else {
        f.blocks.push_back(std::move(b));
    }
}

// Text directly in a table, outside any cell, has no flow to go to and is dropped.
void FlowSource::text(const QString& s) {
    FlowCtx* f = flowOrNull();
    if (!f || s.isEmpty())
        return;
    const StyleRef style = currentElement()->style;
    const bool pre = style->whiteSpace == WhiteSpace::Pre || style->whiteSpace == WhiteSpace::PreWrap;
    const auto ensure = [&] {
        if (!f->para)
            openParagraph(m_styles->inherited(blockOwner()), false);
    };
    const auto append = [&](const QString& t) {
        if (t.isEmpty())
            return;
        ensure();
        std::vector<InlineItem>& items = f->para->items;
        // Neighbouring pieces of one style become a single run, so text split over several tokens
        // does not end up in fragments.
        if (!items.empty() && items.back().kind == InlineItem::Text && items.back().style == style)
            items.back().text += t;
        else
            items.push_back({InlineItem::Text, t, style, {}, {}});
    };
    // Preformatted text keeps its spaces; a line feed becomes a break, a tab four spaces, and
    // carriage returns vanish so that "\r\n" breaks once.
    if (pre) {
        QString run;
        for (QChar c : s) {
            if (c == QLatin1Char('\n')) {
                append(run);
                run.clear();
                ensure();
                f->para->items.push_back({InlineItem::Break, {}, style, {}, {}});
            } else if (c == QLatin1Char('\t')) {
                run += QStringLiteral("    ");
            } else if (c != QLatin1Char('\r')) {
                run += c;
            }
        }
        append(run);
        f->lastSpace = false;
        return;
    }
    QString out;
    out.reserve(s.size());
    // The state carries over between tokens: "a " followed by "<b> b</b>" yields one space between
    // the letters, not two.
    bool space = f->lastSpace;
    for (QChar c : s) {
        if (isHtmlSpace(c)) {
            if (!space)
                out += QLatin1Char(' ');
            space = true;
        } else {
            out += c;
            space = false;
        }
    }
    // The line feeds between two block tags shrink to one space, which must not open a paragraph
    // and so print a blank line.
    if (out.isEmpty() || (!f->para && out == QLatin1String(" ")))
        return;
    append(out);
    f->lastSpace = space;
}

// Table tags come first because they may close open cells and rows. After them, content is
// accepted only where there is a flow, and the order of the remaining tests sorts each tag into a
// void, container, paragraph or inline element.
void FlowSource::startTag(const Token& t) {
    const QString& name = t.name;
    if ((name == QLatin1String("html") || name == QLatin1String("body")) &&
        std::any_of(m_open.begin(), m_open.end(), [&](const Open& o) { return o.tag == name; }))
        return; // a report's own <body> adds nothing to the one it is in
    TableCtx* tc = table();
    const bool inTableProper = m_ctx.back().isTable(); // inside <table> but not in a cell
    if (name == QLatin1String("table")) {
        if (inTableProper)
            return; // a table straight in a table: no place for it
        startTable(t, m_styles->element(currentElement(), name, t.attrs, t.raw));
        return;
    }
    if (name == QLatin1String("tr") || name == QLatin1String("td") || name == QLatin1String("th") ||
        name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot") ||
        name == QLatin1String("col") || name == QLatin1String("colgroup") || name == QLatin1String("caption")) {
        if (!tc)
            return;
        // Close what these tags close implicitly: an open cell, an open row.
        const auto closeRole = [&](Open::Role role) {
            // Searches inward to outward and stops at the nearest table, so a <td> in a nested
            // table cannot close the outer table's cell.
            for (size_t i = m_open.size(); i-- > 0;) {
                if (m_open[i].role == Open::TableTag)
                    return;
                if (m_open[i].role == role) {
                    closeElement(i);
                    return;
                }
            }
        };
        if (name == QLatin1String("col")) {
            // Once the table's start has been sent its shape is fixed, and later columns are
            // ignored. A span of 2 with width "50" adds two columns of 50; an unreadable span
            // counts as 1.
            if (!tc->started) {
                const int span = std::clamp(t.attrs.value(QStringLiteral("span"), QStringLiteral("1")).toInt(), 1, 100);
                for (int i = 0; i < span; ++i)
                    tc->data.shape.columns.push_back(lengthAttr(t.attrs.value(QStringLiteral("width"))));
            }
            return;
        }
        if (name == QLatin1String("colgroup"))
            return;
        // A new cell ends only the cell before it; a row, section or caption ends the open row as
        // well, so templates may leave out </td> and </tr>.
        closeRole(Open::CellTag);
        if (name != QLatin1String("td") && name != QLatin1String("th")) {
            closeRole(Open::RowTag);
            endRow();
        }
        // Closing a cell pops a context, so the table is looked up afresh.
        tc = table();
        const ElementRef parent = currentElement();
        const ElementRef el = m_styles->element(parent, name, t.attrs, t.raw);
        // A caption gathers its blocks in a context of its own until closeElement() moves them to
        // the flow around the table.
        if (name == QLatin1String("caption")) {
            Ctx c;
            c.flow.owner = el;
            m_ctx.push_back(std::move(c));
            m_open.push_back({name, el, Open::Other, m_ctx.size() - 1});
        } else if (name == QLatin1String("tr")) {
            startRow(el);
            m_open.push_back({name, el, Open::RowTag, m_ctx.size() - 1});
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            // A cell with no <tr> before it gets a row made up for it, styled as a plain <tr>
            // would be.
            if (!tc->row)
                startRow(m_styles->element(parent, QStringLiteral("tr"), {}));
            startCell(el, t.attrs);
            m_open.push_back({name, el, Open::CellTag, m_ctx.size() - 1});
        } else {
            tc->inHead = name == QLatin1String("thead");
            m_open.push_back({name, el, Open::Section, m_ctx.size() - 1});
        }
        return;
    }
    if (inTableProper)
        return; // stray content between rows is not shown
    const ElementRef el = m_styles->element(currentElement(), name, t.attrs, t.raw);
    FlowCtx& f = flow();
    if (name == QLatin1String("br")) {
        // A break on its own still needs a paragraph to sit in. Spaces after the break are
        // swallowed, as at the start of a paragraph.
        if (!f.para)
            openParagraph(m_styles->inherited(blockOwner()), false);
        f.para->items.push_back({InlineItem::Break, {}, el->style, {}, {}});
        f.lastSpace = true;
        return;
    }
    if (name == QLatin1String("img")) {
        if (!f.para)
            openParagraph(m_styles->inherited(blockOwner()), false);
        InlineItem img{InlineItem::Image, t.attrs.value(QStringLiteral("src")), el->style, el->style->width,
                       el->style->height};
        f.para->items.push_back(std::move(img));
        f.lastSpace = false;
        return;
    }
    if (name == QLatin1String("hr")) {
        closeParagraph();
        Block b;
        b.kind = Block::Rule;
        b.style = el->style;
        b.spaceBefore = el->style->margin[0];
        addBlock(std::move(b));
        flow().pendingMargin = el->style->margin[2];
        return;
    }
    if (voidTags().contains(name))
        return;
    if (containerTags().contains(name)) {
        closeParagraph();
        const Style& s = *el->style;
        // A container's top margin merges with what is pending: a div of 10 inside a div of 20
        // leaves 20 above the first block.
        f.pendingMargin = std::max(f.pendingMargin, s.margin[0]);
        f.pendingBreak = f.pendingBreak || s.breakBefore;
        f.indentLeft += s.margin[3];
        f.indentRight += s.margin[1];
        if (name == QLatin1String("ol") || name == QLatin1String("ul"))
            f.listCounter = 0;
        m_open.push_back({name, el, Open::Container, m_ctx.size() - 1});
        return;
    }
    if (paragraphTags().contains(name)) {
        // Paragraphs do not nest: a <p> met inside another ends it and starts a sibling.
        closeParagraph();
        openParagraph(el->style, true);
        if (name == QLatin1String("li")) {
            // The nearest list says how items are marked.
            for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
                if (it->tag == QLatin1String("ol") || it->tag == QLatin1String("ul")) {
                    flow().para->marker = it->tag == QLatin1String("ol")
                                              ? QString::number(++flow().listCounter) + QLatin1Char('.')
                                              : QString(QChar(0x2022));
                    break;
                }
        }
        m_open.push_back({name, el, Open::ParaTag, m_ctx.size() - 1});
        return;
    }
    // Any other tag, known or not, counts as inline: it lends its style to the text inside and
    // changes nothing else.
    m_open.push_back({name, el, Open::Inline, m_ctx.size() - 1});
}

// An end tag with no matching start is ignored. One that matches also closes everything opened
// since, so </tr> closes a cell still open inside the row.
void FlowSource::endTag(const QString& name) {
    const bool tableTag = name == QLatin1String("table");
    const bool rowOrCell = name == QLatin1String("tr") || name == QLatin1String("td") || name == QLatin1String("th");
    for (size_t i = m_open.size(); i-- > 0;) {
        const Open& o = m_open[i];
        if (o.tag == name) {
            closeElement(i);
            // Closing the element leaves the row pending in the table; this hands it on.
            if (name == QLatin1String("tr"))
                endRow();
            return;
        }
        // An end tag does not reach out of the table or cell it is in.
        if (o.role == Open::TableTag && !tableTag)
            return;
        if (o.role == Open::CellTag && !tableTag && !rowOrCell)
            return;
    }
}

// Closes from the innermost element down to and including `index`, so each one finds its own
// context on top of the stack.
void FlowSource::closeElement(size_t index) {
    while (m_open.size() > index) {
        // A copy, since the entry is gone after the pop while its style is still needed.
        const Open o = m_open.back();
        m_open.pop_back();
        switch (o.role) {
        case Open::Inline:
        case Open::Section:
            if (o.tag == QLatin1String("thead"))
                if (TableCtx* tc = table())
                    tc->inHead = false;
            break;
        case Open::Container: {
            closeParagraph();
            // Undoes exactly the indents startTag() added, from the same style. The bottom margin
            // merges with that of the last block inside: 12 and 8 leave 12.
            FlowCtx& f = flow();
            const Style& s = *o.element->style;
            f.pendingMargin = std::max(f.pendingMargin, s.margin[2]);
            f.pendingBreak = f.pendingBreak || s.breakAfter;
            f.indentLeft -= s.margin[3];
            f.indentRight -= s.margin[1];
            break;
        }
        case Open::ParaTag:
            closeParagraph();
            break;
        case Open::TableTag:
            endTable();
            break;
        case Open::RowTag:
            break; // the row itself ends with the next row or the table
        case Open::CellTag:
            endCell();
            break;
        case Open::Other: {
            // A caption: its paragraphs go before the table.
            closeParagraph();
            Flow blocks = std::move(flow().blocks);
            m_ctx.pop_back();
            // Steps down past the table to the flow it stands in. The loop ends because the bottom
            // context is a flow.
            size_t outer = m_ctx.size();
            while (outer-- > 0 && m_ctx[outer].isTable()) {
            }
            for (Block& b : blocks)
                addBlock(std::move(b), &m_ctx[outer].flow);
            break;
        }
        }
    }
}

void FlowSource::startTable(const Token& t, const ElementRef& el) {
    closeParagraph();
    FlowCtx& f = flow();
    const Style& s = *el->style;
    Ctx c;
    c.table.emplace();
    TableCtx& tc = *c.table;
    tc.top = f.top;
    TableSpec& shape = tc.data.shape;
    shape.style = el->style;
    // A bare "border" means 1. The style's width, negative when not set, overrides the attribute,
    // and a style of no border overrides both.
    if (t.attrs.contains(QStringLiteral("border"))) {
        const QString b = t.attrs.value(QStringLiteral("border")).trimmed();
        shape.border = b.isEmpty() ? 1 : std::max(0, b.toInt());
    }
    if (s.borderWidth >= 0)
        shape.border = s.borderWidth;
    if (s.borderNone)
        shape.border = 0;
    bool ok = false;
    const double spacing = t.attrs.value(QStringLiteral("cellspacing")).toDouble(&ok);
    // A missing or unreadable number leaves the default, and a negative one becomes 0. The padding
    // below follows the same rule.
    if (ok)
        shape.spacing = std::max(0.0, spacing);
    const double padding = t.attrs.value(QStringLiteral("cellpadding")).toDouble(&ok);
    if (ok)
        shape.padding = std::max(0.0, padding);
    shape.collapse = s.collapse;
    shape.borderColor = s.borderColor.isValid() ? s.borderColor : QColor(128, 128, 128);
    const QString align = t.attrs.value(QStringLiteral("align")).toLower();
    shape.placement = align == QLatin1String("center") || (s.marginAuto[1] && s.marginAuto[3]) ? Align::Center
                      : align == QLatin1String("right")                                        ? Align::Right
                                                                                               : Align::Left;
    tc.frame.kind = Block::Table;
    // The frame takes over the pending margin and break, which are then cleared so that the first
    // thing after the table does not get them again.
    tc.frame.spaceBefore = std::max(f.pendingMargin, s.margin[0]);
    f.pendingMargin = 0;
    tc.frame.breakBefore = f.pendingBreak || s.breakBefore;
    f.pendingBreak = false;
    tc.frame.breakAfter = s.breakAfter;
    tc.frame.indentLeft = f.indentLeft + s.margin[3];
    tc.frame.indentRight = f.indentRight + s.margin[1];
    tc.marginBottom = s.margin[2];
    m_ctx.push_back(std::move(c));
    m_open.push_back({QStringLiteral("table"), el, Open::TableTag, m_ctx.size() - 1});
}

void FlowSource::startRow(const ElementRef& el) {
    TableCtx* tc = table();
    tc->row = Row{{}, el->style, tc->inHead};
}

// Does nothing without an open row, so callers need not check. Rows of an outermost table leave at
// once, while a nested table keeps its rows until it ends.
void FlowSource::endRow() {
    TableCtx* tc = table();
    if (!tc || !tc->row)
        return;
    Row row = std::move(*tc->row);
    tc->row.reset();
    if (!tc->top) {
        tc->data.rows.push_back(std::move(row));
        return;
    }
    // The start is held back until the first row is complete, which gives the <col> tags time to
    // fill in the shape.
    if (!tc->started) {
        FlowItem start;
        start.kind = FlowItem::TableStart;
        start.block = tc->frame;
        start.shape = std::make_shared<const TableSpec>(tc->data.shape);
        m_out.push_back(std::move(start));
        tc->started = true;
    }
    FlowItem item;
    item.kind = FlowItem::TableRow;
    item.row = std::make_shared<const Row>(std::move(row));
    m_out.push_back(std::move(item));
}

void FlowSource::startCell(const ElementRef& el, const QHash<QString, QString>& attrs) {
    TableCtx* tc = table();
    Cell cell;
    cell.style = el->style;
    // Zero, negative or unreadable spans become 1, and the upper limit keeps an absurd number from
    // inflating the grid.
    cell.colspan = std::clamp(attrs.value(QStringLiteral("colspan"), QStringLiteral("1")).toInt(), 1, 1000);
    cell.rowspan = std::clamp(attrs.value(QStringLiteral("rowspan"), QStringLiteral("1")).toInt(), 1, 1000);
    tc->cell = std::move(cell);
    Ctx c;
    c.flow.owner = el;
    m_ctx.push_back(std::move(c));
}

// The content has to be taken out before its context is popped; after the pop the table is on top
// again and receives the cell in its row.
void FlowSource::endCell() {
    closeParagraph();
    Flow blocks = std::move(flow().blocks);
    m_ctx.pop_back();
    TableCtx* tc = table();
    if (!tc || !tc->cell)
        return;
    tc->cell->flow = std::move(blocks);
    if (!tc->row)
        startRow(m_styles->element(currentElement(), QStringLiteral("tr"), {}));
    tc->row->cells.push_back(std::move(*tc->cell));
    tc->cell.reset();
}

void FlowSource::endTable() {
    // The last row may still be pending, and it needs the table's context, so this comes before
    // the pop.
    endRow();
    Ctx c = std::move(m_ctx.back());
    m_ctx.pop_back();
    TableCtx& tc = *c.table;
    FlowCtx& f = flow();
    if (tc.top) {
        // A table without rows still sends its start, so every TableEnd has a TableStart before
        // it.
        if (!tc.started) {
            FlowItem start;
            start.kind = FlowItem::TableStart;
            start.block = tc.frame;
            start.shape = std::make_shared<const TableSpec>(tc.data.shape);
            m_out.push_back(std::move(start));
        }
        FlowItem end;
        end.kind = FlowItem::TableEnd;
        end.spaceAfter = tc.marginBottom;
        m_out.push_back(std::move(end));
        f.pendingMargin = tc.marginBottom;
        f.pendingBreak = tc.frame.breakAfter;
        return;
    }
    Block b = tc.frame;
    b.table = std::make_shared<const TableData>(std::move(tc.data));
    // The frame already holds the flow's spacing and indents.
    const double indentLeft = f.indentLeft, indentRight = f.indentRight;
    // addBlock() adds the flow's indents again, so they come off first: with a flow indent of 20
    // and a table margin of 5 the frame holds 25, goes in as 5 and comes out as 25.
    b.indentLeft -= indentLeft;
    b.indentRight -= indentRight;
    addBlock(std::move(b));
    f.pendingMargin = tc.marginBottom;
}

// Closes whatever the template left open, then the last loose paragraph, so no content is lost at
// the end of the input. End goes into the queue after these.
void FlowSource::finish() {
    if (!m_open.empty())
        closeElement(0);
    while (m_ctx.size() > 1) {
        // Tables and cells left open by a broken template.
        if (m_ctx.back().isTable())
            endTable();
        else
            endCell();
    }
    closeParagraph();
    FlowItem end;
    end.kind = FlowItem::End;
    m_out.push_back(std::move(end));
    m_finished = true;
}

namespace {

// Declared ahead because rows and flows call each other: a cell's flow may hold a table with rows
// of its own.
void flowText(const Flow& flow, QString& out);

void rowText(const Row& row, QString& out) {
    for (const Cell& c : row.cells)
        flowText(c.flow, out);
}

// Each paragraph ends its line, so the cells of a row come out one below another. Pictures and
// rules add nothing.
void flowText(const Flow& flow, QString& out) {
    for (const Block& b : flow) {
        if (b.kind == Block::Para) {
            if (!b.para.marker.isEmpty())
                out += b.para.marker + QLatin1Char(' ');
            for (const InlineItem& i : b.para.items)
                out += i.kind == InlineItem::Text    ? i.text
                       : i.kind == InlineItem::Break ? QStringLiteral("\n")
                                                     : QString();
            out += QLatin1Char('\n');
        } else if (b.kind == Block::Table && b.table) {
            for (const Row& r : b.table->rows)
                rowText(r, out);
        }
    }
}

} // namespace

// Uses up the source: items already taken by next() are not in the text, and afterwards only End
// is left.
QString FlowSource::plainText() {
    QString out;
    for (FlowItem item = next(); item.kind != FlowItem::End; item = next()) {
        if (item.kind == FlowItem::BlockItem)
            flowText({item.block}, out);
        else if (item.kind == FlowItem::TableRow)
            rowText(*item.row, out);
    }
    // Non-breaking spaces become ordinary ones, so a search for words with a plain space between
    // them finds its match.
    out.replace(QChar(0xa0), QLatin1Char(' '));
    return out;
}

} // namespace lv::ui::report
