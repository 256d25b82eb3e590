#include "core/util/Rounding.h"

#include <cmath>
#include <limits>

namespace lv {

double roundTo(double x, int decimals) {
    if (!std::isfinite(x))
        return x;
    const double scale = std::pow(10.0, decimals);
    const double r = x * scale;
    if (!std::isfinite(r) || std::fabs(r) >= 4.5e15)
        return x;
    const double f = std::floor(r);
    const double diff = r - f;
    // Tolerance for values whose decimal form ends in 5 exactly but whose
    // binary form lies a little off the half. It follows the value's own
    // precision and stays far below the step, so that large sums (millions
    // and more) are not all taken for halves.
    const double ulps = std::fmin(0.1, 8 * std::numeric_limits<double>::epsilon() * std::fabs(r));
    const double eps = std::fmin(1e-9 * std::fmax(1.0, std::fabs(r)), std::fmax(1e-6, ulps));
    double whole;
    if (std::fabs(diff - 0.5) <= eps)
        whole = std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
    else
        whole = diff < 0.5 ? f : f + 1.0;
    double out = whole / scale;
    if (out == 0.0)
        out = 0.0; // no negative zero in stored values
    return out;
}

bool sameQty(double a, double b) { return roundTo(a, 4) == roundTo(b, 4); }

} // namespace lv
