#!/usr/bin/env bash
# Start-up loading of the site database against unzip. A data folder with
# COUNT generated sites (tools/sitesim/gendb.py --categories: every site has
# category lists, every third requires a back link) makes start-up read the
# category list of every package and a third of the packages whole. In the
# same run this prints the best of REPEAT timings of
#   - the baseline: `unzip -p` of every member of every package (one process),
#   - `quillon-cli --home DATA sites list >/dev/null` (start-up plus the list),
# their ratio (below 1: quillon-cli is faster than unzip) and the peak
# resident memory of quillon-cli.
#
#   bench/startup-run.sh [BUILD_DIR] [COUNT]
#
# REPEAT (default 5) sets the repetitions. With STARTUP_DATA=DIR the data
# folder is DIR: generated there when it holds no site index yet, and kept,
# so that later runs (or strace, perf) reuse it. UNZIP_EACH=1 also times one
# `unzip -p` process per package (a baseline that mostly measures how fast
# the machine starts processes) and prints the ratio against it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${2:-1000}
repeat=${REPEAT:-5}
cli="$build/bin/quillon-cli"
defaults="$build/share/quillon/defaults"
[ -x "$cli" ] && [ -d "$defaults" ] || { echo "build Quillon first ($build)" >&2; exit 1; }
command -v unzip >/dev/null || { echo "unzip is needed for the baseline" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
home=${STARTUP_DATA:-$work/data}

if [ ! -f "$home/Sites/sites.dat" ]; then
  mkdir -p "$home"
  cp -R "$defaults/." "$home/"
  rm -rf "$home/Sites"
  python3 "$root/tools/sitesim/gendb.py" --categories --count "$count" --out "$home" --cli "$cli" >/dev/null
  # A settings file: no first-run state, and the folder is used as it is.
  printf '%s\r\n' "<Validate_Links>N</Validate_Links>" >"$home/Prefs.ini"
fi
packages=$(find "$home/Sites" -maxdepth 1 -name '*.dat' ! -name sites.dat | wc -l)
listed=$("$cli" --home "$home" sites list 2>"$work/list.err" | wc -l)
refused=$(grep -c '^refused:' "$work/list.err" || true)
[ "$listed" -eq "$packages" ] && [ "$refused" -eq 0 ] ||
  { echo "quillon-cli lists $listed of $packages sites ($refused refused)" >&2; exit 1; }

now_ns() { date +%s%N; }
# Best wall time in ms (3 decimals) of REPEAT runs of the command.
best_ms() {
  local best="" start end
  for _ in $(seq 1 "$repeat"); do
    start=$(now_ns)
    "$@" >/dev/null
    end=$(now_ns)
    if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.1f", ns / 1e6 }'
}
unzip_all() { (cd "$home/Sites" && unzip -p -qq '*.dat') 2>/dev/null || true; }
unzip_each() {
  local f
  for f in "$home"/Sites/*.dat; do
    [ "${f##*/}" = sites.dat ] || unzip -p -qq "$f"
  done
}
quillon_list() { "$cli" --home "$home" sites list; }

# Warm the page cache for both, then time them in turns.
unzip_all >/dev/null
quillon_list >/dev/null
unzip_ms=$(best_ms unzip_all)
cli_ms=$(best_ms quillon_list)
unzip_ms2=$(best_ms unzip_all)
# The baseline is the better of its two measurements, taken before and after.
unzip_ms=$(awk -v a="$unzip_ms" -v b="$unzip_ms2" 'BEGIN { print (a < b ? a : b) }')

peak_kb=""
if [ -x /usr/bin/time ]; then
  peak_kb=$(/usr/bin/time -f %M "$cli" --home "$home" sites list 2>&1 >/dev/null | tail -n 1)
else
  # VmHWM of the process just before it ends: sample it while it runs.
  "$cli" --home "$home" sites list >/dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$hwm" ] && peak_kb=$hwm
  done
  wait "$pid"
fi

printf '%d site packages (category lists of all, whole packages of every third), best of %d runs\n' \
  "$packages" "$repeat"
printf 'unzip -p of every member:          %8.1f ms\n' "$unzip_ms"
printf 'quillon-cli sites list (start-up): %8.1f ms\n' "$cli_ms"
awk -v c="$cli_ms" -v u="$unzip_ms" -v kb="$peak_kb" 'BEGIN {
  printf "ratio quillon-cli / unzip: %.2f\n", c / u
  if (kb != "") printf "peak memory of quillon-cli: %.1f MB\n", kb / 1024 }'
if [ -n "${UNZIP_EACH:-}" ]; then
  each_ms=$(best_ms unzip_each)
  printf 'unzip -p, one process per package: %8.1f ms\n' "$each_ms"
  awk -v c="$cli_ms" -v u="$each_ms" 'BEGIN { printf "ratio quillon-cli / unzip per package: %.2f\n", c / u }'
fi
