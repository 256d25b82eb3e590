#pragma once

#include "platform/report/ReportFlow.h"
#include "platform/report/ReportFonts.h"

#include <QHash>
#include <QImage>
#include <QLineF>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace lv::ui::report {

// One thing to paint, in layout pixels.
struct DrawOp {
    enum Kind { Text, Fill, Line, Frame, Image };
    Kind kind = Text;
    QPointF pos; // Text: the start of its baseline
    QRectF rect; // Fill, Frame (stroked), Image
    QLineF line;
    QString text;
    FaceRef face;
    QColor color;
    double width = 0; // Line, Frame: the pen's width
    bool underline = false;
    bool strike = false;
    double stretch = 1; // Text: narrowed to fit its place
    std::shared_ptr<const QImage> image;
    QString barcode;                   // Image: an EAN-13 code painted in vectors instead of a picture
    QRectF clip;                       // not empty: painted inside it only
    LineStyle dash = LineStyle::Solid; // Line
};
using Ops = std::vector<DrawOp>;
using OpsRef = std::shared_ptr<const Ops>;

// Paints ops moved by `offset`; with a `clip` (in the moved place) only
// what falls inside it.
void paintOps(QPainter& p, const Ops& ops, const QPointF& offset = QPointF(), const QRectF& clip = QRectF());
// Moves ops into `to`, shifted by `offset` and clipped to `clip`.
void appendOps(Ops& to, Ops&& from, const QPointF& offset, const QRectF& clip = QRectF());

// A page: pieces laid out once (rows, lines) placed where they go, in the
// order they are painted. Pieces are shared, not copied.
struct PagePiece {
    OpsRef ops;
    QPointF offset;
    QRectF clip;
};
using Page = std::vector<PagePiece>;
void paintPage(QPainter& p, const Page& page);

// Pictures of a report by their source: "pic:Name" from the window,
// "ean13:digits" barcodes, files of the program folder.
class ImageProvider {
public:
    ImageProvider(std::shared_ptr<const QHash<QString, QImage>> pictures, QString baseFolder);
    QImage image(const QString& src);

private:
    std::shared_ptr<const QHash<QString, QImage>> m_pictures;
    QString m_base;
    QHash<QString, QImage> m_cache;
};

// What a layout run keeps while it works: faces and pictures.
struct LayoutContext {
    LayoutContext(std::shared_ptr<const QHash<QString, QImage>> pictures, QString baseFolder)
        : images(std::move(pictures), std::move(baseFolder)) {}
    FontCache fonts;
    ImageProvider images;
};

// A block laid out in lines, each of which may go to another page.
struct LaidLine {
    double height = 0;
    Ops ops; // relative to the line's top left
};
struct LaidBlock {
    std::vector<LaidLine> lines;
};

// Where a table's columns stand, decided from its first rows.
struct TableGeom {
    double x = 0; // within the width available to it
    double width = 0;
    std::vector<double> colX, colW;
    double border = 0;
    double gap = 0;   // between cells and rows
    double edge = 0;  // from the frame to the first row or column
    double inset = 0; // from a cell's edge to its content
    double cellLine = 0;
    bool collapsed = true;
    QColor borderColor;
    QColor background;
};

// A group of rows (rows joined by rowspan) laid out.
struct LaidRows {
    double height = 0;
    Ops ops;
    bool head = false;
};

// Lays out blocks and rows of a flow.
class BlockLayout {
public:
    explicit BlockLayout(LayoutContext& ctx) : m_ctx(ctx) {}

    LaidBlock block(const Block& b, double width);
    // A whole flow in one box (a cell, a label): its ops and height. With a
    // `limit` (0 or more) the flow ends with its last whole line that fits.
    Ops flow(const Flow& f, double width, double& height, double limit = -1);
    TableGeom geometry(const TableSpec& shape, const std::vector<const Row*>& sample, double available);
    // True when the rows seen leave nothing for later rows to decide: the
    // table's width is set and at most one column takes what is left.
    static bool columnsSettled(const TableSpec& shape, const std::vector<const Row*>& sample);
    LaidRows rows(const TableGeom& g, const std::vector<std::shared_ptr<const Row>>& group);

    struct Widths {
        double min = 0, max = 0;
    };
    Widths flowWidths(const Flow& f);

private:
    std::vector<LaidLine> paragraph(const Paragraph& p, double width);
    Widths paragraphWidths(const Paragraph& p);
    Ops table(const TableData& t, double width, double& height);
    QSizeF imageSize(const InlineItem& item, double available, QImage& img);

    LayoutContext& m_ctx;
};

} // namespace lv::ui::report
