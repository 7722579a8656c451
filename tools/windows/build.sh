#!/usr/bin/env bash
# Cross-compiles build-windows/brindel-demo.exe: one statically linked Windows x86-64 program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
"$root/tools/windows/install-tools.sh"
prefix=$("$root/tools/windows/build-deps.sh" | tail -n 1)
export BRINDEL_WINDOWS_PREFIX=$prefix
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
cmake -S "$root" -B "$root/build-windows" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DBRINDEL_TESTS=OFF >/dev/null
cmake --build "$root/build-windows" --target brindel-demo
x86_64-w64-mingw32-strip "$root/build-windows/brindel-demo.exe"
echo "$root/build-windows/brindel-demo.exe"
