#!/usr/bin/env bash
# Refreshes the screenshots in docs/: runs the end-to-end tests that take them, then copies them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
cmake --preset mingw >/dev/null
cmake --build --preset mingw
shots="$here/build/tests/e2e/screenshots"
rm -rf "$shots"
ctest --preset mingw -j4 -R 'main_window_e2e|install_page_e2e|maintenance_page_e2e|window_page_e2e'
for name in main-window-96dpi main-window-144dpi install-page install-page-downloading maintenance-page \
            environment-check window-page; do
  cp "$shots/$name.png" "docs/$name.png"
done
echo "docs/ screenshots refreshed"
