/*
 * Holds the start values and owns the discount connection. Setting another connection or resetting
 * destroys the one held before, so a pointer got from discountConnection must not be kept across
 * either.
 */
#include "core/app/StartValues.h"

namespace lv {

QDateTime gDateZapret;
std::array<QString, 3> gSvTovCaption;
int gRoundDigitItog = 0;
bool gShareDK = false;

namespace {
std::unique_ptr<db::Connection> g_discount;
}

db::Connection* discountConnection() {
    return g_discount.get();
}

void setDiscountConnection(std::unique_ptr<db::Connection> c) {
    g_discount = std::move(c);
}

void resetStartValues() {
    gDateZapret = QDateTime();
    gSvTovCaption = {};
    gRoundDigitItog = 0;
    gShareDK = false;
    g_discount.reset();
}

} // namespace lv
