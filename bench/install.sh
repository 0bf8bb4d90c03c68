#!/usr/bin/env bash
# Install benchmark: what the user waits for, from the click to "安装成功！", against the platform's
# floor for the same files in the same run. A 20 MB plug-in package of 2,000 entries in two layouts
# (bench/install_package.py: "spread" over 80 folders below the plug-in's folder, "flat" all in that
# one folder), and a next version of it whose file names all changed. Each start of the real
# program under Wine (bench/install_probe.cpp, one "cycle") installs the package into an empty
# Plugins folder, updates to the next version, clicks again at once and cancels the question,
# updates back, and closes the window 250 ms after that box; once with the same package as the next
# version (the same names), once with the renamed one (the names changed).
#
# The floor (bench/install_floors.cpp, the package inflated into memory first): the package's files
# written in place with CreateFile/WriteFile/CloseHandle into the Plugins folder the program installs
# into, plus a plain WinINet download of it that reads 64 KB at a time. Each round takes the floor's passes and one cycle of each shape in turn, so
# that the machine's load falls on both alike. Prints every install and update against the floor
# (target 1.3 or less, aim 1.1), the click after an update's box until its question and the close
# after the second update's box until the program ended (target under 300 ms), the finishing step
# after each box, the working set at its peak against idle (target under 8 MB more), and the main
# window's slowest answer during a slow download and during the finishing step (target under
# 100 ms). As figures, not targets: the same writes each flushed, a folder swap, the renamed files
# written beside the earlier ones (the end state of an update that carries them), native curl + unzip,
# and the engine's phases alone (bench/install_phases.cpp).
#
#   bench/install.sh [BUILD_DIR] [ROUNDS]      (defaults: build, 5 rounds)
#
# BUILD_DIR is a configured build whose download host is this machine (the default
# 127.0.0.1:18080). The benchmark serves on that port: no end-to-end test may run meanwhile.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rounds=${2:-5}
entries=2000
cmake --build "$build" --target VorlinQuilloInstaller install-probe install-floors install-phases url-recorder >/dev/null
. "$here/bench/common.sh"
bench_prepare "$build"

work="$build/bench-install"
rm -rf "$work" && mkdir -p "$work"
layouts=(spread flat)
served="$work/served.rbz"

# Serves whatever is at $served on the build's port. The port may be held for a while by an
# end-to-end test of another build: wait for it.
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; true' EXIT
serve() {
  local attempt
  for attempt in $(seq 60); do
    python3 "$here/bench/package_server.py" "$served" --port "$port" 2>"$work/server.log" &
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
  [ "$(curl -sf "$url" | wc -c)" -eq "$(stat -c %s "$served")" ] || { echo "something else answers on port $port" >&2; exit 1; }
}
stop_serving() {
  kill $server && wait $server 2>/dev/null || true
  server=
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
worst() { sort -n | tail -n 1; }
# The values of every "NAME: value" line in FILE, one a line.
values() { sed -n "s/^$1: //p" "$2"; }

# One native install into a fresh folder, curl + unzip; prints its milliseconds.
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
program="$build/VorlinQuilloInstaller.exe"
# The floors write where the program installs: every file's path is looked up component by component,
# and the Plugins folder lies deep in the user's profile.
plugins=$(probe plugins | tr -d '\r')

started=$SECONDS
for layout in "${layouts[@]}"; do
  echo "== $layout"
  first="$work/$layout.rbz"
  next="$work/$layout-renamed.rbz"
  out="$work/$layout"
  python3 "$here/bench/install_package.py" "$first" --entries "$entries" --megabytes 20 --layout "$layout"
  python3 "$here/bench/install_package.py" "$next" --entries "$entries" --megabytes 20 --layout "$layout" --renamed
  # After an update to the renamed version and back: both versions' files, the earlier ones carried.
  both=$(python3 -c 'import sys, zipfile
names = set()
for p in sys.argv[1:]:
    names |= {n for n in zipfile.ZipFile(p).namelist() if not n.endswith("/")}
print(len(names))' "$first" "$next")
  cp "$first" "$served"
  serve
  winpkg="Z:$(echo "$first" | tr / '\\')"
  reference >/dev/null  # warm-up, not counted
  # The memory figures, untimed, also the program's warm-up.
  probe cycle "$program" "$first" "$first" "$served" "$entries" sampled | tee "$out-sampled-same.txt"
  probe cycle "$program" "$first" "$next" "$served" "$both" sampled | tee "$out-sampled-renamed.txt"
  for round in $(seq "$rounds"); do
    echo "-- round $round"
    floors write "$winpkg" "$plugins" 1 | tee -a "$out-floors.txt"
    floors download "$url" 'C:\floor.rbz' 1 65536 | tee -a "$out-floors.txt"
    probe cycle "$program" "$first" "$first" "$served" "$entries" | tee -a "$out-same.txt"
    probe cycle "$program" "$first" "$next" "$served" "$both" | tee -a "$out-renamed.txt"
    reference >>"$out-reference.txt"
  done
  # Figures, not targets.
  floors flushed "$winpkg" "$plugins" 2 | tee -a "$out-figures.txt"
  floors swap "$winpkg" "$plugins" 2 | tee -a "$out-figures.txt"
  winnext="Z:$(echo "$next" | tr / '\\')"
  floors beside "$winnext" "$winpkg" "$plugins" 2 | tee -a "$out-figures.txt"
  DISPLAY= VQ_TEMPLATE="$template" "$here/tests/wine/run.sh" "$build/bench/install-phases.exe" "$winpkg" "$winnext" \
    "$plugins" 1 | tee "$out-phases.txt"
  stop_serving
  probe drip "$program" "$first" | tee "$out-drip.txt"
done
trap - EXIT

# Prints "label: ms; ratio of floor (target)" for the median of NAME's values in FILES.
against() {  # LABEL FLOOR NAME FILE...
  local label=$1 floor=$2 name=$3 ms count
  shift 3
  ms=$(cat "$@" | sed -n "s/^$name: //p" | median)
  count=$(cat "$@" | sed -n "s/^$name: //p" | wc -l)
  awk -v l="$label" -v m="$ms" -v f="$floor" -v n="$count" 'BEGIN {
    r = m / f
    printf "%-40s %7.1f ms (%2d runs)  %.2f of the floor (target <= 1.3, aim 1.1: %s)\n", l, m, n, r,
      r <= 1.1 ? "met, and the aim" : r <= 1.3 ? "met" : "missed" }'
}
# Prints "label: median, worst (target)" for NAME's values in FILE.
answered() {  # LABEL NAME FILE TARGET_MS
  local m w
  m=$(values "$2" "$3" | median)
  w=$(values "$2" "$3" | worst)
  awk -v l="$1" -v m="$m" -v w="$w" -v t="$4" 'BEGIN {
    printf "%-48s median %6.1f ms, worst %6.1f ms (target < %d ms: %s)\n", l, m, w, t,
      w < t ? "met" : m < t ? "met by the median, not by the worst" : "missed" }'
}

for layout in "${layouts[@]}"; do
  out="$work/$layout"
  write_ms=$(values "write median ms" "$out-floors.txt" | median)
  download_ms=$(values "download median ms" "$out-floors.txt" | median)
  floor=$(awk -v w="$write_ms" -v d="$download_ms" 'BEGIN { print w + d }')
  echo
  echo "== $layout layout: medians of $rounds rounds"
  awk -v w="$write_ms" -v d="$download_ms" 'BEGIN {
    printf "floor: plain writes %.1f ms + plain download %.1f ms = %.1f ms\n", w, d, w + d }'
  against "into an empty folder" "$floor" "install ms" "$out-same.txt" "$out-renamed.txt"
  against "update, the same names" "$floor" "update ms" "$out-same.txt"
  against "second update, the same names" "$floor" "update back ms" "$out-same.txt"
  against "update, the names changed" "$floor" "update ms" "$out-renamed.txt"
  against "update back, the names changed" "$floor" "update back ms" "$out-renamed.txt"
  for shape in same renamed; do
    what="the same names"
    [ "$shape" = renamed ] && what="the names changed"
    answered "next click after an update's box, $what" "next click answered ms" "$out-$shape.txt" 300
    answered "close 250 ms after the second box, $what" "close ended ms" "$out-$shape.txt" 300
  done
  for shape in same renamed; do
    awk -v s="$shape" -v i="$(values "finishing after the install ms" "$out-$shape.txt" | median)" \
      -v u="$(values "finishing after the update ms" "$out-$shape.txt" | median)" 'BEGIN {
      printf "finishing step after the box (%s): after the install %.1f ms, after the update %.1f ms\n",
        s == "same" ? "the same names" : "the names changed", i, u }'
  done
  for shape in same renamed; do
    awk -v s="$shape" -v i="$(values "idle working set MB" "$out-sampled-$shape.txt")" \
      -v k="$(values "peak working set MB" "$out-sampled-$shape.txt")" 'BEGIN {
      printf "working set (%s): +%.1f MB at the peak of an install and two updates (target < 8 MB; idle %.1f MB, peak %.1f MB)\n",
        s == "same" ? "the same names" : "the names changed", k - i, i, k }'
  done
  awk -v d="$(values "drip worst while downloading ms" "$out-drip.txt")" \
    -v f="$(values "drip worst while finishing ms" "$out-drip.txt")" 'BEGIN {
    printf "main window during a slow update: worst answer %.1f ms downloading, %.1f ms writing and finishing (target < 100 ms: %s)\n",
      d, f, d < 100 && f < 100 ? "met" : "missed" }'
  echo "figures, not targets:"
  awk -v f="$(values "flushed median ms" "$out-figures.txt")" -v w="$write_ms" -v d="$download_ms" 'BEGIN {
    printf "  the same writes each flushed: %.1f ms (%.2f of the plain writes; + download %.2f of the floor)\n", f, f / w, (f + d) / (w + d) }'
  awk -v x="$(values "swap median ms" "$out-figures.txt")" -v e="$(values "swap delete median ms" "$out-figures.txt")" \
    -v w="$write_ms" 'BEGIN {
    printf "  folder swap over a copy, the old tree deleted: %.1f ms (%.2f of the plain writes; the deletion %.1f ms)\n", x, x / w, e }'
  awk -v b="$(values "beside median ms" "$out-figures.txt")" -v d="$download_ms" \
    -v u="$(values "update ms" "$out-renamed.txt" | median)" 'BEGIN {
    printf "  the renamed files written beside the earlier ones, which stay: %.1f ms; the update whose names changed %.2f of it + download\n", b, u / (b + d) }'
  awk -v r="$(median <"$out-reference.txt")" 'BEGIN { printf "  native curl + unzip: %.1f ms\n", r }'
  for name in install "update, the same names" "update, the names changed"; do
    sed -n "s/^$name phases median ms: /  engine alone, $name: /p" "$out-phases.txt"
  done
  for shape in same renamed; do
    awk -v i="$(values "install download ms" "$out-$shape.txt" | median)" \
      -v u="$(values "update download ms" "$out-$shape.txt" | median)" -v s="$shape" 'BEGIN {
      printf "  the program'"'"'s download until the package file is whole (%s): install %.1f ms, update %.1f ms\n",
        s == "same" ? "the same names" : "the names changed", i, u }'
  done
done
echo
echo "bench/install.sh took $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
