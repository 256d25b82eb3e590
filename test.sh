#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
cd "${LV_BUILD_DIR:-$ROOT/build}"
export QT_QPA_PLATFORM=offscreen
# Two tests a core: while one waits on the server, a second program, a timer
# or the disk, the other has the processor; on two cores they keep both busy
# all the way, the server's own work included (LV_TEST_JOBS overrides).
ctest --output-on-failure -j "${LV_TEST_JOBS:-$(($(nproc) * 2))}" "$@"
