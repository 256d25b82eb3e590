#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages the build
# needs (only those missing), then configures and builds into build/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LV_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  cmake ninja-build ccache g++ lld pkg-config
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql libpq-dev postgresql
  qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  libkainjow-mustache-dev libfreexl-dev libzip-dev libxlsxwriter-dev libsodium-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb socat poppler-utils qt6-translations-l10n
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD" -- -k 0 ${LV_BUILD_QUIET:+--quiet}
