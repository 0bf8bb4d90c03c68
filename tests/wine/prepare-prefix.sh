#!/usr/bin/env bash
# Makes the template Wine prefix that every test copies: fonts that read Chinese, and a stand-in
# browser and file manager that record which URL or folder the shell was asked to open.
set -euo pipefail
. "$(dirname "$0")/common.sh"
template=$1 recorder=$2
rm -rf "$template"
mkdir -p "$(dirname "$template")"
export WINEPREFIX="$template"
vq_ensure_display
trap '[ -n "${VQ_XVFB_PID:-}" ] && kill "$VQ_XVFB_PID" 2>/dev/null; true' EXIT
# What Wine says while it makes the prefix is shown only when a step fails.
log="$template.log"
step() {
  if ! WINEDEBUG=-all,err+all vq_wine "$@" >"$log" 2>&1; then
    echo "making the template prefix failed at: $*" >&2
    cat "$log" >&2
    exit 1
  fi
}
step wineboot -i
# Marlett draws the caption buttons of the title bars Wine paints itself.
cp /usr/share/wine/fonts/marlett.ttf "$template/drive_c/windows/Fonts/" 2>/dev/null || true
mkdir -p "$template/drive_c/vq-tools"
cp "$recorder" "$template/drive_c/vq-tools/url-recorder.exe"
reg() { step reg add "$@" /f; }
for face in "Microsoft YaHei" "Segoe UI" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
  reg 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d 'WenQuanYi Micro Hei'
done
# Xvfb has no window manager: unmanaged windows hide at once instead of after a 2 s wait.
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /d N
reg 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N
# A crash prints a backtrace and ends the test instead of waiting in the debugger's dialog.
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
reg 'HKCR\http\shell\open\command' /ve /d '"C:\vq-tools\url-recorder.exe" "%1"'
# Exploring a folder runs this command (Wine's own explorer.exe otherwise).
reg 'HKCR\Folder\shell\explore\command' /ve /d '"C:\vq-tools\url-recorder.exe" --folder "%1"'
# Every process of the prefix has ended and the registry is on disk before any test copies it.
wineserver -w
rm -f "$log"
touch "$template/.vq-ready"
