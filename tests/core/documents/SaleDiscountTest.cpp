// The sale's discount and the rounding of its total, without a database.
#include "core/documents/SaleDiscount.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lv {
namespace {

DiscountLine line(double kolvo, double price, bool allowed = true, double rate = 0) {
    DiscountLine l;
    l.kolvo = kolvo;
    l.listPrice = price;
    l.discountAllowed = allowed;
    l.ndsStavka = rate;
    return l;
}

DiscountSettings percent(double p, int digit = -2) {
    DiscountSettings s;
    s.percent = p;
    s.totalDigit = digit;
    return s;
}

TEST(SaleDiscount, FivePercentOnThreeUnits) {
    std::vector<DiscountLine> lines{line(3, 99.99)};
    const DiscountResult r = applySaleDiscount(lines, percent(5));
    // round(4.9995, -2) = 5.00
    EXPECT_DOUBLE_EQ(lines[0].cena, 94.99);
    EXPECT_DOUBLE_EQ(lines[0].summa, 284.97);
    EXPECT_DOUBLE_EQ(lines[0].sumSkd, 15.00);
    EXPECT_EQ(r.adjustedLine, -1);
    EXPECT_DOUBLE_EQ(r.totals.summa, 284.97);
    EXPECT_DOUBLE_EQ(r.totals.sumSkd, 15.00);
}

// A unit discount that lies exactly on a half goes to the even kopeck.
TEST(SaleDiscount, HalfKopeckOfTheUnitDiscountGoesToEven) {
    struct Case {
        double price, cena;
    };
    for (const Case c : {Case{50.50, 47.98}, Case{50.70, 48.16}, Case{0.10, 0.10}, Case{0.30, 0.28}}) {
        std::vector<DiscountLine> lines{line(1, c.price)};
        applySaleDiscount(lines, percent(5));
        EXPECT_DOUBLE_EQ(lines[0].cena, c.cena) << c.price;
    }
}

struct RoundingCase {
    const char* name;
    double secondPrice; // list price of the 1-unit line at 10 %
    double total;       // the total after rounding to whole units
    double firstSumma;  // the most expensive single-unit line after the move
    double firstSkd;
};

class TotalRounding : public ::testing::TestWithParam<RoundingCase> {};

// 1 × 1000.00, 1 × p and 2 × 100.00 at 10 %: 900.00 + p' + 180.00 gives a
// total of 1234.36 or 1234.56; the difference to the whole units goes onto
// the 1000.00 line.
TEST_P(TotalRounding, MovesTheDifferenceOntoTheDearestSingleUnitLine) {
    const RoundingCase& c = GetParam();
    std::vector<DiscountLine> lines{line(1, 1000.00), line(1, c.secondPrice), line(2, 100.00)};
    const DiscountResult r = applySaleDiscount(lines, percent(10, 0));
    EXPECT_EQ(r.adjustedLine, 0);
    EXPECT_DOUBLE_EQ(r.totals.summa, c.total);
    EXPECT_DOUBLE_EQ(lines[0].summa, c.firstSumma);
    EXPECT_DOUBLE_EQ(lines[0].cena, c.firstSumma);
    EXPECT_DOUBLE_EQ(lines[0].sumSkd, c.firstSkd);
    EXPECT_DOUBLE_EQ(r.totals.sumSkd, c.firstSkd + lines[1].sumSkd + lines[2].sumSkd);
}

INSTANTIATE_TEST_SUITE_P(SaleDiscount, TotalRounding,
                         ::testing::Values(RoundingCase{"down", 171.51, 1234.00, 899.64, 100.36},
                                           RoundingCase{"up", 171.73, 1235.00, 900.44, 99.56}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaleDiscount, WithoutSingleUnitsTheSmallestQuantityAboveOneTakesIt) {
    // quantities 3 and 2: the dearer of the two lines of quantity 2
    std::vector<DiscountLine> lines{line(3, 500.03), line(2, 10.01), line(2, 300.03), line(3, 40.01)};
    const DiscountResult r = applySaleDiscount(lines, percent(10, 0));
    EXPECT_EQ(r.adjustedLine, 2);
    EXPECT_DOUBLE_EQ(r.totals.summa, std::round(r.totals.summa));
    EXPECT_DOUBLE_EQ(lines[2].cena * 2, lines[2].summa);
}

TEST(SaleDiscount, NothingDiscountedLeavesTheTotalUnrounded) {
    std::vector<DiscountLine> lines{line(1, 10.37, false), line(2, 4.11, false)};
    const DiscountResult r = applySaleDiscount(lines, percent(5, 0));
    EXPECT_EQ(r.adjustedLine, -1);
    EXPECT_DOUBLE_EQ(r.totals.summa, 18.59);
    EXPECT_DOUBLE_EQ(r.totals.sumSkd, 0);
    // and at 0 % nothing is ever adjusted
    std::vector<DiscountLine> plain{line(1, 10.37)};
    EXPECT_EQ(applySaleDiscount(plain, percent(0, 0)).adjustedLine, -1);
    EXPECT_DOUBLE_EQ(plain[0].summa, 10.37);
}

TEST(SaleDiscount, VatOnTopIsLeftOutOfTheRounding) {
    std::vector<DiscountLine> lines{line(1, 101.11, true, 20)};
    DiscountSettings s = percent(10, 0);
    s.vat = true;
    const DiscountResult r = applySaleDiscount(lines, s);
    // 101.11 - 10.11 = 91.00: already whole; VAT on top 18.20 is not rounded away
    EXPECT_DOUBLE_EQ(r.totals.summa, 91.00);
    EXPECT_DOUBLE_EQ(r.totals.ndsSumma, 18.20);

    std::vector<DiscountLine> odd{line(1, 101.51, true, 20)};
    const DiscountResult r2 = applySaleDiscount(odd, s);
    // 101.51 - 10.15 = 91.36 -> 91.00; the line's VAT is that of 91.00
    // (18.27 was the VAT of 91.36, which nobody pays)
    EXPECT_DOUBLE_EQ(r2.totals.summa, 91.00);
    EXPECT_DOUBLE_EQ(r2.totals.ndsSumma, 18.20);
}

TEST(SaleDiscount, TheLineThatTakesTheRoundingDifferenceHasTheVatOfItsNewSum) {
    struct Case {
        bool inside;
        double vat; // of the adjusted line
    };
    // 2 x 399.00 and 1 x 899.00 at 5 %: 758.10 + 854.05 = 1612.15 -> 1612.00,
    // the single unit's line 853.90.
    for (const Case c : {Case{false, 170.78}, Case{true, 142.32}}) {
        std::vector<DiscountLine> lines{line(2, 399.00, true, 20), line(1, 899.00, true, 20)};
        DiscountSettings s = percent(5, 0);
        s.vat = true;
        s.vatInSum = c.inside;
        const DiscountResult r = applySaleDiscount(lines, s);
        ASSERT_EQ(r.adjustedLine, 1);
        EXPECT_DOUBLE_EQ(lines[1].summa, 853.90);
        EXPECT_DOUBLE_EQ(lines[1].ndsSumma, c.vat) << c.inside;
        EXPECT_DOUBLE_EQ(lines[1].ndsSumma, vatOfSum(lines[1].summa, 20, true, c.inside));
    }
}

TEST(SaleDiscount, VatInsideTheSum) {
    std::vector<DiscountLine> lines{line(2, 60.00, true, 20)};
    DiscountSettings s = percent(0);
    s.vat = true;
    s.vatInSum = true;
    applySaleDiscount(lines, s);
    EXPECT_DOUBLE_EQ(lines[0].ndsSumma, 20.00);
    s.vat = false;
    applySaleDiscount(lines, s);
    EXPECT_DOUBLE_EQ(lines[0].ndsSumma, 0);
}

TEST(SaleDiscount, HalfOfTheTotalGoesToTheEvenUnit) {
    struct Case {
        double price, total;
    };
    // one line at 10 %: 1371.67 -> 1234.50 -> 1234; 1372.78 -> 1235.50 -> 1236
    for (const Case c : {Case{1371.67, 1234.0}, Case{1372.78, 1236.0}}) {
        std::vector<DiscountLine> lines{line(1, c.price)};
        const DiscountResult r = applySaleDiscount(lines, percent(10, 0));
        EXPECT_DOUBLE_EQ(r.totals.summa, c.total) << c.price;
    }
}

TEST(SaleDiscount, RoundingToTens) {
    std::vector<DiscountLine> lines{line(1, 1000.00), line(1, 50.00)};
    const DiscountResult r = applySaleDiscount(lines, percent(3, 1));
    // 970 + 48.50 = 1018.50 -> 1020
    EXPECT_DOUBLE_EQ(r.totals.summa, 1020.00);
    EXPECT_DOUBLE_EQ(lines[0].summa, 971.50);
}

} // namespace
} // namespace lv
