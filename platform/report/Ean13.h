#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace lv::ui {

// EAN-13 barcodes for price tags and labels.
namespace ean13 {

// The 13 digits to print: 13 digits with a right check digit as they are,
// 12 digits with their check digit added; empty for anything else.
QString normalize(const QString& code);
// The 95 modules (true = bar) of a normalised code; empty when not valid.
QVector<bool> modules(const QString& code);
// The barcode as a picture: bars, guard bars and the digits below, `module`
// pixels per module, `height` pixels high. A blank picture of the same size
// when the code is not a valid EAN-13, so a tag without a barcode prints
// without one.
QImage image(const QString& code, int module = 3, int height = 90);
// The size of image() with its defaults: what a barcode measures in a form
// that gives it no size of its own.
QSize naturalSize();
// Paints the barcode into `rect` in vectors: the quiet zones, bars and
// digits scaled to the place, so that the bars print sharp on any printer
// at any size. Nothing for a code that is not a valid EAN-13.
void paint(QPainter& p, const QRectF& rect, const QString& code);

} // namespace ean13

} // namespace lv::ui
