#!/usr/bin/env bash
# Memory of the desktop program against a Chromium app window showing the same built interface, each
# measured 12 s after its start on the same Xvfb screen, one after the other: the proportional set
# size (PSS) of the whole process tree (host, web and network processes; Chromium's browser, GPU,
# renderer and utility processes). Prints the figures and the ratio; never fails on the figures.
#   tests/desktop/memory.sh <path-to-tovrel-finance> <built-interface-folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
binary="$(realpath "$1")"
dist="$(realpath "$2")"
if [[ ${3:-} != --inner ]]; then
  with_desktop 1440x900x24 "$0" "$binary" "$dist" --inner
  exit
fi
settle=12

work="$(mktemp -d)"
trap 'kill "${pid:-0}" "${server:-0}" 2>/dev/null || true; wait 2>/dev/null || true; remove_work_dir "$work"' EXIT
private_home "$work"

# tree_pss PID LABEL: prints the tree's total and its share by kind of process, and leaves the total
# (KiB) in $work/pss-LABEL.
tree_pss() {
  python3 - "$1" "$2" "$work/pss-$2" <<'PY'
import collections, os, sys
root, label, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]
children = collections.defaultdict(list)
for entry in os.listdir('/proc'):
    if entry.isdigit():
        try:
            children[int(open(f'/proc/{entry}/stat').read().rsplit(')', 1)[1].split()[1])].append(int(entry))
        except OSError:
            pass
tree, total, rows = [root], 0, collections.Counter()
for pid in tree:
    tree += children[pid]
    try:
        pss = next(int(line.split()[1]) for line in open(f'/proc/{pid}/smaps_rollup') if line.startswith('Pss:'))
        name = open(f'/proc/{pid}/comm').read().strip()
        kind = [arg[7:] for arg in open(f'/proc/{pid}/cmdline').read().replace('\0', ' ').split() if arg.startswith('--type=')]
        name += f" {kind[0]}" if kind else ""
    except (OSError, StopIteration):
        continue
    total += pss
    rows[name] += pss
print(f"memory: {label}: {total / 1024:.1f} MiB PSS in {len(tree)} processes (" +
      ", ".join(f"{name} {kib / 1024:.1f}" for name, kib in rows.most_common()) + ")")
open(out, 'w').write(str(total))
PY
}

"$binary" >"$work/host.log" 2>&1 &
pid=$!
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "memory: the program ended early"; cat "$work/host.log"; exit 1; }
tree_pss "$pid" host
kill "$pid"; wait "$pid" 2>/dev/null || true

# Chromium needs the interface over HTTP (it asks for /assets/... and /locales/...); the server is
# not part of the measured tree. Flags as in the browser tests, window as large as the host's.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$dist" "$port" >/dev/null 2>&1 &
server=$!
for _ in $(seq 1 50); do curl -sf "http://127.0.0.1:$port/index.html" >/dev/null && break; sleep 0.1; done
chromium --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking --disable-component-update \
  --disable-sync --user-data-dir="$work/chromium" --window-size=1280,800 "--app=http://127.0.0.1:$port/index.html" >"$work/chromium.log" 2>&1 &
pid=$!
sleep "$settle"
tree_pss "$pid" chromium
kill "$pid"; wait "$pid" 2>/dev/null || true

python3 -c 'import sys; h, c = int(open(sys.argv[1]).read()), int(open(sys.argv[2]).read()); print(f"memory: host / chromium = {h / c:.2f} (goal 0.50 or less)")' "$work/pss-host" "$work/pss-chromium"
