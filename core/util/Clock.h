#pragma once

#include <QDateTime>

namespace lv {

// The computer's own clock, the one the file's programs date by. Separate
// computers' clocks differ by some milliseconds or more: a test, or a
// benchmark playing several computers on one machine, moves this program's
// clock by an offset (setComputerClockOffset, or the environment variable
// LV_CLOCK_OFFSET_MS read at the first use). What a server's programs date
// by is db::clockNow (core/db/Query.h): the server's clock.
QDateTime computerNow();
// The same in milliseconds since 1970-01-01 UTC.
qint64 computerNowMs();
// Moves this program's clock by `ms` (negative: behind).
void setComputerClockOffset(qint64 ms);

} // namespace lv
