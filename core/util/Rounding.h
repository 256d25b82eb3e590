#pragma once

namespace lv {

// Rounds to a number of decimal places; an exact half (as the decimal value
// reads, so 2.675 counts as a half although its binary value is a hair below)
// goes to the even neighbour.
double roundTo(double x, int decimals);

// Rounds at a digit given as a power of ten: -2 hundredths, 0 units, 1 tens.
inline double roundAtDigit(double x, int digit) { return roundTo(x, -digit); }

// True when two quantities are equal once rounded to 4 decimals.
bool sameQty(double a, double b);

} // namespace lv
