#pragma once

namespace lv {

// Names the system's zone file in TZ when the environment names no zone, so
// that the C library reads it once: with TZ unset it looks at the file again
// at every local time asked for (2 µs a call, several calls a document or a
// scanned line). A change of the workstation's zone is then seen at the next
// start. Call first in main, before any thread starts.
void keepTimeZoneRead();

} // namespace lv
