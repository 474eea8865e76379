#!/usr/bin/env bash
# Desktop smoke test: the real host binary in a real window under Xvfb. The start page asks the host
# for its launch arguments through the bridge; the host's --smoke-probe records what the page shows.
# Fails unless the page rendered and the bridge answered. Leaves a screenshot in the artifacts folder.
set -euo pipefail
binary="$1"
artifacts="${2:-$(pwd)/artifacts}"
mkdir -p "$artifacts"

if [[ -z "${TOVREL_SMOKE_INNER:-}" ]]; then
  export TOVREL_SMOKE_INNER=1
  source "$(dirname "$0")/lib.sh"
  with_desktop 1440x900x24 "$0" "$@"
  exit
fi

work="$(mktemp -d)"
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" TOVREL_SESSION_RUNTIME_DIR="$work/runtime"
probe="$work/probe.json"

"$binary" "--smoke-probe=$probe" >"$work/host.log" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  [[ -s "$probe" ]] && break
  kill -0 "$pid" 2>/dev/null || { echo "smoke: host exited early"; cat "$work/host.log"; exit 1; }
  sleep 0.1
done
[[ -s "$probe" ]] || { echo "smoke: the page never reported (60 s)"; cat "$work/host.log"; exit 1; }
sleep 0.5
import -window root "$artifacts/desktop-smoke.png"
rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")

status=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["status"])' "$probe")
text=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["text"])' "$probe")
elapsed=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["elapsedMs"])' "$probe")
echo "smoke: bridge status=$status, first page after ${elapsed} ms, host RSS $((rss_kb / 1024)) MiB, binary $(($(stat -c %s "$binary") / 1024)) KiB"
echo "smoke: screenshot $artifacts/desktop-smoke.png"
[[ $status == answered ]] || { echo "smoke: bridge did not answer: $text"; cat "$work/host.log"; exit 1; }
grep -q "Tovrel Finance" <<<"$text" || { echo "smoke: page text lacks the product name: $text"; exit 1; }
grep -q "$binary" <<<"$text" || { echo "smoke: page did not show the program path from get_launch_args: $text"; exit 1; }
# A window that the compositor never painted is a flat colour; the real page has text and a card.
spread=$(convert "$artifacts/desktop-smoke.png" -crop 1280x800+0+0 -colorspace Gray -format '%[fx:standard_deviation]' info:)
python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > 0.02 else 1)' "$spread" || { echo "smoke: the screenshot is blank (spread $spread)"; exit 1; }
echo "smoke: ok"
