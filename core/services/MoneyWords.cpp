/*
 * Spells amounts and whole numbers in Russian words and formats sums with a dash. SumToWords
 * splits an amount into a whole part and hundredths; the whole part is spelled in groups of three
 * digits, each followed by the noun form that agrees with it. The nouns travel as Forms, whose
 * gender picks between один, одна and одно. SumToWordsNoCurrency spells the number with roubles
 * and cuts the noun off again.
 */
#include "core/services/MoneyWords.h"

#include "core/services/Currency.h"
#include "core/util/Rounding.h"

#include <cmath>

namespace lv {

namespace {

enum Gender { Masculine = 0, Feminine = 1, Neuter = 2 };

// Names of a counted thing for 1, for 2 to 4 and for 5 and more.
struct Forms {
    QString one, few, many;
    int gender = Masculine;
    const QString& of(qint64 n) const;
};

// 1: one, 2: few, 3: many, by the last two digits of n.
int pluralForm(qint64 n) {
    // 112 leaves 12, whose tens digit is 1, so it takes form 3, while 122 leaves 22 and takes form
    // 2. Without the teens test 12 would wrongly follow 2.
    n %= 100;
    if (n / 10 == 1)
        return 3;
    switch (n % 10) {
    case 1:
        return 1;
    case 2:
    case 3:
    case 4:
        return 2;
    default:
        return 3;
    }
}

const QString& Forms::of(qint64 n) const {
    switch (pluralForm(n)) {
    case 1:
        return one;
    case 2:
        return few;
    default:
        return many;
    }
}

// Indexed by the digit. Entries 1 and 2 are blank because digitWord picks those words by gender,
// and 0 is not spoken inside a number.
const char* const kUnits[] = {"", "", "", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char* const kTeens[] = {"десять",     "одиннадцать", "двенадцать", "тринадцать",   "четырнадцать",
                              "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
// Entry 1 is blank because 10 to 19 are single words, taken from kTeens by their last digit.
const char* const kTens[] = {"",          "",           "двадцать",  "тридцать",    "сорок",
                             "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
const char* const kHundreds[] = {"",        "сто",      "двести",  "триста",    "четыреста",
                                 "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};

QString digitWord(int d, int gender) {
    switch (d) {
    case 1:
        return gender == Feminine ? QStringLiteral("одна")
                                  : (gender == Neuter ? QStringLiteral("одно") : QStringLiteral("один"));
    case 2:
        return gender == Feminine ? QStringLiteral("две") : QStringLiteral("два");
    default:
        return QString::fromUtf8(kUnits[d]);
    }
}

// A group of three digits with its name; empty for 0.
QString tripletToWords(int v, const Forms& names) {
    // v must lie in 0 to 999, as its hundreds digit indexes kHundreds. A zero group loses its name
    // too, so 1000005 does not mention thousands.
    if (v == 0)
        return {};
    QString text = QString::fromUtf8(kHundreds[v / 100]) + QLatin1Char(' ');
    const int t = v / 10 % 10;
    const int u = v % 10;
    if (t == 1)
        text += QString::fromUtf8(kTeens[u]);
    else if (t >= 2)
        text += QString::fromUtf8(kTens[t]) + QLatin1Char(' ') + digitWord(u, names.gender);
    else
        text += digitWord(u, names.gender);
    // The noun agrees with the last two digits: 211 ends in 11 and gives "двести одиннадцать
    // тысяч". Blanks left by empty table entries are squeezed out later by numberToWords.
    return text + QLatin1Char(' ') + names.of(10 * t + u);
}

// The power counts thousands: 1 is 10^3, 2 is 10^6. Thousands are feminine ("две тысячи"); the
// larger names keep the masculine default of Forms. The largest quint64 is about 1.8e19, so power
// 6 is the highest reached.
Forms groupForms(int power) {
    switch (power) {
    case 1:
        return {QStringLiteral("тысяча"), QStringLiteral("тысячи"), QStringLiteral("тысяч"), Feminine};
    case 2:
        return {QStringLiteral("миллион"), QStringLiteral("миллиона"), QStringLiteral("миллионов")};
    case 3:
        return {QStringLiteral("миллиард"), QStringLiteral("миллиарда"), QStringLiteral("миллиардов")};
    case 4:
        return {QStringLiteral("триллион"), QStringLiteral("триллиона"), QStringLiteral("триллионов")};
    case 5:
        return {QStringLiteral("квадриллион"), QStringLiteral("квадриллиона"), QStringLiteral("квадриллионов")};
    default:
        return {QStringLiteral("квинтиллион"), QStringLiteral("квинтиллиона"), QStringLiteral("квинтиллионов")};
    }
}

QString numberToWords(quint64 value, const Forms& unit) {
    if (value == 0)
        return QStringLiteral("ноль ") + unit.many;
    // The lowest group carries the unit, which must be named even when that group is zero: 5000
    // gives "пять тысяч рублей".
    QString text = tripletToWords(static_cast<int>(value % 1000), unit);
    if (text.isEmpty())
        text = unit.many;
    value /= 1000;
    // Works from the low groups up, so each goes in front: 1234 starts as "двести тридцать четыре
    // рубля" and then gets "одна тысяча". A zero group adds just a blank.
    for (int power = 1; value > 0; ++power, value /= 1000)
        text.prepend(tripletToWords(static_cast<int>(value % 1000), groupForms(power)) + QLatin1Char(' '));
    return text.simplified();
}

struct CurrencyNames {
    Forms unit, sub;
};

CurrencyNames namesOf(int code) {
    switch (code) {
    case 0:
        return {{QStringLiteral("рубль"), QStringLiteral("рубля"), QStringLiteral("рублей"), Masculine},
                {QStringLiteral("копейка"), QStringLiteral("копейки"), QStringLiteral("копеек"), Feminine}};
    case 1:
        return {{QStringLiteral("доллар"), QStringLiteral("доллара"), QStringLiteral("долларов"), Masculine},
                {QStringLiteral("цент"), QStringLiteral("цента"), QStringLiteral("центов"), Masculine}};
    case 2:
        return {{QStringLiteral("евро"), QStringLiteral("евро"), QStringLiteral("евро"), Neuter},
                {QStringLiteral("цент"), QStringLiteral("цента"), QStringLiteral("центов"), Masculine}};
    default:
        // The code itself is not looked up, so gValuta must already describe the wanted currency.
        // wRod is compared with the Gender values.
        return {{gValuta.wIP, gValuta.wRP, gValuta.wMC, gValuta.wRod},
                {gValuta.wKopIP, gValuta.wKopRP, gValuta.wKopMC, Masculine}};
    }
}

QString capitalised(QString s, bool capitalise) {
    if (capitalise && !s.isEmpty())
        s[0] = s.at(0).toUpper();
    return s;
}

} // namespace

QString SumToWords(int currencyCode, bool capitalise, double amount) {
    const CurrencyNames names = namesOf(currencyCode);
    double a = std::fabs(amount);
    // NaN and infinity are spelled as zero.
    if (!std::isfinite(a))
        a = 0;
    // The limit also keeps the cast to quint64 below within range, since 2^64 is about 1.84e19.
    // Larger amounts are written in digits with zero sub-units.
    if (a >= 1.8e19) // beyond the number words' groups
        return capitalised(QString::number(a, 'f', 0) + QLatin1Char(' ') + names.unit.many + QStringLiteral(" 00 ") +
                               names.sub.many,
                           capitalise);
    // The whole part and the fraction apart, so that the fraction keeps its
    // four decimals however large the amount.
    const double wholePart = std::floor(a);
    quint64 whole = static_cast<quint64>(wholePart);
    // Rounding to an integer count of ten-thousandths makes the test for a half exact. 0.565 gives
    // 5650, so 56 with rest 50, and the even 56 stays; 0.575 gives 57 with rest 50 and goes up to
    // 58.
    const int frac4 = static_cast<int>(std::llround((a - wholePart) * 10000));
    int sub = frac4 / 100;
    const int rest = frac4 % 100;
    if (rest > 50 || (rest == 50 && sub % 2 == 1))
        ++sub;
    if (sub == 100) { // 0.995 is one whole unit, never "100 копеек"
        ++whole;
        sub = 0;
    }
    const QString text = numberToWords(whole, names.unit) + QLatin1Char(' ') +
                         QStringLiteral("%1").arg(sub, 2, 10, QLatin1Char('0')) + QLatin1Char(' ') + names.sub.of(sub);
    return capitalised(text, capitalise);
}

QString SumToWordsNoCurrency(qint64 value) {
    // Negating as unsigned also works for the smallest qint64, whose magnitude does not fit the
    // signed type.
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    const QString text = capitalised(numberToWords(magnitude, namesOf(0).unit), true);
    // Each rouble form begins with "руб" and no number word contains it, so the cut keeps the
    // number and the blank after it.
    const int at = text.indexOf(QStringLiteral("руб"));
    return at < 0 ? QString() : text.left(at);
}

QString FormatSumDash(double value) {
    double v = roundTo(value, 2);
    if (v == 0)
        v = 0; // no "-0-00"
    // A negative sum keeps its sign, so -5.5 gives "-5-50".
    return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char('-'));
}

} // namespace lv
