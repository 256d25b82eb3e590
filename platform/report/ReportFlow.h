#pragma once

#include "platform/report/ReportStyle.h"
#include "platform/report/ReportTemplate.h"

#include <QHash>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace lv::ui::report {

// Inline content of a paragraph: runs of text, pictures, line breaks.
struct InlineItem {
    enum Kind { Text, Image, Break };
    Kind kind = Text;
    QString text; // Text; Image: its source ("pic:Logo", "ean13:...", a file)
    StyleRef style;
    Length width, height; // Image: as written (auto: the picture's own size)
};

struct Paragraph {
    StyleRef style; // alignment, indent, line height, background
    std::vector<InlineItem> items;
    QString marker; // a list item's bullet or number
};

struct TableData;

// A block of a flow. Vertical margins are already collapsed into
// spaceBefore; indents carry the margins of the containers around it.
struct Block {
    enum Kind { Para, Table, Rule };
    Kind kind = Para;
    double spaceBefore = 0;
    double indentLeft = 0;
    double indentRight = 0;
    bool breakBefore = false;
    bool breakAfter = false;
    Paragraph para;                         // Para
    std::shared_ptr<const TableData> table; // Table
    StyleRef style;                         // Rule
};
using Flow = std::vector<Block>;

struct Cell {
    Flow flow;
    StyleRef style;
    int colspan = 1;
    int rowspan = 1;
};

struct Row {
    std::vector<Cell> cells;
    StyleRef style;
    bool head = false; // a <thead> row: repeated at the top of every page
};

struct TableSpec {
    StyleRef style;
    double border = 0;  // the frame's width
    double spacing = 2; // cellspacing
    double padding = 1; // cellpadding
    bool collapse = false;
    QColor borderColor;
    Align placement = Align::Left; // align="center" or margin auto
    std::vector<Length> columns;   // widths from <col>
};

// A table inside a cell, whole.
struct TableData {
    TableSpec shape;
    std::vector<Row> rows;
};

// What the stream of a report gives the paginator: blocks, and the largest
// tables row by row.
struct FlowItem {
    enum Kind { BlockItem, TableStart, TableRow, TableEnd, End };
    Kind kind = End;
    Block block;                            // BlockItem; TableStart: its spacing, indents, breaks
    std::shared_ptr<const TableSpec> shape; // TableStart
    std::shared_ptr<const Row> row;         // TableRow
    double spaceAfter = 0;                  // TableEnd: the table's bottom margin
};

// The report body read as HTML, item by item, as far as it is read. The
// state is a value: a copy goes on from the same place independently
// (the style cache is shared between copies of one run).
class FlowSource {
public:
    FlowSource(TemplateCursor cursor, std::shared_ptr<StyleResolver> styles);
    // A source over HTML that is already there (a label).
    FlowSource(const QString& html, std::shared_ptr<StyleResolver> styles);

    // Drops the part of its buffer already read (for a copy that is kept).
    void compact();

    // The next item; End once everything is read.
    FlowItem next();
    // The plain text of everything that is left, blocks on lines of their own.
    QString plainText();

private:
    struct Token {
        enum Kind { None, Text, Start, EndTag };
        Kind kind = None;
        QString name;
        QHash<QString, QString> attrs;
        QString raw; // the attributes as written
        QString text;
        bool selfClosing = false;
    };
    struct Open {
        QString tag;
        ElementRef element;
        enum Role { Inline, Container, ParaTag, TableTag, RowTag, CellTag, Section, Other } role = Inline;
        size_t ctx = 0; // the flow or table it belongs to
    };
    struct FlowCtx {
        bool top = false;
        ElementRef owner; // the element whose content this is (body, a cell)
        Flow blocks;
        double pendingMargin = 0;
        bool pendingBreak = false;
        double indentLeft = 0;
        double indentRight = 0;
        std::optional<Paragraph> para;
        bool paraTag = false;
        bool lastSpace = true;
        int listCounter = 0;
    };
    struct TableCtx {
        bool top = false;
        bool started = false;
        TableData data;
        std::optional<Row> row;
        std::optional<Cell> cell;
        bool inHead = false;
        Block frame; // spacing, indents, breaks of the table as a block
        double marginBottom = 0;
    };
    // A flow, or a table (whose flows are its cells, above it).
    struct Ctx {
        FlowCtx flow;
        std::optional<TableCtx> table;
        bool isTable() const { return table.has_value(); }
    };

    bool readToken(Token& t);
    bool more();
    void process(const Token& t);
    void startTag(const Token& t);
    void endTag(const QString& name);
    void closeElement(size_t index);
    void text(const QString& s);

    FlowCtx& flow();
    FlowCtx* flowOrNull();
    TableCtx* table();
    ElementRef currentElement() const;
    ElementRef blockOwner() const;
    void openParagraph(const StyleRef& style, bool byTag);
    void closeParagraph();
    void addBlock(Block b, FlowCtx* into = nullptr);
    void startTable(const Token& t, const ElementRef& el);
    void endTable();
    void startRow(const ElementRef& el);
    void endRow();
    void startCell(const ElementRef& el, const QHash<QString, QString>& attrs);
    void endCell();
    void finish();

    TemplateCursor m_cursor;
    std::shared_ptr<StyleResolver> m_styles;
    QString m_buf;
    qsizetype m_pos = 0;
    bool m_sourceDone = false;
    std::vector<Open> m_open;
    std::vector<Ctx> m_ctx;
    std::deque<FlowItem> m_out;
    bool m_finished = false;
};

// Entities of HTML text decoded (&amp; &nbsp; &#1234; ...).
QString decodeEntities(const QString& s);
// The characters HTML collapses as white space (a no-break space is not one).
bool isHtmlSpace(QChar c);

} // namespace lv::ui::report
