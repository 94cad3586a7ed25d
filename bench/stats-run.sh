#!/usr/bin/env bash
# Wall time of a stats run: 200 simulated stats sites, one request each
# (the listing page; the figures are read from its answer without another
# request), the simulator adding 20 ms to every answer, so the answers alone
# take 200 x 1 x 20 ms = 4 s in a row. Prints the time of `quillon-cli stats`
# with --parallel 1 and --parallel 8 against that bound.
#
#   bench/stats-run.sh [BUILD_DIR] [SITES] [DELAY_MS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
sites=${2:-200}
delay=${3:-20}
cli="$build/bin/quillon-cli"
defaults="$build/share/quillon/defaults"
[ -x "$cli" ] && [ -d "$defaults" ] || { echo "build Quillon first ($build)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-bench-XXXXXX")
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$root/tools/sitesim/sitesim.py" --no-demo --generate-stats "$sites" --delay-ms "$delay" \
  --port-file "$work/sim.port" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 1 200); do [ -s "$work/sim.port" ] && break; sleep 0.05; done
port=$(cat "$work/sim.port")

home="$work/data"
mkdir -p "$home"
cp -R "$defaults/." "$home/"
rm -rf "$home/Sites"
python3 "$root/tools/sitesim/gendb.py" --stats --count "$sites" --out "$home" --cli "$cli" >/dev/null
printf '%s\r\n' "<Proxy_Type>HTTP Proxy</Proxy_Type>" "<Proxy_Server>127.0.0.1</Proxy_Server>" \
  "<Proxy_Port>$port</Proxy_Port>" >"$home/Prefs.ini"
cp "$root/data/demo/quillon-demo.xml" "$home/"
"$cli" --home "$home" pad import "$home/quillon-demo.xml" >/dev/null

pages=1
bound_ms=$((sites * pages * delay))
printf 'sites %d, %d request each, %d ms added to every answer: bound %d ms\n' "$sites" "$pages" "$delay" "$bound_ms"
for parallel in 1 8; do
  start=$(date +%s%N)
  "$cli" --home "$home" stats --company "Quillon Demo Works" --product "Quillon Demo" --all \
    --parallel "$parallel" >"$work/run-$parallel.out"
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  listed=$(grep -c $'\tYES\t' "$work/run-$parallel.out" || true)
  not_listed=$(grep -c $'\tNO\t' "$work/run-$parallel.out" || true)
  errors=$(grep -c $'\terror$' "$work/run-$parallel.out" || true)
  awk -v p="$parallel" -v ms="$ms" -v b="$bound_ms" -v l="$listed" -v n="$not_listed" -v e="$errors" 'BEGIN {
    printf "--parallel %d: %d ms wall, %.1f%% of the bound, %.2fx faster than the bound, %d listed, %d not listed, %d errors\n",
           p, ms, 100.0 * ms / b, b / ms, l, n, e }'
done
