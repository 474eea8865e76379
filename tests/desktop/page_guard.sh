#!/usr/bin/env bash
# The window keeps to the program's own page, in the real window under Xvfb. A script in the page (the
# host's --test-script, reporting through --test-report) plays what a hostile frame or script would:
# 1. it floods the command bridge's message handler without the launch's secret: nothing runs, the
#    host logs one line and a count, and the bridge itself still answers the interface;
# 2. inline, evaluated and remote scripts, a frame and a request to a foreign address are refused by
#    the content policy;
# 3. text another program copied cannot be pasted or read without the user;
# 4. a middle click on an external link, an address assigned to the page and a "_blank" link reach
#    the system's browser (a stand-in that writes them down) while the window stays; a file: address
#    and a mail link naming an attachment are dropped; the context menu over a link shows nothing,
#    over a text field it still edits;
# 5. a download asks where to save it, and cancelling saves nothing;
# 6. the webview's data and cache folders are private (0700);
# 7. a first launch with "--handoff=<ticket>" keeps the ticket out of the process list and asks the
#    user before it is used;
# 8. a ticket the launcher writes to standard input ("--handoff-stdin") reaches the interface at once.
#   tests/desktop/page_guard.sh <path-to-tovrel-finance>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
binary="$(realpath "$1")"
if [[ ${2:-} != --inner ]]; then
  with_desktop 1280x800x24 "$0" "$binary" --inner
  exit
fi

work="$(mktemp -d)"
cleanup() {
  for p in "${pid:-}" "${xclip_pid:-}"; do [[ -n $p ]] && kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  remove_work_dir "$work"
}
trap cleanup EXIT
private_home "$work"
report="$work/report.txt"
opened="$work/opened.txt"
: >"$report"

fail() {
  echo "page guard: $*"
  echo "--- page report"; cat "$report"
  echo "--- opened by the system"; cat "$opened" 2>/dev/null
  echo "--- host log"; grep -v '^CONSOLE' "$work/host.log" | tail -n 30
  import -window root "$work/failure.png" 2>/dev/null && echo "--- screenshot $work/failure.png (removed with the work folder)"
  exit 1
}
# until_reported SECONDS PATTERN
until_reported() {
  local deadline=$((SECONDS + $1))
  while ((SECONDS < deadline)); do
    grep -Eq -- "$2" "$report" && return 0
    sleep 0.1
  done
  return 1
}
reported() { grep -E -- "$1" "$report" | tail -n 1; }
# visible_windows: how many windows are mapped (popup menus included)
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }

# The system's browser: a stand-in that writes down every address it is handed.
cat >"$work/stand-in-browser" <<SH
#!/bin/sh
printf '%s\n' "\$1" >>"$opened"
SH
chmod +x "$work/stand-in-browser"
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$XDG_DATA_HOME/applications/stand-in-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Stand-in browser
Exec=$work/stand-in-browser %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/file;x-scheme-handler/mailto;
NoDisplay=true
DESKTOP
printf '[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\nx-scheme-handler/https=stand-in-browser.desktop\nx-scheme-handler/file=stand-in-browser.desktop\nx-scheme-handler/mailto=stand-in-browser.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"

# Another program puts text on the clipboard (xclip keeps serving it in the background).
printf 'copied in another program' | xclip -selection clipboard -loops 0 &
xclip_pid=$!

cat >"$work/page.js" <<'JS'
(async () => {
  const report = (line) => window.webkit.messageHandlers.tovrelTest.postMessage(String(line));
  if (location.origin !== 'tovrel://app') return report('left the program: ' + location.href);
  if (sessionStorage.getItem('guard-ran')) return report('the program reloaded: ' + location.href);
  sessionStorage.setItem('guard-ran', '1');
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (test) => { for (;;) { const value = test(); if (value) return value; await sleep(50); } };
  await until(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'EN'));
  const violated = new Set();
  document.addEventListener('securitypolicyviolation', (e) => violated.add(e.effectiveDirective || e.violatedDirective));

  // 1. What a frame or a script without the secret can do with the message handler: nothing.
  const handler = window.webkit.messageHandlers.tovrelHost;
  for (let i = 0; i < 3000; i++)
    handler.postMessage(JSON.stringify({ id: 1e6 + i, command: 'plugin:window|set_title', args: { value: 'planted by a frame' } }));
  handler.postMessage(JSON.stringify({ secret: 'guessed', id: 2e6, command: 'plugin:window|set_title', args: { value: 'planted by a guess' } }));
  await sleep(1000);
  report('title after the flood: ' + (await window.__TOVREL_HOST__.invoke('plugin:window|title')));
  await window.__TOVREL_HOST__.invoke('plugin:window|set_title', { value: 'set through the bridge' });
  report('bridge answered');

  // 2. The content policy.
  const inline = document.createElement('script');
  inline.textContent = 'window.__inlineRan = true;';
  document.body.append(inline);
  let evalRan = false;
  try { evalRan = eval('true'); } catch { /* refused */ }
  const frame = document.createElement('iframe');
  frame.src = 'data:text/html,<p>framed</p>';
  document.body.append(frame);
  const remote = document.createElement('script');
  remote.src = 'http://127.0.0.1:9/remote.js';
  document.body.append(remote);
  const fetched = await fetch('http://127.0.0.1:9/').then(() => 'answered', () => 'refused');
  await sleep(500);
  report(`content policy: inline ${window.__inlineRan === true} eval ${evalRan} fetch ${fetched} violated ${[...violated].sort().join(',')}`);

  // 3. The clipboard, without the user.
  const area = document.createElement('textarea');
  area.style.cssText = 'position:fixed;left:300px;top:20px;width:200px;height:80px;z-index:2147483647;background:#fff';
  document.body.append(area);
  area.focus();
  document.execCommand('paste');
  const read = await navigator.clipboard.readText().then((text) => JSON.stringify(text), () => 'refused');
  report(`clipboard: pasted ${JSON.stringify(area.value)} read ${read}`);

  // 4. Links and navigation. The test clicks; the page hears the clicks and goes on.
  const link = document.createElement('a');
  link.href = 'https://www.example.com/middle-click';
  link.textContent = 'external link';
  link.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:80px;display:block;z-index:2147483647;background:#fff;font-size:20px';
  document.body.append(link);
  let contextMenus = 0;
  document.addEventListener('contextmenu', () => { contextMenus++; }, true);
  report('links ready');
  await until(() => contextMenus >= 2);
  await sleep(1000);
  location.assign('https://www.example.com/assigned');
  await sleep(700);
  location.assign('file:///etc/passwd');
  await sleep(700);
  // "_blank" links go to the system through the bridge's open_url, which refuses a mail link that
  // would hand the mail program a file to attach.
  for (const href of ['mailto:ops@example.com?subject=x&attach=/etc/passwd', 'https://www.example.com/blank']) {
    const blank = document.createElement('a');
    blank.href = href;
    blank.target = '_blank';
    document.body.append(blank);
    blank.click();
    await sleep(700);
  }
  report('navigations tried, still at ' + location.href);

  // 5. A download.
  const save = document.createElement('a');
  save.href = URL.createObjectURL(new Blob(['a,b\n1,2\n'], { type: 'text/csv' }));
  save.download = 'guard-report.csv';
  document.body.append(save);
  save.click();
  report('download asked');
})();
JS

"$binary" "--test-script=$work/page.js" "--test-report=$report" >"$work/host.log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tovrel Finance' | head -n 1) || fail "the window never showed"

# 1. The bridge.
until_reported 60 '^bridge answered$' || fail "the bridge did not answer the interface's own call"
[[ "$(reported '^title after the flood: ')" == "title after the flood: Tovrel Finance — 多账户结算 · 现金流 · 财务核算" ]] ||
  fail "a message without the launch's secret ran: $(reported '^title after the flood: ')"
title="$(xdotool getwindowname "$window")"
[[ $title == "set through the bridge" ]] || fail "the window title is '$title': the bridge's own call did not run"
refused_lines=$(grep -c 'bridge message refused' "$work/host.log" || true)
[[ $refused_lines == 1 ]] || fail "3001 refused messages logged $refused_lines lines, not one"
echo "page guard: 3001 messages without the secret ran nothing and logged one line; the bridge still answers"

# 2. The content policy.
until_reported 20 '^content policy: ' || fail "the page did not report the content policy"
policy="$(reported '^content policy: ')"
[[ $policy == "content policy: inline false eval false fetch refused "* ]] || fail "the policy let something run or connect: $policy"
for directive in connect-src frame-src script-src; do
  grep -q "$directive" <<<"$policy" || fail "no $directive violation was reported: $policy"
done
echo "page guard: $policy"

# 3. The clipboard.
until_reported 20 '^clipboard: ' || fail "the page did not report the clipboard"
clipboard="$(reported '^clipboard: ')"
grep -q 'copied in another program' <<<"$clipboard" && fail "the page read another program's clipboard: $clipboard"
echo "page guard: $clipboard"

# 4. Links: a middle click, then the context menu over the link and over the text field.
until_reported 20 '^links ready$' || fail "the page did not place its link"
xdotool mousemove --window "$window" 60 30 click 2
for _ in $(seq 1 50); do grep -q 'middle-click' "$opened" 2>/dev/null && break; sleep 0.1; done
grep -qx 'https://www.example.com/middle-click' "$opened" 2>/dev/null || fail "a middle click on an external link did not go to the system's browser"
before=$(visible_windows)
xdotool mousemove --window "$window" 60 30 click 3
sleep 1
over_link=$(visible_windows)
xdotool key Escape
xdotool mousemove --window "$window" 400 60 click 3
sleep 1
over_field=$(visible_windows)
xdotool key Escape
((over_link == before)) || fail "right-clicking a link opened a menu ($before windows before, $over_link after)"
((over_field > before)) || fail "right-clicking the text field opened no editing menu"
echo "page guard: the context menu shows nothing over a link and still edits text"

until_reported 20 '^navigations tried' || fail "the page did not finish its navigations"
[[ "$(reported '^navigations tried')" == "navigations tried, still at tovrel://app/"* ]] || fail "the window left the program"
sleep 1
for address in https://www.example.com/assigned https://www.example.com/blank; do
  grep -qx "$address" "$opened" || fail "$address did not go to the system's browser"
done
grep -q 'file:' "$opened" && fail "a file: address was handed to the system"
grep -q 'mailto:' "$opened" && fail "a mail link with an attachment was handed to the system"
grep -Eq '^(left the program|the program reloaded)' "$report" && fail "$(grep -E '^(left the program|the program reloaded)' "$report")"
echo "page guard: external addresses went to the system's browser, file: was dropped, the window stayed"

# 5. The download asks.
until_reported 20 '^download asked$' || fail "the page did not start its download"
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^保存文件$' | head -n 1) || fail "the download did not ask where to save it"
xdotool windowfocus --sync "$dialog" key Escape
sleep 1
xdotool search --onlyvisible --name '^保存文件$' >/dev/null 2>&1 && fail "the save dialog did not close on Escape"
[[ -z "$(find "$work" -name 'guard-report*.csv' -print -quit)" ]] || fail "a cancelled download was saved: $(find "$work" -name 'guard-report*.csv')"
echo "page guard: a download asks where to save it; cancelled, nothing is saved"

# The count of refused messages arrives within ten seconds of the first.
for _ in $(seq 1 120); do grep -q 'more bridge messages refused' "$work/host.log" && break; sleep 0.1; done
grep -q '3000 more bridge messages refused in the last 10 s' "$work/host.log" || fail "no count of the refused messages was logged"

# 6. Private folders.
for folder in "$XDG_DATA_HOME/tovrel-finance" "$XDG_DATA_HOME/tovrel-finance/webview" "$XDG_CACHE_HOME/tovrel-finance" \
  "$XDG_CACHE_HOME/tovrel-finance/webview"; do
  [[ "$(stat -c %a "$folder")" == 700 ]] || fail "$folder is $(stat -c %a "$folder"), not 700"
done
echo "page guard: the webview's data and cache folders are 0700"
kill "$pid"; wait "$pid" 2>/dev/null || true

# 7. A ticket on the first launch's command line.
ticket="0123456789abcdefABCDEF0123456789abcdef01"
"$binary" "--handoff=$ticket" >"$work/host.log" 2>&1 &
pid=$!
confirm=$(timeout 60 xdotool search --sync --onlyvisible --name '^启动器登录$' | head -n 1) || fail "the hand-off was not put to the user"
tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$ticket" && fail "the ticket is readable in the process list: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
xdotool windowfocus --sync "$confirm" key Escape
echo "page guard: a ticket on the command line is hidden from the process list and put to the user"
kill "$pid"; wait "$pid" 2>/dev/null || true

# 8. The launcher's own channel: the ticket on standard input reaches the interface without a question.
probe="$work/link-probe.json"
printf '%s\n' "$ticket" | "$binary" --handoff-stdin "--link-probe=$probe" >"$work/host.log" 2>&1 &
pid=$!
python3 - "$probe" "$ticket" <<'PY' || fail "a ticket on standard input did not reach the interface"
import json, sys, time
path, ticket = sys.argv[1], sys.argv[2]
deadline = time.time() + 60
while time.time() < deadline:
    try:
        p = json.load(open(path))
        heard = (p["launch"] or {}).get("handoffs", []) + [e["payload"] for e in p["events"] if e["event"] == "launcher-handoff"]
        if ticket in heard:
            sys.exit(0)
    except (OSError, ValueError, KeyError, TypeError):
        pass
    time.sleep(0.1)
sys.exit(1)
PY
xdotool search --onlyvisible --name '^启动器登录$' >/dev/null 2>&1 && fail "the launcher's own hand-off was put to the user"
echo "page guard: a ticket on standard input reaches the interface without a question"
echo "page guard: ok"
