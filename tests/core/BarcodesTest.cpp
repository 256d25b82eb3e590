/*
 * Checks EAN-13 codes in two ways: the check digit computed for known codes, and in-store codes
 * compared with literals and then summed again by isValidEan13(), which does not use the function
 * under test.
 */
#include "core/services/Barcodes.h"

#include "tests/fixtures/QtPrinters.h"

#include <gtest/gtest.h>

namespace lv {
namespace {

// Every digit, the check digit included, weighs 1 or 3 and the sum ends in 0.
bool isValidEan13(const QString& code) {
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const int d = code.at(i).digitValue();
        // digitValue() gives -1 for a character that is not a digit.
        if (d < 0)
            return false;
        // For 2900000000421 the even places add up to 7 and the odd ones to 11, so 7 + 3 x 11 = 40
        // and the code is valid.
        sum += (i % 2 == 0 ? 1 : 3) * d;
    }
    return sum % 10 == 0;
}

TEST(Ean13, CheckDigitOfKnownCodes) {
    for (const char* code : {"4006381333931", "5901234123457", "9780306406157", "2000001230053", "2900000000421"}) {
        const QString c = QString::fromLatin1(code);
        EXPECT_EQ(ean13CheckDigit(c.left(12)), c.at(12).digitValue()) << code;
    }
}

TEST(Ean13, InStoreCodesOfGoodsAndProducts) {
    // Short numbers are padded with zeros: 123 and 5 become 00000123 and 005 after the leading 2.
    const std::pair<QString, const char*> cases[] = {
        {MakeEAN13Prefix2(123, 5), "2000001230053"},
        {MakeEAN13Prefix2(0, 0), "2000000000008"},
        {MakeEAN13Prefix2(1234567890, 12345), "2123456781236"}, // first 8 and first 3 digits
        {MakeEAN13Prefix2(99999999, 999), "2999999999991"},
        {MakeEAN13Prefix29(42), "2900000000421"},
        {MakeEAN13Prefix29(123456789012LL), "2912345678906"}, // first 10 digits
    };
    for (const auto& [made, expected] : cases) {
        EXPECT_EQ(made, QString::fromLatin1(expected)) << expected;
        EXPECT_TRUE(isValidEan13(made)) << expected;
    }
    for (qint64 v : {1LL, 7LL, 10LL, 999LL, 123456LL, 2147483647LL})
        EXPECT_TRUE(isValidEan13(MakeEAN13Prefix29(v))) << v;
}

} // namespace
} // namespace lv
