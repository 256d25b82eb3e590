#include "platform/report/Ean13.h"

#include "core/services/Barcodes.h"

#include <QFont>
#include <QPainter>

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

QImage image(const QString& code, int module, int height) {
    module = qMax(1, module);
    const int quietLeft = 11 * module, quietRight = 7 * module;
    const int width = quietLeft + 95 * module + quietRight;
    height = qMax(20, height);
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QVector<bool> bars = modules(code);
    if (bars.isEmpty())
        return img;
    const QString digits = normalize(code);
    const int textHeight = height / 5;
    const int barBottom = height - textHeight;
    QPainter p(&img);
    for (int i = 0; i < bars.size(); ++i) {
        if (!bars[i])
            continue;
        // Guard bars (start, centre, end) run down into the digits.
        const bool guard = i < 3 || (i >= 45 && i < 50) || i >= 92;
        p.fillRect(quietLeft + i * module, 0, module, guard ? barBottom + textHeight / 2 : barBottom, Qt::black);
    }
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(qMax(6, textHeight - 1));
    p.setFont(f);
    p.setPen(Qt::black);
    const QRect first(0, barBottom, quietLeft - module, textHeight);
    p.drawText(first, Qt::AlignRight | Qt::AlignBottom, digits.left(1));
    const QRect left(quietLeft + 3 * module, barBottom, 42 * module, textHeight);
    p.drawText(left, Qt::AlignHCenter | Qt::AlignBottom, digits.mid(1, 6));
    const QRect right(quietLeft + 50 * module, barBottom, 42 * module, textHeight);
    p.drawText(right, Qt::AlignHCenter | Qt::AlignBottom, digits.mid(7, 6));
    return img;
}

} // namespace lv::ui::ean13
