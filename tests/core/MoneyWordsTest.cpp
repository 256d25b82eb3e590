/*
 * Spells sums of money in Russian words and compares the whole text, numeral forms and currency
 * endings included. Tables of cases run through SumToWords, first for the built-in codes 0 to 2
 * and then for a currency described in the global gValuta. The variant without a currency is
 * checked on its own. Because gValuta is shared by the whole program, the test that fills it
 * resets the globals at both ends.
 */
#include "core/services/MoneyWords.h"
#include "core/app/Globals.h"
#include "core/services/Currency.h"

#include "tests/fixtures/QtPrinters.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

// The tables fill this by position, so the order of the fields is the order of the values in every
// row.
struct WordsCase {
    int code;
    bool capitalise;
    double amount;
    const char* text;
};

// Some rows stand at limits of the arithmetic. 0.995 and 0.985 are halves of a sub-unit and go to
// the even neighbour: 99.5 becomes 100, which carries into one rouble, while 98.5 becomes 98.
// Doubles near 1.2e14 are 1/64 apart, so the 67 kopecks of the longest sum can still be told. 3e18
// fits a signed 64-bit integer, but the same sum counted in sub-units, 3e20, does not.
const WordsCase kBuiltIn[] = {
    {0, true, 1234.56, "Одна тысяча двести тридцать четыре рубля 56 копеек"},
    {0, false, 0.05, "ноль рублей 05 копеек"},
    {0, true, 0, "Ноль рублей 00 копеек"},
    {1, false, 21, "двадцать один доллар 00 центов"},
    {1, true, 21, "Двадцать один доллар 00 центов"},
    // one, two to four, five and more, eleven to fourteen
    {0, false, 1, "один рубль 00 копеек"},
    {0, false, 2, "два рубля 00 копеек"},
    {0, false, 4, "четыре рубля 00 копеек"},
    {0, false, 5, "пять рублей 00 копеек"},
    {0, false, 11, "одиннадцать рублей 00 копеек"},
    {0, false, 12, "двенадцать рублей 00 копеек"},
    {0, false, 14, "четырнадцать рублей 00 копеек"},
    {0, false, 22, "двадцать два рубля 00 копеек"},
    {0, false, 111, "сто одиннадцать рублей 00 копеек"},
    {0, false, 1011, "одна тысяча одиннадцать рублей 00 копеек"},
    {0, false, 940, "девятьсот сорок рублей 00 копеек"},
    // sub-unit forms
    {0, false, 3.01, "три рубля 01 копейка"},
    {0, false, 0.02, "ноль рублей 02 копейки"},
    {0, false, 0.11, "ноль рублей 11 копеек"},
    {0, false, 0.21, "ноль рублей 21 копейка"},
    {0, false, 0.29, "ноль рублей 29 копеек"},
    {1, false, 0.01, "ноль долларов 01 цент"},
    {1, false, 1.03, "один доллар 03 цента"},
    // thousands (feminine), millions and more (masculine)
    {0, false, 2000, "две тысячи рублей 00 копеек"},
    {0, false, 5000, "пять тысяч рублей 00 копеек"},
    {0, false, 21000, "двадцать одна тысяча рублей 00 копеек"},
    {0, false, 1000000, "один миллион рублей 00 копеек"},
    {0, false, 2500000, "два миллиона пятьсот тысяч рублей 00 копеек"},
    {0, false, 5000000, "пять миллионов рублей 00 копеек"},
    {0, false, 1000001000, "один миллиард одна тысяча рублей 00 копеек"},
    {0, false, 123456789012345.67,
     "сто двадцать три триллиона четыреста пятьдесят шесть миллиардов семьсот восемьдесят девять миллионов "
     "двенадцать тысяч триста сорок пять рублей 67 копеек"},
    {0, false, 2e15, "два квадриллиона рублей 00 копеек"},
    {0, false, 3e18, "три квинтиллиона рублей 00 копеек"},
    // euro is neuter
    {2, false, 1, "одно евро 00 центов"},
    {2, false, 2, "два евро 00 центов"},
    {2, false, 22.22, "двадцать два евро 22 цента"},
    {2, false, 1001, "одна тысяча одно евро 00 центов"},
    // the sign is dropped
    {0, false, -5.5, "пять рублей 50 копеек"},
    // sub-units round to whole ones; a hundred of them is one more unit
    {0, false, 0.996, "один рубль 00 копеек"},
    {0, false, 1.999, "два рубля 00 копеек"},
    {0, false, 999.9999, "одна тысяча рублей 00 копеек"},
    {0, false, 0.995, "один рубль 00 копеек"},
    {0, false, 0.985, "ноль рублей 98 копеек"},
    {0, false, 10.004, "десять рублей 00 копеек"},
};

TEST(SumToWords, BuiltInCurrencies) {
    // EXPECT lets the remaining rows run after a mismatch, and the amount printed with it tells
    // which row failed. toStdString gives UTF-8, so the literals must be compiled as UTF-8 too.
    for (const WordsCase& c : kBuiltIn)
        EXPECT_EQ(SumToWords(c.code, c.capitalise, c.amount).toStdString(), c.text) << c.amount;
}

TEST(SumToWords, OtherCodesTakeTheAccountingCurrency) {
    resetGlobals();
    gValuta.Kod = 5;
    // With this gender the last numeral turns feminine, "одна гривна" and "две гривны", where the
    // rouble takes "один" and "два".
    gValuta.wRod = 1;
    // The three forms follow the last digits: 21 ends in one and takes the first, 2 takes the
    // second, 11 takes the third. The sub-unit forms below are chosen the same way, so 21.01 ends
    // in "01 копейка".
    gValuta.wIP = QStringLiteral("гривна");
    gValuta.wRP = QStringLiteral("гривны");
    gValuta.wMC = QStringLiteral("гривен");
    gValuta.wKopIP = QStringLiteral("копейка");
    gValuta.wKopRP = QStringLiteral("копейки");
    gValuta.wKopMC = QStringLiteral("копеек");
    const WordsCase cases[] = {
        {5, false, 1, "одна гривна 00 копеек"},
        {5, false, 2, "две гривны 00 копеек"},
        {5, false, 21.01, "двадцать одна гривна 01 копейка"},
        {5, true, 1002, "Одна тысяча две гривны 00 копеек"},
        {5, false, 11, "одиннадцать гривен 00 копеек"},
        {0, false, 1, "один рубль 00 копеек"}, // built-in codes keep their own names
    };
    for (const WordsCase& c : cases)
        EXPECT_EQ(SumToWords(c.code, c.capitalise, c.amount).toStdString(), c.text) << c.amount;
    // Without this the hryvnia would stay in gValuta for whichever test runs next in the process.
    resetGlobals();
}

// The blank at the end is part of the result, so a caller can append a word directly. The text
// starts with a capital, and the sign is dropped here too.
TEST(SumToWordsNoCurrency, NumberAloneWithTrailingBlank) {
    EXPECT_EQ(SumToWordsNoCurrency(123), QStringLiteral("Сто двадцать три "));
    EXPECT_EQ(SumToWordsNoCurrency(0), QStringLiteral("Ноль "));
    EXPECT_EQ(SumToWordsNoCurrency(1), QStringLiteral("Один "));
    EXPECT_EQ(SumToWordsNoCurrency(2000), QStringLiteral("Две тысячи "));
    EXPECT_EQ(SumToWordsNoCurrency(-7), QStringLiteral("Семь "));
}

} // namespace
} // namespace lv
