/*
 * Converts between doubles and the number texts that production stores. Reading copies the text
 * into a plain ASCII form while checking it, then lets std::from_chars do the conversion; writing
 * takes 18 digits from snprintf, rounds them to 15 as text and places the separator itself.
 * controlData repairs the decimal mark before reading. The functions share no state.
 */
#include "core/production/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace lv {

double textToFloat(const QString& text, QChar separator, bool* ok) {
    auto fail = [ok] {
        if (ok)
            *ok = false;
        return 0.0;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
    };
    auto isDigit = [&](qsizetype k) {
        return k < n && text.at(k) >= QLatin1Char('0') && text.at(k) <= QLatin1Char('9');
    };

    // from_chars knows only '.' as the decimal mark and accepts no leading '+', so the separator
    // is replaced and a plus sign dropped.
    std::string ascii; // the same number as from_chars reads it
    skipBlanks();
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        if (text.at(i) == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    // Digits on both sides of the separator count together: "5," and ",5" pass, a lone "," fails.
    int mantissaDigits = 0;
    for (; isDigit(i); ++i, ++mantissaDigits)
        ascii += char(text.at(i).unicode());
    if (i < n && text.at(i) == separator) {
        ascii += '.';
        for (++i; isDigit(i); ++i, ++mantissaDigits)
            ascii += char(text.at(i).unicode());
    }
    if (mantissaDigits == 0)
        return fail();
    bool negativeExponent = false;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        std::string exponent;
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            negativeExponent = text.at(i) == QLatin1Char('-');
            ++i;
        }
        for (; isDigit(i); ++i)
            exponent += char(text.at(i).unicode());
        // An exponent without digits is left out entirely; a bare "e" would stop from_chars early
        // and fail the end check below.
        if (!exponent.empty())
            ascii += (negativeExponent ? "e-" : "e") + exponent;
    }
    skipBlanks();
    if (i != n)
        return fail();

    double v = 0;
    const char* first = ascii.data();
    const auto [end, ec] = std::from_chars(first, first + ascii.size(), v);
    // from_chars reports too large and too small with the same code, so the exponent's sign tells
    // them apart: "1e-400" gives 0, "1e400" fails.
    if (ec == std::errc::result_out_of_range && negativeExponent)
        v = 0; // far below the smallest double
    else if (ec != std::errc() || end != first + ascii.size() || !std::isfinite(v))
        return fail();
    if (ok)
        *ok = true;
    return v;
}

QString floatToText(double value, QChar separator) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");

    // 18 significant digits first, then half up at the 15th: the digits the
    // program has always printed: a value a hair below a half at the 15th
    // digit goes up, as it always did.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 17);
    int exponent = std::atoi(buf + 20); // buf: "d.ddddddddddddddddde±XX"
    // Index 15 is the 16th digit. 0.1 + 0.2 gives "300000000000000044", whose 16th digit is 0, so
    // the result is "0,3".
    if (digits[15] >= '5') {
        int k = 14;
        for (; k >= 0 && digits[k] == '9'; --k)
            digits[k] = '0';
        if (k >= 0)
            ++digits[k];
        else {
            // All 15 digits were nines and are now zeros. A leading 1 moves the number up one
            // power of ten: 0.9999999999999999 becomes "1". The extra digit is cut by the resize.
            digits.insert(digits.begin(), '1');
            ++exponent;
        }
    }
    digits.resize(15);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (value < 0)
        out += QLatin1Char('-');
    const int point = exponent + 1; // digits before the decimal point
    const int count = int(digits.size());
    // 0.0001 has point -3 and stays "0,0001"; 0.00001 has point -4 and becomes "1E-5". At the
    // other end 1e14 is written out and 1e15 becomes "1E15".
    if (point > 15 || point < -3) {
        out += QLatin1Char(digits[0]);
        if (count > 1) {
            out += separator;
            out += QLatin1String(digits.data() + 1, count - 1);
        }
        out += QLatin1Char('E');
        out += QString::number(exponent);
    } else if (point <= 0) {
        out += QLatin1Char('0');
        out += separator;
        out += QString(-point, QLatin1Char('0'));
        out += QLatin1String(digits.data(), count);
    } else if (count <= point) {
        // Trailing zeros were stripped above and are restored here: 1200 has digits "12" and point
        // 4, so two zeros follow.
        out += QLatin1String(digits.data(), count);
        out += QString(point - count, QLatin1Char('0'));
    } else {
        out += QLatin1String(digits.data(), point);
        out += separator;
        out += QLatin1String(digits.data() + point, count - point);
    }
    return out;
}

QString controlData(const QString& text, QChar separator) {
    if (isNumberText(text, separator))
        return text;
    QString s = text;
    // Every occurrence is replaced, so a formula with several numbers is converted whole.
    s.replace(separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','), separator);
    return s;
}

} // namespace lv
