#!/usr/bin/env bash
# Runs one Windows program in a fresh copy of the template prefix, then removes the copy.
# CTest uses this as the cross-compiling emulator; VQ_TEMPLATE names the template.
set -uo pipefail
. "$(dirname "$0")/common.sh"
template=${VQ_TEMPLATE:?VQ_TEMPLATE names the template prefix}
[ -f "$template/.vq-ready" ] || { echo "template prefix missing: $template" >&2; exit 2; }
root=$(dirname "$template")/prefixes
mkdir -p "$root"
vq_ensure_display || exit 2
program=$(basename "$1")

# Standard error as it comes, but for the lines of Wine's error channel; every line is also kept
# in the file $1, which is what Wine said when the program says nothing.
keep_words() {
  local line
  while IFS= read -r line || [ -n "$line" ]; do
    printf '%s\n' "$line" >>"$1"
    case $line in
      err:* | [0-9a-f][0-9a-f][0-9a-f][0-9a-f]:err:*) ;;
      *) printf '%s\n' "$line" >&2 ;;
    esac
  done
}

# The program once, in a fresh copy of the template; sets rc, elapsed, prefix, out (what it wrote)
# and words (what Wine said).
run_once() {
  prefix=$(mktemp -d "$root/p.XXXXXX")
  out=$prefix.out words=$prefix.words
  : >"$words"
  vq_copy_prefix "$template" "$prefix"
  export WINEPREFIX="$prefix"
  exec 4> >(tee "$out")
  local out_pid=$!
  exec 5> >(keep_words "$words")
  local words_pid=$!
  local started=$SECONDS
  WINEDEBUG=-all,err+all vq_wine "$@" >&4 2>&5
  rc=$?
  elapsed=$((SECONDS - started))
  # Every process of the prefix ends here, and with them every writer of the two streams.
  wineserver -k
  wineserver -w
  exec 4>&- 5>&-
  wait "$out_pid" "$words_pid"
}

remove_copy() { [ -n "${VQ_KEEP_PREFIX:-}" ] || rm -rf "$prefix"; rm -f "$out" "$words"; }

# Words Wine says only when it stops before the program's first instruction: a second try in a
# fresh copy is sound after these, and after nothing else.
never_started() {
  grep -q -e 'failed to map the shared user data' -e 'failed to open the USD section' \
    -e 'failed to remap the process USD' -e 'fixed a temporary directory error' "$words"
}

run_once "$@"
if [ "$rc" -ne 0 ] && [ ! -s "$out" ] && never_started; then
  echo "run.sh: $program never started; Wine said:" >&2
  cat "$words" >&2
  echo "run.sh: starting it once more in a fresh prefix" >&2
  remove_copy
  run_once "$@"
fi
if [ "$rc" -ne 0 ]; then
  echo "run.sh: $program ended with exit code $rc after $elapsed s (display $DISPLAY)" >&2
  if [ ! -s "$out" ]; then
    if [ -s "$words" ]; then
      echo "run.sh: it wrote nothing; Wine said:" >&2
      cat "$words" >&2
    else
      echo "run.sh: it wrote nothing, and Wine said nothing" >&2
    fi
  fi
fi
[ -n "${VQ_XVFB_PID:-}" ] && kill "$VQ_XVFB_PID" 2>/dev/null
remove_copy
exit "$rc"
