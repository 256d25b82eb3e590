/*
 * Turns typed or stored text into numbers and dates, and back into text by Russian conventions.
 * The money formatters go through formatFloat, which picks a format section by the rounded value
 * and leaves the digits to applySection. Parsers report failure by a flag or an invalid date and
 * never throw. What the formatters write with a decimal comma or thousands separators, parseNumber
 * can read again.
 */
#include "core/util/Format.h"

#include "core/util/Rounding.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace lv {

// The finiteness test is needed for NaN and infinity when the limit itself is infinite; otherwise
// the comparison alone would refuse them.
bool isSaneNumber(double v, double limit) {
    return std::isfinite(v) && std::fabs(v) <= limit;
}

double parseNumber(const QString& text, bool* ok) {
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(kThousandSeparator);
    // Every comma becomes a dot, so "1 234,50" parses as 1234.5, while "1,234.50" ends up with two
    // dots and is refused.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    // Empty text leaves good false: it counts as no number, not as a zero.
    double v = s.isEmpty() ? 0.0 : s.toDouble(&good);
    if (good && !isSaneNumber(v))
        good = false;
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

int parseInt(const QString& text, bool* ok) {
    bool good = false;
    const double v = parseNumber(text, &good);
    // The range is checked before the cast, because converting a double outside int's range is
    // undefined. The bound is symmetric, so -2147483648 is refused too.
    good = good && v == std::floor(v) && std::fabs(v) <= 2147483647.0;
    if (ok)
        *ok = good;
    return good ? static_cast<int>(v) : 0;
}

QString formatNumber(double v) {
    if (v == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3".
    QString s = QString::number(v, 'g', 15);
    // The 'g' form turns to an exponent for very small or large values. 0.00001 is printed again
    // as "0.0000100000" and trimmed below to "0,00001"; anything that rounds to zero at ten places
    // loses its digits.
    if (s.contains(QLatin1Char('e')))
        s = QString::number(v, 'f', 10);
    // Zeros are trimmed only behind a decimal point, otherwise 100 would shrink to 1.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    s.replace(QLatin1Char('.'), kDecimalSeparator);
    return s;
}

namespace {

// Splits a format into its sections, honouring quotes.
QStringList splitSections(const QString& f) {
    // Quote marks stay in the sections, since applySection still needs them to tell literal text
    // from placeholders. An empty format gives one empty section, so the first section exists for
    // every format.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar ch : f) {
        if (!quote.isNull()) {
            cur += ch;
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            cur += ch;
        } else if (ch == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else
            cur += ch;
    }
    out << cur;
    return out;
}

// Expects a value without its sign; the caller or the section's literal text supplies the minus.
// For "#,##0.00" and 1234.5 the digits are "1234.50", the integer part is grouped to "1 234", and
// the result is "1 234,50".
QString applySection(const QString& sec, double absValue) {
    // Find the number's digit placeholders and the literal text around them.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < sec.size(); ++i) {
        const QChar ch = sec.at(i);
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            continue;
        }
        if (ch == QLatin1Char('0') || ch == QLatin1Char('#') || ch == QLatin1Char('.') || ch == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    auto literal = [](const QString& s) {
        QString out;
        QChar q;
        for (QChar ch : s) {
            if (!q.isNull()) {
                if (ch == q)
                    q = QChar();
                else
                    out += ch;
            } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
                q = ch;
            else
                out += ch;
        }
        return out;
    };
    // A section without placeholders shows only its text, so "''" as the zero section makes zeros
    // blank.
    if (first < 0)
        return literal(sec);
    const QString prefix = literal(sec.left(first));
    const QString suffix = literal(sec.mid(last + 1));
    const QString num = sec.mid(first, last - first + 1);

    const int dot = num.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? num : num.left(dot);
    const QString fracPart = dot < 0 ? QString() : num.mid(dot + 1);
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));

    // Rounding comes before printing, by the same roundTo that formatFloat uses to choose the
    // section.
    const double r = roundTo(absValue, maxFrac);
    QString digits = QString::number(r, 'f', maxFrac);
    QString ip = digits;
    QString fp;
    const int d = digits.indexOf(QLatin1Char('.'));
    if (d >= 0) {
        ip = digits.left(d);
        fp = digits.mid(d + 1);
    }
    // Places written '#' lose their trailing zeros, those written '0' stay: 1.5 in "0.0##" goes
    // from "1.500" to "1,5".
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // Without a '0' before the point the lone zero is dropped, so 0.5 in "#.##" is ",5".
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (grouping && ip.size() > 3) {
        QString g;
        int n = 0;
        for (int i = ip.size() - 1; i >= 0; --i) {
            g.prepend(ip.at(i));
            // The test on i keeps a separator from landing in front of the first digit: 123456 is
            // "123 456".
            if (++n % 3 == 0 && i > 0)
                g.prepend(kThousandSeparator);
        }
        ip = g;
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += kDecimalSeparator + fp;
    // Zero in "#.##" has lost both parts by now, and would otherwise show as nothing.
    if (out.isEmpty())
        out = QStringLiteral("0");
    return prefix + out + suffix;
}

} // namespace

QString formatFloat(const QString& format, double v) {
    const QStringList sections = splitSections(format);
    if (format.isEmpty())
        return formatNumber(v);
    // Decide by the value as it will be shown, so -0.001 in "#0.00" is "0,00".
    int maxFrac = 0;
    {
        const QString& s0 = sections.at(0);
        const int dot = s0.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            for (int i = dot + 1; i < s0.size() && (s0.at(i) == QLatin1Char('0') || s0.at(i) == QLatin1Char('#')); ++i)
                ++maxFrac;
    }
    const double shown = roundTo(v, maxFrac);
    if (shown == 0 && sections.size() >= 3)
        return applySection(sections.at(2), 0);
    if (shown < 0) {
        // A negative section gets the bare magnitude and must write its own minus: -5 in
        // "0.00;-0.00" is "-5,00". If that section is absent or empty, the first one serves with a
        // minus put in front.
        if (sections.size() >= 2 && !sections.at(1).isEmpty())
            return applySection(sections.at(1), -v);
        return QLatin1Char('-') + applySection(sections.at(0), -v);
    }
    // Negative values that round to zero also arrive here when there is no zero section; fabs
    // drops their sign.
    return applySection(sections.at(0), std::fabs(v));
}

QString formatMoney(double v) {
    return formatFloat(kMoneyFormat, v);
}

QString formatPlainMoney(double v) {
    return formatFloat(QStringLiteral("0.00"), v);
}

// Bypasses formatFloat, which would drop the minus of a value rounding to zero.
QString formatTwoPlaces(double v) {
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), kDecimalSeparator);
}

QString formatDate(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString formatDate(const QDateTime& dt) {
    return formatDate(dt.date());
}

QString formatLongDate(const QDate& d) {
    if (!d.isValid())
        return {};
    // The locale is named explicitly so that the month is Russian whatever language the system
    // runs in.
    return QLocale(QLocale::Russian, QLocale::Russia).toString(d, QStringLiteral("d MMMM yyyy")) +
           QStringLiteral(" г.");
}

QString formatDateTime(const QDateTime& dt) {
    return dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss")) : QString();
}

QDate parseDate(const QString& text) {
    const QString s = text.trimmed();
    for (const char* f : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "d.M.yy", "yyyy-MM-dd"}) {
        QDate d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid()) {
            // Qt reads a two-digit year as 19yy, so "05.03.49" comes out as 1949 and is moved to
            // 2049, while "50" stays 1950. The second test leaves four-digit years alone, as
            // "yyyy" also ends in "yy".
            if (QString::fromLatin1(f).endsWith(QLatin1String("yy")) &&
                !QString::fromLatin1(f).endsWith(QLatin1String("yyyy")))
                d = d.addYears(100 * ((d.year() < 1950) ? 1 : 0)); // two-digit years: 1950–2049
            return d;
        }
    }
    return {};
}

QDateTime parseDateTime(const QString& text) {
    const QString s = text.trimmed();
    for (const char* f : {"dd.MM.yyyy H:mm:ss", "dd.MM.yyyy H:mm", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    // A date without a time means midnight, local time.
    const QDate d = parseDate(s);
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    // ISO text may carry a zone or "Z"; the conversion makes the result local time like that of
    // the other forms.
    QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (iso.isValid())
        return iso.toLocalTime();
    return {};
}

} // namespace lv
