# Shared by the desktop tests (sourced). Each test runs the real program on a private X server and a
# private session bus, so it can neither reach nor disturb a program the user is running, and
# several tests can run at once.

# with_desktop GEOMETRY COMMAND...: runs COMMAND with DISPLAY on a fresh Xvfb screen (e.g. 1024x640x24)
# inside dbus-run-session; stops the server afterwards and returns COMMAND's status.
with_desktop() {
  local geometry="$1"; shift
  local dir status=0 xvfb
  dir="$(mktemp -d)"
  # -displayfd lets the server pick a free display itself: no race with other tests choosing one.
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb=$!
  for _ in $(seq 1 200); do [[ -s $dir/display ]] && break; sleep 0.05; done
  if [[ ! -s $dir/display ]]; then
    echo "desktop: Xvfb did not start"; cat "$dir/xvfb.log"
    kill "$xvfb" 2>/dev/null; rm -rf "$dir"; return 1
  fi
  # The bus starts after the display exists, so services it activates find the display too. Those
  # services (portals, accessibility) talk a lot on stderr; it is shown only when the test fails.
  # The program honours its testing aids (--test-script and the probes) only with TOVREL_HOST_TESTING_AIDS=1.
  DISPLAY=":$(cat "$dir/display")" NO_AT_BRIDGE=1 TOVREL_HOST_TESTING_AIDS=1 dbus-run-session -- "$@" 2>"$dir/stderr" || status=$?
  if [[ $status != 0 ]]; then echo "--- stderr of the desktop session"; grep -v '^dbus-daemon' "$dir/stderr" | tail -n 40; fi
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
  return $status
}

# A private home for the program: its webview data, the session folder and desktop settings.
private_home() {
  local dir="$1"
  export HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
  export TOVREL_SESSION_RUNTIME_DIR="$dir/runtime"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
}

# remove_work_dir DIR: removes a test's folder after its program has stopped. The webview's helper
# processes may outlive the host for a moment and still write their caches there, so a removal that
# races them is tried again; what is left in /tmp never fails the test.
remove_work_dir() {
  rm -rf "$1" 2>/dev/null || { sleep 1; rm -rf "$1" 2>/dev/null; } || true
}
