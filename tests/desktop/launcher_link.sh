#!/usr/bin/env bash
# The upgrade address reaches the system's handler for the launcher's scheme, and nothing else of
# that scheme does. A stand-in launcher, registered for the scheme in a private home, writes down
# every address it is handed; the page (through the host's --test-script) first goes to an address
# of the scheme that is not the upgrade, then to the upgrade address.
#   tests/desktop/launcher_link.sh <path-to-tovrel-finance>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
binary="$(realpath "$1")"
if [[ ${2:-} != --inner ]]; then
  with_desktop 1280x800x24 "$0" "$binary" --inner
  exit
fi

work="$(mktemp -d)"
trap 'kill "${pid:-0}" 2>/dev/null || true; wait "${pid:-0}" 2>/dev/null || true; remove_work_dir "$work"' EXIT
private_home "$work"
received="$work/received.txt"
upgrade="tovrel-launcher://product/finance?action=upgrade"
refused="tovrel-launcher://exec/finance?action=upgrade"

fail() { echo "launcher link: $*"; echo "--- received"; cat "$received" 2>/dev/null; echo "--- host log"; tail -n 40 "$work/host.log"; exit 1; }

cat >"$work/stand-in-launcher" <<SH
#!/bin/sh
printf '%s\n' "\$1" >>"$received"
SH
chmod +x "$work/stand-in-launcher"
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$XDG_DATA_HOME/applications/stand-in-launcher.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Stand-in launcher
Exec=$work/stand-in-launcher %u
MimeType=x-scheme-handler/tovrel-launcher;
NoDisplay=true
DESKTOP
printf '[Default Applications]\nx-scheme-handler/tovrel-launcher=stand-in-launcher.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

cat >"$work/go.js" <<JS
setTimeout(() => window.location.assign('$refused'), 1000);
setTimeout(() => window.location.assign('$upgrade'), 2000);
JS

"$binary" "--test-script=$work/go.js" >"$work/host.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do [[ -s $received ]] && break; sleep 0.1; done
[[ -s $received ]] || fail "the system's handler was never called"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended"
[[ "$(cat "$received")" == "$upgrade" ]] || fail "the handler got something other than exactly the upgrade address"
echo "launcher link: ok"
