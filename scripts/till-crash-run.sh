#!/usr/bin/env bash
# A till selling on a durable server that crashes again and again, as a power
# cut would stop it: afterwards every sale the till took for posted is looked
# up in the database. Prints the crashes, the sales the till acknowledged, and
# those of them the database does not hold posted (none may be).
#   scripts/till-crash-run.sh <build-dir> [crashes=50] [seconds-between=3]
# The shop is lv_till_bench's (2,000 goods), kept on a server of its own that
# the run starts and stops; the till is lv_tillseller, 3 lines a sale, 20 ms
# between scans.
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
crashes=${2:-50}
gap=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d /tmp/lvcrash.XXXXXX)
server() { "$here/pg-test-server.sh" "$@" "$state/pg"; }
trap 'server stop >/dev/null 2>&1 || true' EXIT

"$here/pg-test-server.sh" start "$state/pg" --durable >/dev/null
LV_BENCH_PG="$state/pg" LV_BENCH_KEEP=1 "$build/bench/lv_till_bench" --engine=pg --goods=2000 --till-seconds=1 \
  --tills=1 --once --benchmark_filter=F9 >"$state/shop.log" 2>&1
name=$(sed -n 's/.*(databases .*\(lvb_[0-9]*_till\).*/\1/p' "$state/shop.log" | head -n 1)
[ -n "$name" ] || { echo "the shop was not kept: see $state/shop.log" >&2; exit 1; }
dir=$(cat "$state/pg/socket")
db="postgresql|$dir|0|$name|postgres"

"$build/tests/lv_tillseller" sell "$db" kassir1 "" 100000 3 20 7 >"$state/till.log" 2>&1 &
till=$!
sleep 5
for _ in $(seq "$crashes"); do
  sleep "$(awk -v g="$gap" 'BEGIN { srand(); printf "%.2f", g * (0.5 + rand()) }')"
  server crash
  sleep 1
  server restart >/dev/null
done
# A last stretch on a server that stays up, then the till is closed.
sleep 15
kill "$till" 2>/dev/null || true
wait "$till" 2>/dev/null || true

ids=$(awk '$1 == "sold" { print $2 }' "$state/till.log" | paste -sd, -)
acknowledged=$(awk '$1 == "sold"' "$state/till.log" | wc -l)
psql_run() { runuser -u postgres -- psql -h "$dir" -d "$name" -X -Atc "$1"; }
lost=0
if [ -n "$ids" ]; then
  lost=$(psql_run "SELECT count(*) FROM unnest(ARRAY[$ids]) AS s(id) WHERE NOT EXISTS (SELECT 1 FROM tdocraschod d
    WHERE d.id = s.id AND d.fl_proved = 1 AND EXISTS (SELECT 1 FROM tregdvigtorol r WHERE r.id_doc = d.id AND
    r.kod_vid_doc = 4))")
fi
echo "crashes: $crashes"
echo "sales acknowledged posted: $acknowledged"
echo "of them not posted in the database: $lost"
echo "sales left open by F9: $(awk '$1 == "unposted"' "$state/till.log" | wc -l)"
echo "the till's messages: $(grep -c '^said' "$state/till.log" || true) (in $state/till.log)"
