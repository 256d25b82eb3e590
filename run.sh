#!/usr/bin/env bash
# Installs what is missing, builds, and starts the back office (Lorvane), or
# the cash desk with "./run.sh pellimo".
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
BIN="${LV_BUILD_DIR:-$ROOT/build}/bin"
case "${1:-}" in
  pellimo|Pellimo) exec "$BIN/Pellimo" ;;
  *) exec "$BIN/Lorvane" ;;
esac
