#!/usr/bin/env bash
# Start-up benchmark: median time from launch to the loaded main window, as a ratio against a
# minimal Win32 window program started the same way in the same prefix and run (target 1.3 or
# less).   bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-9}
cmake --build "$build" --target VorlinQuilloInstaller startup-probe min-window url-recorder >/dev/null
template="$build/wine/template"
if [ ! -f "$template/.vq-ready" ]; then
  "$here/tests/wine/prepare-prefix.sh" "$template" "$build/tests/url-recorder.exe"
fi
VQ_TEMPLATE="$template" "$here/tests/wine/run.sh" "$build/tests/e2e/startup-probe.exe" "$runs" \
  "$build/VorlinQuilloInstaller.exe" "$build/tests/e2e/min-window.exe"
