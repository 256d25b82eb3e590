#!/usr/bin/env bash
# A benchmark run once at its smallest size, so that it cannot rot unseen (a
# smoke run: its speed is not judged, only that it still works).
#   bench-smoke.sh <benchmark program> [its arguments...]
# Fails when the program does not exit 0, when a measure reported an error,
# when it printed no figure, or when a figure is not a number (nan, inf) or
# was left empty ("–", or a benchmark's "not measured").
set -uo pipefail

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
rc=$?
cat "$out"

fail() {
  echo "bench-smoke: $(basename "$1"): $2" >&2
  exit 1
}

[ "$rc" -eq 0 ] || fail "$1" "exited with $rc"
if grep -n 'ERROR OCCURRED' "$out" >&2; then fail "$1" "a measure reported an error"; fi
if grep -niE '(^|[^[:alpha:]])[-+]?(nan|inf|infinity)([^[:alpha:]]|$)' "$out" >&2; then
  fail "$1" "a figure is not a number"
fi
if grep -nE '(^|[|[:space:]])–([|[:space:]]|$)' "$out" >&2; then fail "$1" "a figure was left empty"; fi
# Google Benchmark's rows: a name, a time with its unit (the tabular form or
# the console's).
grep -qE '^[A-Za-z][^ ]*[[:space:]]+[0-9][0-9.]*( ms| us| ns| s)?[[:space:]]' "$out" ||
  fail "$1" "no measure printed"
exit 0
