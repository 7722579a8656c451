#!/usr/bin/env bash
# Builds everything and runs every test: toolkit, headless application, golden screens, and the
# real window under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/tools/setup.sh"
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2
