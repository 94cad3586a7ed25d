#!/usr/bin/env bash
# Wall time of a submission run: 200 simulated sites of four pages each, the
# simulator adding 20 ms to every answer, so the answers alone take
# 200 x 4 x 20 ms = 16 s in a row (the bound).
#
# Each figure is a ratio against a baseline measured in the same run, so a
# busy machine still gives a true figure: the bare HTTP client
# (BareClientBench) makes the same requests, to the same simulator, one
# after another, right before and right after each sequential run; that run
# is compared with the mean of the two. Prints per round:
#   - the bare client's time and its ratio to the bound;
#   - `quillon-cli submit --parallel 1`: time and ratio to the bare client;
#   - `--parallel 8`: time and speed-up over the bound and over the bare client.
# The requests the bare client makes are those of a first (unmeasured)
# --parallel 1 run, as the simulator recorded them. Each quillon-cli run
# leaves in its Debug/Log.txt how long its lanes waited for the disk.
#
#   bench/submit-run.sh [BUILD_DIR] [SITES] [DELAY_MS] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
sites=${2:-200}
delay=${3:-20}
rounds=${4:-3}
cli="$build/bin/quillon-cli"
bare="$build/bin/BareClientBench"
defaults="$build/share/quillon/defaults"
[ -x "$cli" ] && [ -x "$bare" ] && [ -d "$defaults" ] ||
  { echo "build Quillon first, with BareClientBench ($build)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-bench-XXXXXX")
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$root/tools/sitesim/sitesim.py" --no-demo --generate "$sites" --delay-ms "$delay" \
  --port-file "$work/sim.port" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 1 200); do [ -s "$work/sim.port" ] && break; sleep 0.05; done
port=$(cat "$work/sim.port")

home="$work/data"
mkdir -p "$home"
cp -R "$defaults/." "$home/"
rm -rf "$home/Sites"
python3 "$root/tools/sitesim/gendb.py" --count "$sites" --out "$home" --cli "$cli" >/dev/null
printf '%s\r\n' "<Proxy_Type>HTTP Proxy</Proxy_Type>" "<Proxy_Server>127.0.0.1</Proxy_Server>" \
  "<Proxy_Port>$port</Proxy_Port>" "<Validate_Links>N</Validate_Links>" >"$home/Prefs.ini"
cp "$root/data/demo/quillon-demo.xml" "$home/"
"$cli" --home "$home" pad import "$home/quillon-demo.xml" >/dev/null
printf '%s\r\n%s' "<Common_Login>bench</Common_Login>" "<Common_Password>pw</Common_Password>" \
  >"$home/Products/Quillon Demo Works/Quillon Demo/password.dat"

# The simulator's control requests (made directly, not through a proxy).
sim_control() { python3 - "$port" "$@" <<'PY'
import http.client, sys
port, method, path = sys.argv[1], sys.argv[2], sys.argv[3]
c = http.client.HTTPConnection("127.0.0.1", int(port), timeout=60)
c.request(method, path)
r = c.getresponse()
sys.stdout.buffer.write(r.read())
PY
}

submit() { # PARALLEL OUTPUT: prints the wall time in ms
  local start end
  sim_control POST /_sim/reset >/dev/null
  start=$(date +%s%N)
  "$cli" --home "$home" submit --company "Quillon Demo Works" --product "Quillon Demo" --all \
    --parallel "$1" >"$2"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

# A first run gives the requests (and warms the caches).
submit 1 "$work/warm.out" >/dev/null
sim_control GET /_sim/requests | python3 -c '
import base64, json, sys
for r in json.load(sys.stdin)["requests"]:
    if r["site"] is None:
        continue
    body = base64.b64decode(r["body_b64"]).hex()
    print("\t".join([r["method"], r["target"], r["content_type"], body]))
' >"$work/requests.tsv"
requests=$(wc -l <"$work/requests.tsv")

bound_ms=$((sites * 4 * delay))
printf 'sites %d, 4 pages each, %d ms added to every answer: bound %d ms; %d requests\n' \
  "$sites" "$delay" "$bound_ms" "$requests"
bare_run() { # prints the bare client's wall time in ms
  local start end
  sim_control POST /_sim/reset >/dev/null
  start=$(date +%s%N)
  "$bare" "$port" "$work/requests.tsv" >"$work/bare.out"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

for round in $(seq 1 "$rounds"); do
  before_ms=$(bare_run)
  p1_ms=$(submit 1 "$work/run-1.out")
  after_ms=$(bare_run)
  p8_ms=$(submit 8 "$work/run-8.out")
  done1=$(grep -c ' - Done$' "$work/run-1.out" || true)
  done8=$(grep -c ' - Done$' "$work/run-8.out" || true)
  awk -v r="$round" -v b="$bound_ms" -v b1="$before_ms" -v b2="$after_ms" -v p1="$p1_ms" -v p8="$p8_ms" \
      -v d1="$done1" -v d8="$done8" -v n="$sites" 'BEGIN {
    bare = (b1 + b2) / 2
    printf "round %d: bare client %d ms (%d before, %d after the sequential run; %.3fx the bound)\n",
           r, bare, b1, b2, bare / b
    printf "  --parallel 1: %d ms, %.3fx the bare client, %.3fx the bound, %d/%d sites Done\n",
           p1, p1 / bare, p1 / b, d1, n
    printf "  --parallel 8: %d ms, %.2fx faster than the bound, %.2fx faster than the bare client, %d/%d sites Done\n",
           p8, b / p8, bare / p8, d8, n }'
done
