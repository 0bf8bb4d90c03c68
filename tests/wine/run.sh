#!/usr/bin/env bash
# Runs one Windows program in a fresh copy of the template prefix, then removes the copy.
# CTest uses this as the cross-compiling emulator; VQ_TEMPLATE names the template.
set -uo pipefail
. "$(dirname "$0")/common.sh"
template=${VQ_TEMPLATE:?VQ_TEMPLATE names the template prefix}
[ -f "$template/.vq-ready" ] || { echo "template prefix missing: $template" >&2; exit 2; }
root=$(dirname "$template")/prefixes
mkdir -p "$root"
prefix=$(mktemp -d "$root/p.XXXXXX")
vq_copy_prefix "$template" "$prefix"
export WINEPREFIX="$prefix"
vq_ensure_display
started=$SECONDS
wine "$@"
rc=$?
# Named in the test's output: a program that ends at once without a word says nothing itself.
[ "$rc" -ne 0 ] && echo "run.sh: $(basename "$1") ended with exit code $rc after $((SECONDS - started)) s (display $DISPLAY)" >&2
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
[ -n "${VQ_XVFB_PID:-}" ] && kill "$VQ_XVFB_PID" 2>/dev/null
[ -n "${VQ_KEEP_PREFIX:-}" ] || rm -rf "$prefix"
exit $rc
