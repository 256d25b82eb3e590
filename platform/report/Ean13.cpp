#include "platform/report/Ean13.h"

#include "core/services/Barcodes.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace lv::ui::ean13 {

namespace {

// Left-hand odd (L) codes of the digits; G codes are L reversed and inverted,
// R codes are L inverted.
const char* const kL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                            "0110001", "0101111", "0111011", "0110111", "0001011"};
// Parity pattern of the six left digits by the first digit (0 = L, 1 = G).
const char* const kParity[10] = {"000000", "001011", "001101", "001110", "010011",
                                 "011001", "011100", "010110", "010101", "011010"};

bool allDigits(const QString& s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

QString gCode(int d) {
    QString l = QString::fromLatin1(kL[d]);
    QString out;
    for (int i = l.size() - 1; i >= 0; --i)
        out += l[i] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

QString rCode(int d) {
    QString out = QString::fromLatin1(kL[d]);
    for (QChar& c : out)
        c = c == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

} // namespace

QString normalize(const QString& code) {
    const QString s = code.trimmed();
    if (s.size() == 12 && allDigits(s))
        return s + QString::number(ean13CheckDigit(s));
    if (s.size() == 13 && allDigits(s) && ean13CheckDigit(s.left(12)) == s[12].unicode() - '0')
        return s;
    return {};
}

QVector<bool> modules(const QString& code) {
    const QString s = normalize(code);
    if (s.isEmpty())
        return {};
    QString bits = QStringLiteral("101");
    const char* parity = kParity[s[0].unicode() - '0'];
    for (int i = 1; i <= 6; ++i) {
        const int d = s[i].unicode() - '0';
        bits += parity[i - 1] == '0' ? QString::fromLatin1(kL[d]) : gCode(d);
    }
    bits += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        bits += rCode(s[i].unicode() - '0');
    bits += QStringLiteral("101");
    QVector<bool> out;
    out.reserve(bits.size());
    for (QChar c : bits)
        out << (c == QLatin1Char('1'));
    return out;
}

namespace {

// The layout of the barcode in modules: the quiet zone before the start
// guard holds the first digit, the one after the end guard stays empty.
constexpr int kQuietLeft = 11;
constexpr int kQuietRight = 7;
constexpr int kWidth = kQuietLeft + 95 + kQuietRight;

} // namespace

QSize naturalSize() {
    return QSize(kWidth * 3, 90);
}

void paint(QPainter& p, const QRectF& rect, const QString& code) {
    const QVector<bool> bars = modules(code);
    if (bars.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const QString digits = normalize(code);
    const double module = rect.width() / kWidth;
    const double textHeight = rect.height() / 5;
    const double barBottom = rect.height() - textHeight;
    p.save();
    p.translate(rect.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Runs of dark modules as one bar each, so that no seam shows between
    // the modules of a wide bar.
    for (int i = 0; i < bars.size();) {
        if (!bars[i]) {
            ++i;
            continue;
        }
        int end = i;
        while (end < bars.size() && bars[end])
            ++end;
        // Guard bars (start, centre, end) run down into the digits.
        const bool guard = i < 3 || (i >= 45 && i < 50) || i >= 92;
        p.drawRect(
            QRectF((kQuietLeft + i) * module, 0, (end - i) * module, guard ? barBottom + textHeight / 2 : barBottom));
        i = end;
    }
    // The digits at a size of 100 units, scaled into their place, so that
    // their size follows the barcode exactly on every device.
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(100);
    p.setFont(f);
    p.setPen(Qt::black);
    const double k = std::max(0.01, (textHeight - module) / 100.0);
    const auto text = [&](double left, double width, Qt::Alignment align, const QString& t) {
        p.save();
        p.translate(left, barBottom);
        p.scale(k, k);
        p.drawText(QRectF(0, 0, width / k, textHeight / k), align | Qt::AlignBottom, t);
        p.restore();
    };
    text(0, (kQuietLeft - 1) * module, Qt::AlignRight, digits.left(1));
    text((kQuietLeft + 3) * module, 42 * module, Qt::AlignHCenter, digits.mid(1, 6));
    text((kQuietLeft + 50) * module, 42 * module, Qt::AlignHCenter, digits.mid(7, 6));
    p.restore();
}

QImage image(const QString& code, int module, int height) {
    module = qMax(1, module);
    height = qMax(20, height);
    QImage img(kWidth * module, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paint(p, QRectF(0, 0, img.width(), img.height()), code);
    return img;
}

} // namespace lv::ui::ean13
