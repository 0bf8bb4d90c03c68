#!/usr/bin/env bash
# Install benchmark: a 20 MB plug-in package of 2,000 entries in two layouts (bench/install_package.py:
# "spread" over 80 folders below the plug-in's folder, "flat" all in that one folder), each served
# from a loopback server and installed end to end through the real program under Wine (click on the
# install button until "安装成功！" shows), into an empty Plugins folder and as an update over the
# last install. In the same run, for each layout: the platform's floors for the same package under
# Wine (bench/install_floors.cpp: its files written in place; written beside their places and moved
# over an existing copy, the floor of a per-file all-or-nothing update; an update by folder swap,
# files under their final names into a fresh sibling folder, two renames, the old tree deleted; a
# plain WinINet download), and curl -o followed by unzip -o with the native Linux tools. Prints each
# install and update against the staged floor plus the download and against the plain-writes floor
# plus the download (target 1.3 or less against the latter), the swap floor against the same, the
# install against curl + unzip, the program's peak working set during the install against its idle
# working set (target less than 8 MB more), and the slowest answer of the main window to a message
# while a slow server drips the package (target under 100 ms).
#
#   bench/install.sh [BUILD_DIR] [RUNS]      (defaults: build, 5 runs)
#
# BUILD_DIR is a configured build whose download host is this machine (the default
# 127.0.0.1:18080). The benchmark serves on that port: no end-to-end test may run meanwhile.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
entries=2000
cmake --build "$build" --target VorlinQuilloInstaller install-probe install-floors install-phases url-recorder >/dev/null
. "$here/bench/common.sh"
bench_prepare "$build"

work="$build/bench-install"
rm -rf "$work" && mkdir -p "$work"
layouts=(spread flat)

# Serves a package on the build's port. The port may be held for a while by an end-to-end test of
# another build: wait for it.
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; true' EXIT
serve() {
  local attempt
  for attempt in $(seq 60); do
    python3 "$here/tools/demo_server.py" "$1" --port "$port" 2>"$work/server.log" &
    server=$!
    for _ in $(seq 50); do
      grep -q '^serving' "$work/server.log" && break
      kill -0 $server 2>/dev/null || break
      sleep 0.1
    done
    kill -0 $server 2>/dev/null && break
    server=
    [ "$attempt" -eq 1 ] && echo "port $port is in use; waiting for it" >&2
    sleep 2
  done
  [ -n "$server" ] || { echo "port $port stayed in use" >&2; exit 1; }
  [ "$(curl -sf "$url" | wc -c)" -eq "$(stat -c %s "$1")" ] || { echo "something else answers on port $port" >&2; exit 1; }
}
stop_serving() {
  kill $server && wait $server 2>/dev/null || true
  server=
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# One reference install into a fresh folder; prints its milliseconds.
reference() {
  rm -rf "$work/ref" && mkdir -p "$work/ref/Plugins"
  local t0 t1
  t0=$(date +%s%N)
  curl -sf -o "$work/ref/package.rbz" "$url"
  unzip -o -q "$work/ref/package.rbz" -d "$work/ref/Plugins"
  t1=$(date +%s%N)
  local files; files=$(find "$work/ref/Plugins" -type f | wc -l)
  [ "$files" -eq "$entries" ] || { echo "the reference unpacked $files files" >&2; exit 1; }
  echo $(((t1 - t0) / 100000)) | awk '{ printf "%.1f\n", $1 / 10 }'
}

probe() { DISPLAY= VQ_TEMPLATE="$template" "$here/tests/wine/run.sh" "$build/bench/install-probe.exe" "$@"; }
floors() { DISPLAY= VQ_TEMPLATE="$template" "$here/tests/wine/run.sh" "$build/bench/install-floors.exe" "$@"; }

for layout in "${layouts[@]}"; do
  echo "== $layout"
  package="$work/$layout.rbz"
  out="$work/$layout"
  python3 "$here/bench/install_package.py" "$package" --entries "$entries" --megabytes 20 --layout "$layout"
  serve "$package"
  reference >/dev/null  # warm-up, not counted
  : >"$out-reference.txt"
  for i in $(seq "$runs"); do
    ms=$(reference)
    echo "$ms" >>"$out-reference.txt"
    echo "reference run $i: $ms ms"
  done
  probe install "$runs" "$build/VorlinQuilloInstaller.exe" "$package" "$entries" | tee "$out-program.txt"
  probe install "$runs" "$build/VorlinQuilloInstaller.exe" "$package" "$entries" update | tee "$out-update.txt"
  winpkg="Z:$(echo "$package" | tr / '\\')"
  floors write "$winpkg" 'C:\floor' "$runs" | tee "$out-floors.txt"
  floors flushed "$winpkg" 'C:\floor' "$runs" | tee -a "$out-floors.txt"
  floors behind "$winpkg" 'C:\floor' "$runs" | tee -a "$out-floors.txt"
  floors staged "$winpkg" 'C:\floor' "$runs" | tee -a "$out-floors.txt"
  floors swap "$winpkg" 'C:\floor' "$runs" | tee -a "$out-floors.txt"
  floors download "$url" 'C:\floor.rbz' "$runs" 65536 | tee -a "$out-floors.txt"
  DISPLAY= VQ_TEMPLATE="$template" "$here/tests/wine/run.sh" "$build/bench/install-phases.exe" "$winpkg" 'C:\phases' "$runs" | tee "$out-phases.txt"
  stop_serving
  probe drip "$build/VorlinQuilloInstaller.exe" "$package" | tee "$out-drip.txt"
done
trap - EXIT

value() { sed -n "s/^$1: //p" "$2"; }
for layout in "${layouts[@]}"; do
  out="$work/$layout"
  program_ms=$(value "program median ms" "$out-program.txt")
  update_ms=$(value "program median ms" "$out-update.txt")
  write_ms=$(value "write median ms" "$out-floors.txt")
  staged_ms=$(value "staged median ms" "$out-floors.txt")
  flushed_ms=$(value "flushed median ms" "$out-floors.txt")
  behind_ms=$(value "behind median ms" "$out-floors.txt")
  swap_ms=$(value "swap median ms" "$out-floors.txt")
  delete_ms=$(value "swap delete median ms" "$out-floors.txt")
  download_ms=$(value "download median ms" "$out-floors.txt")
  reference_ms=$(median <"$out-reference.txt")
  idle=$(value "program idle working set MB" "$out-program.txt")
  peak=$(value "program peak working set MB" "$out-program.txt")
  worst=$(value "drip worst ms" "$out-drip.txt")
  update_close=$(value "program close after the box median ms" "$out-update.txt")
  echo
  echo "== $layout layout (medians)"
  awk -v w="$write_ms" -v s="$staged_ms" -v x="$swap_ms" -v e="$delete_ms" -v d="$download_ms" 'BEGIN {
    printf "floors under Wine: files written in place %.1f ms; staged and moved over a copy %.1f ms (%.2fx); folder swap %.1f ms (%.2fx, of which deleting the old tree %.1f ms); download %.1f ms\n", w, s, s / w, x, x / w, e, d }'
  for kind in install update; do
    ms=$program_ms; what="into an empty folder"
    [ "$kind" = update ] && { ms=$update_ms; what="update over the last install"; }
    awk -v p="$ms" -v w="$write_ms" -v s="$staged_ms" -v d="$download_ms" -v what="$what" 'BEGIN {
      printf "%s: %.1f ms; %.2f of the staged floor + download (%.1f ms), %.2f of the plain-writes floor + download (%.1f ms; target <= 1.3)\n", what, p, p / (s + d), s + d, p / (w + d), w + d }'
  done
  awk -v f="$flushed_ms" -v b="$behind_ms" -v w="$write_ms" -v d="$download_ms" -v p="$program_ms" -v u="$update_ms" 'BEGIN {
    printf "files written in place and each flushed: %.1f ms (%.2fx the plain writes), the flushes on a second thread %.1f ms (%.2fx); into an empty folder %.2f, update %.2f of the latter + download\n", f, f / w, b, b / w, p / (b + d), u / (b + d) }'
  awk -v x="$swap_ms" -v w="$write_ms" -v d="$download_ms" 'BEGIN {
    printf "folder swap floor + download: %.2f of the plain-writes floor + download\n", (x + d) / (w + d) }'
  awk -v p="$program_ms" -v r="$reference_ms" 'BEGIN {
    printf "install ratio: %.2f (program into an empty folder %.1f ms, curl + unzip %.1f ms)\n", p / r, p, r }'
  awk -v i="$idle" -v k="$peak" 'BEGIN {
    printf "install memory: +%.1f MB (target < 8 MB; peak %.1f MB during the install, idle %.1f MB)\n", k - i, k, i }'
  sed -n 's/^\(install\|update\) phases median ms: /engine alone, \1: /p' "$out-phases.txt"
  echo "close asked once an update's box is gone: ended after $update_close ms (target < 300 ms)"
  echo "main window during a slow download: worst answer $worst ms (target < 100 ms)"
done
