#!/usr/bin/env bash
# Start-up benchmark: median time from launch to the loaded main window, as a ratio against its fair
# floor (tests/tools/first_page_floor.cpp: the windows of the first page, built plainly, with the
# program's manifest, icons and DLLs; target 1.10 or less) and, as a figure, against a bare window
# (tests/tools/min_window.cpp), the three started in turns the same way in the same prefix and run,
# with when each step of the program was seen from outside. Then one traced start of the program
# and of the floor (Wine's +loaddll and +win channels, bench/startup_steps.awk): each step inside,
# from the mapping of the file to the pages built after the first paint. Tracing slows a start down,
# so these steps are for where the time goes, not for the ratio.
#   bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-9}
cmake --build "$build" --target VorlinQuilloInstaller startup-probe first-page-floor min-window url-recorder >/dev/null
template="$build/wine/template"
if [ ! -f "$template/.vq-ready" ]; then
  "$here/tests/wine/prepare-prefix.sh" "$template" "$build/tests/url-recorder.exe"
fi
VQ_TEMPLATE="$template" "$here/tests/wine/run.sh" "$build/tests/e2e/startup-probe.exe" "$runs" \
  "$build/VorlinQuilloInstaller.exe" "$build/tests/e2e/first-page-floor.exe" "$build/tests/e2e/min-window.exe"

# One traced start: the program runs until its last step is in the trace (or 15 s) and half a
# second more, then its prefix is ended.
. "$here/tests/wine/common.sh"
traced_start() {  # EXE FORM_SUFFIX LAST_STEP_PATTERN
  local prefix trace pid
  prefix=$(mktemp -d "$(dirname "$template")/prefixes/trace.XXXXXX")
  trace="$prefix.trace"
  vq_copy_prefix "$template" "$prefix"
  (
    export WINEPREFIX="$prefix"
    vq_ensure_display
    WINEDEBUG=+timestamp,+loaddll,+win wine "$1" 2>"$trace" &
    pid=$!
    for _ in $(seq 150); do
      grep -q "$3" "$trace" 2>/dev/null && break
      sleep 0.1
    done
    sleep 0.5
    wineserver -k 2>/dev/null || true
    wait $pid 2>/dev/null || true  # ended by the kill
    wineserver -w 2>/dev/null || true
    [ -n "${VQ_XVFB_PID:-}" ] && kill "$VQ_XVFB_PID" 2>/dev/null
    true
  )
  awk -v program="$(basename "$1")" -v form="$2" -f "$here/bench/startup_steps.awk" "$trace"
  [ -n "${VQ_KEEP_TRACE:-}" ] && cp "$trace" "$VQ_KEEP_TRACE.$(basename "$1").log"
  rm -rf "$prefix" "$trace"
}
mkdir -p "$(dirname "$template")/prefixes"
echo "steps of one traced start of the program:"
traced_start "$build/VorlinQuilloInstaller.exe" _Form1 'WIN_CreateWindowEx .*_Form4"'
echo "steps of one traced start of the floor:"
traced_start "$build/tests/e2e/first-page-floor.exe" VqFloor_Form1 'VqFloor_Form2" ex='
