#!/usr/bin/env bash
# The window fits a screen smaller than its 1280 x 800: on a 1024 x 640 screen it must come up at
# 9/10 of the screen, centred, with the minimum size lowered to 900 x 560; at scale 2 on the same
# screen in physical pixels, the same in logical pixels. Read back from the X server itself.
#   tests/desktop/window_fit.sh <path-to-tovrel-finance>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
binary="$(realpath "$1")"

if [[ ${2:-} != --inner ]]; then
  # screen, GDK scale, expected frame "WxH+X+Y" and minimum size, all in X (physical) pixels
  with_desktop 1024x640x24 "$0" "$binary" --inner 1 921x576+51+32 "900 by 560"
  with_desktop 2048x1280x24 "$0" "$binary" --inner 2 1842x1152+102+64 "1800 by 1120"
  exit
fi
scale="$3" expected_geometry="$4" expected_min="$5"

work="$(mktemp -d)"
trap 'kill "${pid:-0}" 2>/dev/null || true; wait "${pid:-0}" 2>/dev/null || true; remove_work_dir "$work"' EXIT
private_home "$work"
fail() { echo "window fit (scale $scale): $*"; echo "--- host log"; tail -n 40 "$work/host.log"; exit 1; }

GDK_SCALE="$scale" "$binary" >"$work/host.log" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tovrel Finance' | head -n 1) || fail "no window appeared"
# The frame settles after the first configure round-trip; read until two readings agree.
read_geometry() { xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
  /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {printf "%sx%s+%s+%s", w, h, x, y}'; }
geometry="" previous=""
for _ in $(seq 1 30); do
  geometry="$(read_geometry)"
  [[ $geometry == "$previous" ]] && break
  previous="$geometry"
  sleep 0.2
done
minimum="$(xprop -id "$window" WM_NORMAL_HINTS | sed -n 's/.*program specified minimum size: //p')"
screen="$(xwininfo -root | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {printf "%sx%s", w, h}')"
echo "window fit: screen $screen at scale $scale -> window $geometry, minimum $minimum"
[[ $geometry == "$expected_geometry" ]] || fail "expected the window at $expected_geometry"
[[ $minimum == "$expected_min" ]] || fail "expected the minimum size $expected_min"
grep -q '\[window-fit\]' "$work/host.log" && fail "the fit reported an error"
echo "window fit: ok"
