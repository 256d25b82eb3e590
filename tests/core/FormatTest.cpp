/*
 * Pins down how numbers and dates are rounded, parsed and written in Russian notation. Most tests
 * run a table of inputs through one function and name the failing input in the message. Rounding
 * comes first because the formatting cases depend on its rule for halves: 0.125 is written as
 * 0,12. The parsing cases check the success flag as well as the value.
 */
#include "core/util/Format.h"
#include "core/util/Rounding.h"

#include <gtest/gtest.h>

using namespace lv;

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double x;
        int decimals;
        double want;
    } cases[] = {{2.5, 0, 2},
                 {3.5, 0, 4},
                 {-2.5, 0, -2},
                 {-3.5, 0, -4},
                 {0.125, 2, 0.12},
                 {0.135, 2, 0.14},
                 {2.675, 2, 2.68},
                 {1.005, 2, 1.0},
                 {0.1 + 0.2, 2, 0.3},
                 {12.34565, 4, 12.3456},
                 {12.34575, 4, 12.3458},
                 {1250, -2, 1200},
                 {1350, -2, 1400},
                 {-0.004, 2, 0.0},
                 {1e20, 2, 1e20}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundTo(c.x, c.decimals), c.want) << c.x << " @" << c.decimals;
    // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign needs its own check; a negative
    // zero could otherwise be printed with a minus.
    EXPECT_FALSE(std::signbit(roundTo(-0.004, 2)));
    // The digit argument has the opposite sign to that of roundTo: -2 means hundredths and 1 means
    // tens. 1235 is 123.5 tens and goes to the even 124, so 1240.
    EXPECT_DOUBLE_EQ(roundAtDigit(1234.567, -2), 1234.57);
    EXPECT_DOUBLE_EQ(roundAtDigit(1235, 1), 1240);
    // Quantities that differ by 0.00004 count as equal, those that differ by 0.0001 do not.
    EXPECT_TRUE(sameQty(1.00004, 1.0));
    EXPECT_FALSE(sameQty(1.0001, 1.0));
}

TEST(Rounding, LargeSumsRoundToTheNearestValue) {
    struct Case {
        double x;
        int decimals;
        double want;
    } cases[] = {{12345678901.23, 2, 12345678901.23}, {12345678901.225, 2, 12345678901.22},
                 {100000000.127, 2, 100000000.13},    {100000.00501, 2, 100000.01},
                 {100000.005, 2, 100000.0},           {9999999.994, 2, 9999999.99}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundTo(c.x, c.decimals), c.want) << c.x << " @" << c.decimals;
}

TEST(Format, NumbersParseWithEitherSeparator) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"12,5", true, 12.5},
                 {"12.5", true, 12.5},
                 {" 1 234,50 ", true, 1234.5},
                 {"-0,125", true, -0.125},
                 {"", false, 0},
                 {"abc", false, 0},
                 {"1,2,3", false, 0},
                 {"1e3", true, 1000},
                 {"inf", false, 0},
                 {"-Infinity", false, 0},
                 {"nan", false, 0},
                 {"1e300", false, 0},
                 {"-1e300", false, 0},
                 {"1e13", false, 0},
                 {"1000000000000", true, 1e12},
                 {"-1 000 000 000 000,01", false, 0},
                 {"1e-300", true, 1e-300}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a parser that leaves it unset fails the
        // test.
        bool ok = !c.ok;
        const double v = parseNumber(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    bool ok = false;
    // A zero fraction is accepted as a whole number; 12,5 is refused and not cut to 12.
    EXPECT_EQ(parseInt(QStringLiteral("12,0"), &ok), 12);
    EXPECT_TRUE(ok);
    parseInt(QStringLiteral("12,5"), &ok);
    EXPECT_FALSE(ok);
}

TEST(Format, FloatFormatsAsTheFormsWriteThem) {
    // Thousands are separated by a no-break space, which an ordinary space in the expected text
    // would not match.
    const QString nb(QChar(0x00A0));
    struct Case {
        const char* format;
        double v;
        QString want;
    } cases[] = {
        {"#0.000", 1.5, QStringLiteral("1,500")},
        {"#0.000", 0, QStringLiteral("0,000")},
        {"#,##0.00", 1234567.891, QStringLiteral("1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,89")},
        {"#,##0.00", -1234.5, QStringLiteral("-1") + nb + QStringLiteral("234,50")},
        {"#,##0.00", 0.125, QStringLiteral("0,12")},
        {"#.##", 0.5, QStringLiteral(",5")},
        {"0.##", 2, QStringLiteral("2")},
        {"0.00;-0.00;''", 0, QString()},
        {"0.00;(0.00)", -3, QStringLiteral("(3,00)")},
        {"#0.00 'руб.'", 7, QStringLiteral("7,00 руб.")},
        {"#0.00", -0.001, QStringLiteral("0,00")},
    };
    // Sections after a semicolon serve negative values and zero: "0.00;(0.00)" turns -3 into
    // (3,00) with no added minus, and the empty quotes in a third section print zero as nothing.
    // -0.001 rounds to zero and loses its minus.
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.v), c.want) << c.format << " " << c.v;
    EXPECT_EQ(formatNumber(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(formatNumber(3), QStringLiteral("3"));
}

TEST(Format, DatesInTheShortRussianForm) {
    EXPECT_EQ(formatDate(QDate(2026, 3, 9)), QStringLiteral("09.03.2026"));
    // The hour has no leading zero, minutes and seconds do.
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2026, 3, 9), QTime(7, 5, 3))), QStringLiteral("09.03.2026 7:05:03"));
    EXPECT_EQ(parseDate(QStringLiteral("09.03.2026")), QDate(2026, 3, 9));
    EXPECT_EQ(parseDate(QStringLiteral("9.3.26")), QDate(2026, 3, 9));
    // Two-digit years turn at 50: 49 is read as 2049, 50 as 1950.
    EXPECT_EQ(parseDate(QStringLiteral("1.1.49")), QDate(2049, 1, 1));
    EXPECT_EQ(parseDate(QStringLiteral("1.1.50")), QDate(1950, 1, 1));
    EXPECT_FALSE(parseDate(QStringLiteral("31.02.2026")).isValid());
    EXPECT_EQ(parseDateTime(QStringLiteral("09.03.2026 23:59")), QDateTime(QDate(2026, 3, 9), QTime(23, 59)));
}
