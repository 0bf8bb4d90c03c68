#!/usr/bin/env bash
# Builds the tool and starts it under Wine with a demo SketchUp installation and a local package
# server. With no display it runs under Xvfb, saves a screenshot to build/demo-screenshot.png once
# the main window is painted (however long the first set-up of the demo prefix takes) and closes
# the tool again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/install-deps.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw

. tests/wine/common.sh
build="$here/build"
export WINEPREFIX="$build/demo-prefix"
port=${VQ_DEMO_PORT:-18080}

headless=""
if [ -z "${DISPLAY:-}" ]; then headless=1; fi
vq_ensure_display
cleanup() {
  if [ -n "${server_pid:-}" ]; then kill "$server_pid" 2>/dev/null || true; fi
  if [ -n "$headless" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "${VQ_XVFB_PID:-}" ]; then kill "$VQ_XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/.vq-demo" ]; then
  echo "Preparing the demo Wine prefix (once)..."
  mkdir -p "$WINEPREFIX"
  vq_wine wineboot -i >/dev/null 2>&1
  vq_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei' /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
  vq_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  touch "$WINEPREFIX/.vq-demo"
fi
# As in the test prefixes, Wine's own unmanaged windows: on a display without a window manager
# (a bare Xvfb) nobody gives a managed window the keyboard focus, and keys such as Ctrl+Tab reach it
# only while the pointer is over it. Set at every start, so that a demo prefix made before has it too.
for setting in Managed Decorated; do
  vq_wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$setting" /d N /f >/dev/null 2>&1
done

# The demo SketchUp 2021: a registry entry, its program folder with a stand-in SketchUp.exe that
# opens a model window when started, and its per-user data folder (without Plugins, which the
# install creates).
program="$WINEPREFIX/drive_c/Program Files/SketchUp/SketchUp 2021"
mkdir -p "$program"
cp "$build/tests/tools/demo-sketchup.exe" "$program/SketchUp.exe"
python3 - "$build/demo-sketchup.reg" <<'PY'
import sys
text = ('Windows Registry Editor Version 5.00\r\n\r\n'
        '[HKEY_LOCAL_MACHINE\\SOFTWARE\\SketchUp\\SketchUp 2021\\InstallLocation]\r\n'
        '@="C:\\\\Program Files\\\\SketchUp\\\\SketchUp 2021\\\\"\r\n')
open(sys.argv[1], 'w', encoding='utf-16').write(text)
PY
vq_wine regedit /S "$(winepath -w "$build/demo-sketchup.reg")" >/dev/null 2>&1
appdata=$(vq_wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
mkdir -p "$(winepath -u "$appdata")/SketchUp/SketchUp 2021/SketchUp"

python3 demo/make_package.py demo/plugin "$build/demo-package.rbz"
python3 tools/demo_server.py --port "$port" "$build/demo-package.rbz" >"$build/demo-server.log" 2>&1 &
server_pid=$!
sleep 0.5
kill -0 "$server_pid" 2>/dev/null || { echo "the demo package server did not start: see $build/demo-server.log" >&2; exit 1; }

echo "Starting VorlinQuillo安装器 (download server 127.0.0.1:$port)"
if [ -z "$headless" ]; then
  vq_wine "$build/VorlinQuilloInstaller.exe"
else
  vq_wine "$build/VorlinQuilloInstaller.exe" &
  if ! vq_wine "$build/tests/tools/wait-painted.exe" "${VQ_DEMO_WAIT_SECONDS:-600}"; then
    echo "the tool did not show its window: no screenshot" >&2
    exit 1
  fi
  # The X server may show Wine's last paint a moment after the window answered.
  shot="$build/demo-screenshot.png"
  for _ in $(seq 1 50); do
    import -window root "$shot"
    [ "$(convert "$shot" -format '%[fx:maxima]' info:)" != "0" ] && break
    sleep 0.2
  done
  echo "Screenshot: $shot"
fi
