/*
 * Adds one process-wide millisecond offset to the system clock. Both readings load that shared
 * value, which the setter replaces outright rather than adding to it.
 */
#include "core/util/Clock.h"

#include <atomic>
#include <cstdlib>

namespace lv {

namespace {

qint64 offsetFromEnvironment() {
    const char* v = std::getenv("LV_CLOCK_OFFSET_MS");
    return v ? std::strtoll(v, nullptr, 10) : 0;
}

std::atomic<qint64>& offset() {
    // Initialised at the first call, even one from the setter, which then overwrites it.
    static std::atomic<qint64> ms{offsetFromEnvironment()};
    return ms;
}

} // namespace

qint64 computerNowMs() {
    return QDateTime::currentMSecsSinceEpoch() + offset().load(std::memory_order_relaxed);
}

QDateTime computerNow() {
    const qint64 shift = offset().load(std::memory_order_relaxed);
    const QDateTime now = QDateTime::currentDateTime();
    return shift == 0 ? now : now.addMSecs(shift);
}

void setComputerClockOffset(qint64 ms) {
    offset().store(ms, std::memory_order_relaxed);
}

} // namespace lv
