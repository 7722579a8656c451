#!/usr/bin/env bash
# Builds everything and runs every test: toolkit, headless application, golden screens, the
# real window under Xvfb, and the Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/tools/setup.sh"
"$root/tools/windows/install-tools.sh"
cmake "$root/build" -DBRINDEL_WINDOWS_TEST=ON >/dev/null
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2
