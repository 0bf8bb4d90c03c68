#!/usr/bin/env bash
# The whole test suite on a fresh machine: installs what is missing, builds, runs every test under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/install-deps.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw
ctest --preset mingw -j "${VQ_TEST_JOBS:-$(( $(nproc) > 8 ? 8 : $(nproc) ))}" "$@"
