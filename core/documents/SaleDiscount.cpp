#include "core/documents/SaleDiscount.h"

#include "core/util/Rounding.h"

namespace lv {

namespace {

bool isOne(double q) {
    return sameQty(q, 1.0);
}
bool aboveOne(double q) {
    return roundTo(q, 4) > 1.0;
}

// The line that takes the rounding difference, or -1. Among equal keys the
// first line in document order wins.
int roundingCandidate(const std::vector<DiscountLine>& lines) {
    int best = -1;
    for (int i = 0; i < int(lines.size()); ++i) {
        const DiscountLine& l = lines[i];
        if (isOne(l.kolvo) && l.sumSkd > 0 && (best < 0 || l.cena > lines[best].cena))
            best = i;
    }
    if (best >= 0)
        return best;
    for (int i = 0; i < int(lines.size()); ++i) {
        const DiscountLine& l = lines[i];
        if (!aboveOne(l.kolvo) || l.sumSkd <= 0)
            continue;
        if (best < 0)
            best = i;
        else if (roundTo(l.kolvo, 4) < roundTo(lines[best].kolvo, 4))
            best = i;
        else if (sameQty(l.kolvo, lines[best].kolvo) && l.cena > lines[best].cena)
            best = i;
    }
    return best;
}

} // namespace

double vatOfSum(double summa, double rate, bool vat, bool vatInSum) {
    if (!vat || rate <= 0)
        return 0;
    return roundTo(vatInSum ? summa * rate / (100 + rate) : summa * rate / 100, 2);
}

SaleTotals saleTotals(const std::vector<DiscountLine>& lines) {
    SaleTotals t;
    for (const DiscountLine& l : lines) {
        t.summa += l.summa;
        t.ndsSumma += l.ndsSumma;
        t.sumSkd += l.sumSkd;
    }
    return t;
}

int roundSaleTotal(std::vector<DiscountLine>& lines, const DiscountSettings& s) {
    const double total = saleTotals(lines).summa;
    if (total <= 0)
        return -1;
    // Line sums carry four decimals: so does their difference to the
    // rounded total, without the noise of adding binary fractions.
    const double difference = roundTo(roundAtDigit(total, s.totalDigit) - total, 4);
    if (difference == 0)
        return -1;
    const int i = roundingCandidate(lines);
    if (i < 0)
        return -1;
    DiscountLine& l = lines[i];
    l.summa = roundTo(l.summa + difference, 4);
    l.cena = roundTo(l.summa / l.kolvo, 4);
    l.sumSkd = roundTo(l.sumSkd - difference, 4);
    // The VAT is that of the sum the buyer pays: a waybill or tax invoice
    // shows the line's sum beside it, and the two must agree.
    l.ndsSumma = vatOfSum(l.summa, l.ndsStavka, s.vat, s.vatInSum);
    return i;
}

DiscountResult applySaleDiscount(std::vector<DiscountLine>& lines, const DiscountSettings& s) {
    for (DiscountLine& l : lines) {
        double price = l.listPrice;
        l.sumSkd = 0;
        if (l.discountAllowed) {
            const double unit = roundTo(price * s.percent / 100, 2);
            price -= unit;
            l.sumSkd = roundTo(l.kolvo * unit, 4);
        }
        l.cena = roundTo(price, 4);
        l.summa = roundTo(l.kolvo * l.cena, 4);
        l.ndsSumma = vatOfSum(l.summa, l.ndsStavka, s.vat, s.vatInSum);
    }
    DiscountResult r;
    r.adjustedLine = roundSaleTotal(lines, s);
    r.totals = saleTotals(lines);
    return r;
}

} // namespace lv
