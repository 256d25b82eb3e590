#include "core/util/TimeZone.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace lv {

void keepTimeZoneRead() {
    static constexpr const char* kZoneFile = "/etc/localtime";
    if (std::getenv("TZ") == nullptr && ::access(kZoneFile, R_OK) == 0) {
        // The leading colon is the C library's "a file" form; Qt reads the
        // same value as the system's zone.
        ::setenv("TZ", ":/etc/localtime", 0);
        ::tzset();
    }
}

} // namespace lv
