#!/usr/bin/env bash
# Links and second launches reach the one running program. The program starts with two launch links;
# then a second launch carries "--handoff=<ticket>", which the user confirms, and xdg-open delivers a
# sign-on result and a business link through the installed desktop entry. Each second launch must exit at once while the
# first process queues and announces what it carried. The host's --link-probe records, from inside
# the page, the events heard and what the take commands answered.
#   tests/desktop/deep_links.sh <path-to-tovrel-finance>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
binary="$(realpath "$1")"
if [[ ${2:-} != --inner ]]; then
  with_desktop 1440x900x24 "$0" "$binary" --inner
  exit
fi

work="$(mktemp -d)"
trap 'kill "${pid:-0}" 2>/dev/null || true; wait "${pid:-0}" 2>/dev/null || true; remove_work_dir "$work"' EXIT
private_home "$work"
probe="$work/probe.json"
ticket="0123456789abcdefABCDEF0123456789abcdef01"
other_ticket="fedcba9876543210fedcba9876543210fedcba98"
launch_sso="tovrel-finance://sso/result?code=1&state=x"
launch_business="tovrel-finance://business/period-detail?shop=7"
later_sso="tovrel-finance://sso/result?code=2&state=y%2Fz"
later_business="tovrel-finance://business/period-detail?ticket=$other_ticket"

fail() { echo "deep links: $*"; echo "--- probe"; cat "$probe" 2>/dev/null; echo; echo "--- host log"; tail -n 40 "$work/host.log"; exit 1; }

# probe_until SECONDS PYTHON-CONDITION: waits until the condition holds for the probe record `p`.
probe_until() {
  python3 - "$probe" "$1" "$2" <<'PY'
import json, sys, time
path, limit, condition = sys.argv[1], float(sys.argv[2]), sys.argv[3]
deadline = time.time() + limit
while time.time() < deadline:
    try:
        p = json.load(open(path))
        if eval(condition, {"p": p}):
            sys.exit(0)
    except (OSError, ValueError):
        pass
    time.sleep(0.1)
sys.exit(1)
PY
}

# second_launch COMMAND...: must hand over and exit within 10 s with status 0; a launch that became a
# second program instead would still be running and end by the timeout.
second_launch() {
  local started=$SECONDS status=0
  timeout 10 "$@" >>"$work/second.log" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "second launch '$*' ended with status $status (124 means it did not exit)"
  kill -0 "$pid" 2>/dev/null || fail "the first process ended"
  echo "deep links: '${*: -1}' handed over, second process exited after $((SECONDS - started)) s"
}

started=$SECONDS
"$binary" "--link-probe=$probe" "$launch_sso" "$launch_business" >"$work/host.log" 2>&1 &
pid=$!
probe_until 60 'p["launch"] is not None' || fail "the page never reported"
echo "deep links: page ready after $((SECONDS - started)) s"
probe_until 1 "p['launch'] == {'sso': ['code=1&state=x'], 'handoffs': [], 'links': ['$launch_sso', '$launch_business']} \
  and p['events'] == []" || fail "launch links were not queued as expected (or an event was emitted for them)"

second_launch "$binary" "--handoff=$ticket"
# Anyone can send a ticket by argument or link: the program asks before the interface hears of it.
confirm=$(timeout 20 xdotool search --sync --onlyvisible --name '^启动器登录$' | head -n 1) || fail "the hand-off was not put to the user"
probe_until 1 "p['events'] == []" || fail "the ticket was announced before the user confirmed it"
xdotool windowfocus --sync "$confirm" key alt+l
# The next links must not overtake the confirmed ticket, or the order checked below would be luck.
probe_until 10 "[e['event'] for e in p['events']] == ['launcher-handoff']" || fail "the confirmed ticket was not announced"
"$here/../../scripts/install-desktop-entry" "$binary"
second_launch xdg-open "$later_sso"
second_launch xdg-open "$later_business"

expected="[
  {'event': 'launcher-handoff', 'payload': '$ticket', 'taken': ['$ticket']},
  {'event': 'deep-link://new-url', 'payload': ['$later_sso']},
  {'event': 'sso-result', 'payload': 'code=2&state=y%2Fz', 'taken': ['code=2&state=y%2Fz']},
  {'event': 'deep-link://new-url', 'payload': ['$later_business']},
]"
probe_until 10 "p['events'] == $expected" || fail "the running program did not take in the second launches as expected"
echo "deep links: ok"
