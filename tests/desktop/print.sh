#!/usr/bin/env bash
# Printing and the language of date fields, in the real program under Xvfb.
#  1. window.print() opens the system print dialog over the window; Escape closes it and the page
#     carries on.
#  2. With --print-to-pdf the same call writes PDF files instead. The page gets a date and a month
#     field, prints in the Chinese interface, switches to English with the sign-in page's own
#     language button, and prints again: the PDFs' text shows the page and both fields in the
#     language of the moment, so fields already on screen follow a switch too.
#   tests/desktop/print.sh <path-to-tovrel-finance>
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
fail() { echo "print: $*"; echo "--- host log"; tail -n 40 "$work/host.log"; exit 1; }

# Runs in the page (see the host's --test-script): waits for the sign-in page, known by its
# language button ("EN" in the Chinese interface), then runs the steps given.
page_script() {
  cat <<EOF
(async () => {
  const until = async (test) => { for (;;) { const value = test(); if (value) return value; await new Promise((r) => setTimeout(r, 50)); } };
  const settle = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 200)));
  const languageButton = await until(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'EN'));
  $1
})();
EOF
}

stop_host() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }

# 1. The user's path: the system dialog.
page_script "await settle(); window.print(); document.title = 'printed';" >"$work/dialog.js"
"$binary" "--test-script=$work/dialog.js" >"$work/host.log" 2>&1 &
pid=$!
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Print$' | head -n 1) || fail "window.print() opened no print dialog"
echo "print: window.print() opened the print dialog ($(xwininfo -id "$dialog" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w "x" h}'))"
xdotool windowfocus --sync "$dialog" key Escape
for _ in $(seq 1 50); do xdotool search --onlyvisible --name '^Print$' >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name '^Print$' >/dev/null 2>&1 && fail "the print dialog did not close on Escape"
kill -0 "$pid" 2>/dev/null || fail "the program ended with the dialog"
stop_host

# 2. Printing to PDF, in Chinese and then in English.
mkdir -p "$work/pdf"
page_script "
  const fields = document.createElement('p');
  fields.innerHTML = 'date <input type=\"date\" value=\"2026-12-05\"> month <input type=\"month\" value=\"2026-12\">';
  document.body.prepend(fields);
  await settle();
  window.print();
  languageButton.click();
  await until(() => navigator.language === 'en-US');
  await settle();
  window.print();" >"$work/pdf.js"
"$binary" "--test-script=$work/pdf.js" "--print-to-pdf=$work/pdf" >"$work/host.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do grep -q 'print-2.pdf' "$work/host.log" && break; sleep 0.1; done
grep -q 'print-2.pdf' "$work/host.log" || fail "the page did not print twice within 30 s"
grep -q '\[print\] failed' "$work/host.log" && fail "a print failed"
stop_host

# check_pdf FILE LABEL WANTED... [-- UNWANTED...]: the PDF has at least one page and its text holds
# every wanted string and none of the unwanted ones.
check_pdf() {
  local file="$1" label="$2" text pages; shift 2
  pages=$(pdfinfo "$file" | awk '/^Pages:/ {print $2}')
  [[ ${pages:-0} -ge 1 ]] || fail "$label: no pages in $file"
  # The Chinese month name comes out either as 月 or as the Kangxi radical ⽉ that the font maps it to.
  text=$(pdftotext -layout "$file" - | sed 's/⽉/月/g' | tr -s ' \n' ' ')
  local unwanted=0
  for want in "$@"; do
    if [[ $want == -- ]]; then unwanted=1; continue; fi
    if ((unwanted)); then
      [[ $text != *"$want"* ]] || fail "$label: the PDF shows '$want': $text"
    else
      [[ $text == *"$want"* ]] || fail "$label: the PDF lacks '$want': $text"
    fi
  done
  echo "print: $label: $pages page(s), text: $(cut -c1-160 <<<"$text")"
}
check_pdf "$work/pdf/print-1.pdf" "Chinese" "Tovrel Finance" "2026/12/05" "2026 年 12月" -- "Dec"
check_pdf "$work/pdf/print-2.pdf" "English" "Tovrel Finance" "12/05/2026" "Dec 2026" -- "2026/12/05"
remembered="$(cat "$XDG_DATA_HOME/tovrel-finance/interface-language" 2>/dev/null || true)"
[[ $remembered == en-US ]] || fail "the host did not remember the interface language for the next start (found '$remembered')"
echo "print: ok"
