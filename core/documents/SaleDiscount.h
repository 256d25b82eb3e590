#pragma once

#include <vector>

namespace lv {

// One line of a sale as the discount sees it. The caller fills the inputs
// (quantity, the list price before any discount, the VAT rate and whether the
// goods may be discounted); applySaleDiscount() fills the results.
struct DiscountLine {
    double kolvo = 0;
    double listPrice = 0;
    double ndsStavka = 0;
    bool discountAllowed = true;

    double cena = 0;     // unit price after the discount
    double summa = 0;    // line sum after the discount
    double ndsSumma = 0; // VAT of the line sum
    double sumSkd = 0;   // money given away on the line
};

struct DiscountSettings {
    double percent = 0;    // 5 means 5 %
    bool vat = false;      // the document counts VAT
    bool vatInSum = false; // VAT is inside the sums (else on top)
    int totalDigit = -2;   // the total is rounded at this power of ten (-2 kopecks, 0 units, 1 tens)
};

struct SaleTotals {
    double summa = 0;
    double ndsSumma = 0;
    double sumSkd = 0;
};

struct DiscountResult {
    SaleTotals totals;
    int adjustedLine = -1; // the line that took the rounding difference; -1 none
};

// Re-prices every line with one discount percent and rounds the document
// total at the settings' digit by moving the difference onto one discounted
// line: the most expensive discounted single-unit line, else the discounted
// line with the smallest quantity above one (the most expensive of those).
// A total without such a line stays unrounded. The sale window and the till
// share it; each writes the results to its own columns.
DiscountResult applySaleDiscount(std::vector<DiscountLine>& lines, const DiscountSettings& settings);

// Sums of the lines' results.
SaleTotals saleTotals(const std::vector<DiscountLine>& lines);

// The rounding step alone, on lines already priced: returns the adjusted
// line or -1. The adjusted line's VAT follows its new sum.
int roundSaleTotal(std::vector<DiscountLine>& lines, const DiscountSettings& settings);

// VAT of a sum at a rate: inside the sum or on top, rounded to kopecks; 0
// without VAT or at a rate of 0 or less.
double vatOfSum(double summa, double rate, bool vat, bool vatInSum);

} // namespace lv
