#pragma once

#include <QString>

namespace lv {

// An amount in Russian words with the currency's unit and sub-unit names:
// "Одна тысяча двести тридцать четыре рубля 56 копеек". Codes 0, 1 and 2 are
// the built-in rouble, dollar and euro; any other code takes its names from
// gValuta. The sign is dropped; the amount counts to 4 decimals and its
// sub-units are rounded to whole ones (half to even), a sub-unit total of 100
// carrying into the whole part. With `capitalise` the first letter is upper
// case.
QString SumToWords(int currencyCode, bool capitalise, double amount);

// A whole number in words with a capital first letter and a trailing blank,
// without a currency: 123 gives "Сто двадцать три ".
QString SumToWordsNoCurrency(qint64 value);

// A sum as payment orders write it: fixed, two decimals, "-" for the decimal
// separator (1234.5 gives "1234-50").
QString FormatSumDash(double value);

} // namespace lv
