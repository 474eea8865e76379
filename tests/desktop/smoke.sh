#!/usr/bin/env bash
# Desktop smoke test: the real host binary in a real window under Xvfb. The start page asks the host
# for its launch arguments through the bridge; the host's --smoke-probe records the moment the page
# showing the answer was drawn, with the steps on the way. Fails unless the page rendered and the
# bridge answered. Leaves a screenshot in the artifacts folder.
#   tests/desktop/smoke.sh <path-to-tovrel-finance> [artifacts-folder] [runs]
# With several runs (scripts/bench uses five), the first page time is the median of fresh starts,
# each with empty webview data, and the start-up steps are those of the median run. Times are
# printed, never checked: the program's start-up on a shared machine is not a pass/fail matter.
set -euo pipefail
binary="$(realpath "$1")"
artifacts="${2:-$(pwd)/artifacts}"
runs="${3:-1}"
mkdir -p "$artifacts"

source "$(dirname "$0")/lib.sh"
if [[ -z "${TOVREL_SMOKE_INNER:-}" ]]; then
  export TOVREL_SMOKE_INNER=1
  with_desktop 1440x900x24 "$0" "$binary" "$artifacts" "$runs"
  exit
fi

work="$(mktemp -d)"
trap 'kill "${pid:-0}" 2>/dev/null || true; wait "${pid:-0}" 2>/dev/null || true; remove_work_dir "$work"' EXIT

# start_once N: starts the program with fresh data, waits for the probe record at $work/probe-N.json
# and leaves the program running (pid in $pid) with its launch time in $work/launched-N.
start_once() {
  local n="$1"
  export XDG_DATA_HOME="$work/run-$n/data" XDG_CACHE_HOME="$work/run-$n/cache" TOVREL_SESSION_RUNTIME_DIR="$work/run-$n/runtime"
  probe="$work/probe-$n.json"
  date +%s%3N >"$work/launched-$n"
  "$binary" "--smoke-probe=$probe" >"$work/host-$n.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    [[ -s "$probe" ]] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "smoke: host exited early"; cat "$work/host-$n.log"; exit 1; }
    sleep 0.1
  done
  echo "smoke: the page never reported (60 s)"; cat "$work/host-$n.log"; exit 1
}
# Waits for the webview's own processes too (up to 5 s): a start timed while the last one's web
# process is still winding down shares the two cores with it.
stop() {
  local helpers
  helpers=$(pgrep -P "$pid" || true)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    local left=0
    for helper in $helpers; do [[ -e /proc/$helper && $(awk '{print $3}' "/proc/$helper/stat" 2>/dev/null) != Z ]] && left=1; done
    [[ $left == 0 ]] && break
    sleep 0.1
  done
}
field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1" "$2"; }

# The first run also checks what the window shows.
start_once 1
sleep 0.5
import -window root "$artifacts/desktop-smoke.png"
rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
# The window's process draws with cairo; a GL driver loaded there costs memory and start-up time.
gl_driver=$(grep -oE '[^/ ]*(_dri\.so|libLLVM)[^ ]*' "/proc/$pid/maps" | sort -u | tr '\n' ' ' || true)
stop
status=$(field "$probe" status)
text=$(field "$probe" text)
echo "smoke: bridge status=$status, host RSS $((rss_kb / 1024)) MiB, binary $(($(stat -c %s "$binary") / 1024)) KiB"
echo "smoke: screenshot $artifacts/desktop-smoke.png"
[[ -z $gl_driver ]] || { echo "smoke: the window's process loaded a GL driver: $gl_driver"; exit 1; }
[[ $status == answered ]] || { echo "smoke: bridge did not answer: $text"; cat "$work/host-1.log"; exit 1; }
grep -q "Tovrel Finance" <<<"$text" || { echo "smoke: page text lacks the product name: $text"; exit 1; }
grep -q "$binary" <<<"$text" || { echo "smoke: page did not show the program path from get_launch_args: $text"; exit 1; }
# A window that the compositor never painted is a flat colour; the real page has text and a card.
spread=$(convert "$artifacts/desktop-smoke.png" -crop 1280x800+0+0 -colorspace Gray -format '%[fx:standard_deviation]' info:)
python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > 0.02 else 1)' "$spread" || { echo "smoke: the screenshot is blank (spread $spread)"; exit 1; }

for n in $(seq 2 "$runs"); do
  start_once "$n"
  stop
done

# First page = from launch (as the test saw it) to the drawn page (as the host saw it); the steps
# are counted from the launch too, so the time before main() (loading the libraries) shows.
python3 - "$work" "$runs" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
records = []
for n in range(1, runs + 1):
    probe = json.load(open(f"{work}/probe-{n}.json"))
    launched = int(open(f"{work}/launched-{n}").read())
    steps = [("program loaded, main() entered", probe["mainWallMs"] - launched)]
    steps += [(s["step"], probe["mainWallMs"] - launched + s["ms"]) for s in probe["steps"]]
    records.append((probe["wallMs"] - launched, steps))
firsts = [first for first, _ in records]
if runs > 1:
    median = statistics.median_low(firsts)
    print(f"smoke: first page after {median} ms (median of {runs} starts: {' '.join(map(str, firsts))})")
    steps = next(steps for first, steps in records if first == median)
else:
    print(f"smoke: first page after {firsts[0]} ms")
    steps = records[0][1]
print("smoke: start-up steps, ms from launch (+ since the step before):")
previous = 0
for name, at in sorted(steps, key=lambda step: step[1]):
    print(f"smoke:   {at:5d} (+{at - previous:4d})  {name}")
    previous = at
PY
echo "smoke: ok"
