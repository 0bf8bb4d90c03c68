#!/usr/bin/env bash
# Download benchmark: the 20 MB package of 2,000 entries (the flat layout of bench/install.sh)
# served on loopback and fetched, in one run of the script,
#   - by plain WinINet downloads (bench/install_floors.cpp) that read 4 KB, 16 KB, 64 KB, 256 KB
#     and 1 MB at a time, each with the body kept out of WinINet's cache, and the 4 KB one also
#     with the cache written as it comes;
#   - by the program (bench/install_probe.cpp: an install and two updates in one start of it), from
#     the click on the install button (an update's answer to its question) until the temporary
#     package file is whole, and, when OTHER_PROGRAM is given (another build of the program, such
#     as the one before a change), by that build in turns with it.
# Prints each median and its ratio against the plain 4 KB download without a cache write.
#
#   bench/download.sh [BUILD_DIR] [RUNS] [OTHER_PROGRAM]      (defaults: build, 5 runs)
#
# BUILD_DIR is a configured build whose download host is this machine; OTHER_PROGRAM must name
# the same host. The benchmark serves on that port: no end-to-end test may run meanwhile.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
other=${3:-}
entries=2000
cmake --build "$build" --target VorlinQuilloInstaller install-probe install-floors url-recorder >/dev/null
. "$here/bench/common.sh"
bench_prepare "$build"

work="$build/bench-download"
rm -rf "$work" && mkdir -p "$work"
package="$work/flat.rbz"
python3 "$here/bench/install_package.py" "$package" --entries "$entries" --megabytes 20 --layout flat

server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; true' EXIT
served="$work/served.rbz"
cp "$package" "$served"
python3 "$here/bench/package_server.py" "$served" --port "$port" 2>"$work/server.log" &
server=$!
for _ in $(seq 50); do
  grep -q '^serving' "$work/server.log" && break
  sleep 0.1
done
[ "$(curl -sf "$url" | wc -c)" -eq "$(stat -c %s "$package")" ] || { echo "no server of the package on port $port" >&2; exit 1; }

floors() { DISPLAY= VQ_TEMPLATE="$template" "$here/tests/wine/run.sh" "$build/bench/install-floors.exe" "$@"; }
probe() { DISPLAY= VQ_TEMPLATE="$template" "$here/tests/wine/run.sh" "$build/bench/install-probe.exe" "$@"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# The rows in turns, one timed pass each (after the process's untimed first), so that a change in
# the machine's load falls on all of them alike.
floor_rows=("4096 cache" "4096" "16384" "65536" "262144" "1048576")
for i in $(seq "$runs"); do
  for row in "${floor_rows[@]}"; do
    # shellcheck disable=SC2086
    floors download "$url" 'C:\floor.rbz' 1 $row | sed -n 's/^download median ms: //p' >>"$work/floor-${row// /-}.txt"
  done
done

# One start each per turn (an install and two updates of the same package), the two builds
# alternating; the download is the part until the temporary package file is whole.
programs=("$build/VorlinQuilloInstaller.exe")
[ -n "$other" ] && programs+=("$(cd "$(dirname "$other")" && pwd)/$(basename "$other")")
for i in $(seq "$runs"); do
  for p in "${!programs[@]}"; do
    probe cycle "${programs[$p]}" "$package" "$package" "$served" "$entries" |
      sed -n 's/^.*download ms: //p' >>"$work/program-$p.txt"
  done
done
kill $server 2>/dev/null; wait $server 2>/dev/null || true
server=
trap - EXIT

base=$(median <"$work/floor-4096.txt")
echo
echo "== download of $(stat -c %s "$package") bytes (medians of $runs; ratio to the plain 4 KB download)"
for row in "${floor_rows[@]}"; do
  ms=$(median <"$work/floor-${row// /-}.txt")
  awk -v m="$ms" -v b="$base" -v r="$row" 'BEGIN { split(r, a, " ");
    printf "plain WinINet, %7d-byte reads%s: %7.1f ms  %.2f\n", a[1], a[2] == "cache" ? ", cache written" : ", no cache write", m, m / b }'
done
for p in "${!programs[@]}"; do
  ms=$(median <"$work/program-$p.txt")
  awk -v m="$ms" -v b="$base" -v n="${programs[$p]}" -v k="$(wc -l <"$work/program-$p.txt")" 'BEGIN {
    printf "program %s (%d downloads): %7.1f ms  %.2f\n", n, k, m, m / b }'
done
