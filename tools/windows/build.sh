#!/usr/bin/env bash
# Cross-compiles build-windows/brindel-demo.exe (or into $BRINDEL_WINDOWS_BUILD_DIR): one
# statically linked Windows x86-64 program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
"$root/tools/windows/install-tools.sh"
prefix=$("$root/tools/windows/build-deps.sh" | tail -n 1)
export BRINDEL_WINDOWS_PREFIX=$prefix
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
# The time binutils 2.40's ld and strip write into the program's header: SOURCE_DATE_EPOCH where
# it is set (strip rewrites the header, so ld's --no-insert-timestamp would not last), else the
# clock's. The commit's time makes every build of a commit the same bytes.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
# A build folder made against another prefix keeps that prefix's library paths in its cache.
out=${BRINDEL_WINDOWS_BUILD_DIR:-$root/build-windows}
[ "$(cat "$out/.prefix" 2>/dev/null)" = "$prefix" ] || rm -rf "$out"
cmake -S "$root" -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DBRINDEL_TESTS=OFF >&2
echo "$prefix" >"$out/.prefix"
# Progress goes to stderr: the last line on stdout is the executable's path.
cmake --build "$out" --target brindel-demo >&2
x86_64-w64-mingw32-strip "$out/brindel-demo.exe"
echo "$out/brindel-demo.exe"
