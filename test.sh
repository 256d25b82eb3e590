#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
cd "${LV_BUILD_DIR:-$ROOT/build}"
export QT_QPA_PLATFORM=offscreen
# Two tests a core: most of a test's time is spent waiting on the server, a
# second program, a timer or the disk, not on the processor (LV_TEST_JOBS
# overrides).
ctest --output-on-failure -j "${LV_TEST_JOBS:-$(($(nproc) * 2))}" "$@"
