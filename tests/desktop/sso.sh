#!/usr/bin/env bash
# Single sign-on and a launcher hand-off in the real window, against the real service.
# 1. The sign-in page's Feishu button is pressed; the window goes to the service's stand-in provider
#    page, where the roster e-mail and password are given; the result link comes back to the program,
#    which exchanges its ticket and lands signed in.
#    The provider's page gets no bridge, and the tokens never reach the webview's storage.
# 2. The shared session is cleared (the interface signs out), another window takes the focus, and a
#    second launch hands over a ticket on its standard input ("--handoff-stdin"): the program signs in
#    with it, without asking, and takes the focus back.
# The page reports what it shows through --test-script and --test-report. Screenshots of the result
# page and of the signed-in window are left in the artifacts folder.
#   tests/desktop/sso.sh <path-to-tovrel-finance> <path-to-tovrel-finance-service> [artifacts-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
binary="$(realpath "$1")"
service="$(realpath "$2")"
artifacts="$(realpath -m "${3:-$PWD/artifacts}")"
if [[ ${4:-} != --inner ]]; then
  mkdir -p "$artifacts"
  # The interface is built to call the service on 127.0.0.1:8787; one run at a time may own it.
  exec 9>/tmp/tovrel-desktop-service-8787.lock
  flock -w 300 9 || { echo "sso: another desktop run kept port 8787 for too long"; exit 1; }
  with_desktop 1280x800x24 "$0" "$binary" "$service" "$artifacts" --inner
  exit
fi

work="$(mktemp -d)"
cleanup() {
  for p in "${pid:-}" "${service_pid:-}" "${other_pid:-}"; do [[ -n $p ]] && kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  remove_work_dir "$work"
}
trap cleanup EXIT
private_home "$work"
reports="$work/reports.txt"
password="sso-desktop-$RANDOM$RANDOM"
api="http://127.0.0.1:8787/api/v1"

fail() {
  echo "sso: $*"
  echo "--- what the page reported"; cat "$reports" 2>/dev/null
  echo "--- host log"; tail -n 30 "$work/host.log" 2>/dev/null
  echo "--- service log"; tail -n 15 "$work/service.log" 2>/dev/null
  import -window root "$artifacts/desktop-sso-failure.png" 2>/dev/null || true
  exit 1
}

# The user key of the shared session, empty when nobody is signed in (the tokens are never printed).
shared_session_user() {
  "$(dirname "$binary")/tovrel-session" read | python3 -c '
import json, sys
s = json.load(sys.stdin)
print(s["userKey"] if s and not s.get("loggedOut") and s.get("refreshToken") else "")'
}

# until_reported SECONDS PATTERN: waits for a report line matching PATTERN (grep -E).
until_reported() {
  local deadline=$((SECONDS + $1))
  while ((SECONDS < deadline)); do
    grep -Eq -- "$2" "$reports" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

if curl -s -o /dev/null "$api/health"; then fail "something already answers on 127.0.0.1:8787"; fi
TOVREL_DEMO_PASSWORD="$password" "$service" --listen 127.0.0.1:8787 --data-dir "$work/service" >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 1 300); do curl -sf -o /dev/null "$api/health" && break; sleep 0.1; done
curl -sf -o /dev/null "$api/health" || fail "the service did not start"

# Runs in every page the window shows. On the provider's page it signs in as the roster e-mail; in
# the interface it reports what is shown whenever that changes, and presses the Feishu button once.
# write_driver FILE PRESS: PRESS "true" lets the script press the Feishu button (once per webview data).
write_driver() {
cat >"$1" <<JS
(() => {
  const report = (what) => window.webkit.messageHandlers.tovrelTest.postMessage(what);
  if (location.protocol === 'http:' || location.protocol === 'https:') {
    report('provider page, bridge ' + typeof window.__TOVREL_HOST__);
    const email = document.getElementById('email');
    const password = document.getElementById('password');
    if (!email || !password) return;
    email.value = 'admin@demo.tovrel.example';
    password.value = '$password';
    setTimeout(() => email.form.submit(), 300);
    return;
  }
  const setValue = (input, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  let last = '';
  setInterval(() => {
    const result = document.querySelector('[data-testid="sso-result"]');
    const feishu = document.querySelector('button[aria-label="使用飞书登录"]');
    const shell = document.querySelector('[data-testid="app-shell"]');
    const state = result ? 'result: ' + result.innerText.replace(/\s+/g, ' ').trim() : feishu ? 'login' : shell ? 'signed-in' : 'loading';
    if (state !== last) {
      last = state;
      report(state);
    }
    if (!$2 || state !== 'login' || feishu.disabled || localStorage.getItem('sso-test-pressed')) return;
    const company = document.querySelector('input[placeholder="请输入公司名称"]');
    if (company.value !== '演示公司') return setValue(company, '演示公司');
    localStorage.setItem('sso-test-pressed', '1');
    report('pressed');
    feishu.click();
  }, 250);
})();
JS
}
write_driver "$work/drive.js" true
write_driver "$work/watch.js" false

started=$SECONDS
"$binary" "--test-script=$work/drive.js" "--test-report=$reports" >"$work/host.log" 2>&1 &
pid=$!
until_reported 60 '^login$' || fail "the sign-in page never showed"
until_reported 10 '^pressed$' || fail "the Feishu button was not pressed"
# The result page shows while the ticket is exchanged; it is gone 50 ms after, so it may be missed.
until_reported 30 '^signed-in$' || fail "the window did not land signed in after the provider's page"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
if grep '^result: ' "$reports" | grep -qv '^result: 正在完成 SSO 登录\.\.\.$'; then fail "the result page showed something other than the exchange"; fi
shared_user="$(shared_session_user)"
[[ -n $shared_user ]] || fail "the shared session holds no sign-in"
grep -qx 'provider page, bridge undefined' "$reports" || fail "the provider's page was given the bridge (or never reported)"
# The tokens live in the shared session file (0600) and the page's memory, not in the webview's files.
refresh="$("$(dirname "$binary")/tovrel-session" read | python3 -c 'import json, sys; print(json.load(sys.stdin)["refreshToken"])')"
sleep 2  # the webview writes its storage a moment after the page does
if grep -rqF -- "$refresh" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" 2>/dev/null; then fail "the refresh token is in the webview's files"; fi
sleep 1
import -window root "$artifacts/desktop-sso-signed-in.png"
echo "sso: signed in through the provider after $((SECONDS - started)) s"

# The result page on its own, for the screenshot: a refused sign-on sent to the running program.
"$binary" "tovrel-finance://sso/result?ok=0&reason=left&email=admin%40demo.tovrel.example" >>"$work/second.log" 2>&1
until_reported 15 '^result: .*员工已离职,无权登录' || fail "a refused result did not show its reason"
sleep 0.5
import -window root "$artifacts/desktop-sso-result.png"

# Hand-off: a program that nobody signed in to yet (a fresh home: an explicit sign-out would leave a
# marker that a hand-off must respect), while another window holds the focus.
kill "$pid"; wait "$pid" 2>/dev/null || true
first_user="$shared_user"
private_home "$work/second"
: >"$reports"
"$binary" "--test-script=$work/watch.js" "--test-report=$reports" >"$work/host.log" 2>&1 &
pid=$!
until_reported 60 '^login$' || fail "the second program's sign-in page never showed"
: >"$reports"
answer="$(curl -sf -H 'Content-Type: application/json' -d "{\"companyName\":\"演示公司\",\"username\":\"admin\",\"password\":\"$password\"}" "$api/auth/headless-login")" \
  || fail "the service refused the password sign-in used to get a hand-off ticket"
access="$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["access_token"])' "$answer")"
ticket="$(curl -sf -X POST -H "Authorization: Bearer $access" -H 'Content-Length: 0' "$api/auth/launcher-handoff/ticket" \
  | python3 -c 'import json,sys; print(json.load(sys.stdin)["ticket"])')" || fail "no hand-off ticket"
curl -sf -o /dev/null -X POST -H "Authorization: Bearer $access" -H 'Content-Type: application/json' -d '{}' "$api/auth/logout" || true
[[ -z "$(shared_session_user)" ]] || fail "the second program started with somebody signed in"
xmessage -geometry 400x200+100+100 "another program" &
other_pid=$!
for _ in $(seq 1 50); do xdotool search --name '^xmessage$' >/dev/null 2>&1 && break; sleep 0.1; done
other="$(xdotool search --name '^xmessage$' | head -n 1)"
xdotool windowfocus --sync "$other"
[[ "$(xdotool getwindowfocus)" == "$other" ]] || fail "the other window could not take the focus"

printf '%s\n' "$ticket" | timeout 10 "$binary" --handoff-stdin >>"$work/second.log" 2>&1 || fail "the second launch did not hand over and exit"
until_reported 20 '^signed-in$' || fail "the hand-off did not sign the window in"
focused="$(xdotool getwindowfocus getwindowname)"
[[ $focused == "Tovrel Finance"* ]] || fail "the window was not brought forward (focus is on '$focused')"
[[ "$(shared_session_user)" == "$first_user" ]] || fail "the hand-off did not put the ticket's user in the shared session"
echo "sso: a second launch handing over a ticket on its input signed in and took the focus"
echo "sso: screenshots $artifacts/desktop-sso-signed-in.png $artifacts/desktop-sso-result.png"
echo "sso: ok"
