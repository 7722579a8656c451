#!/usr/bin/env bash
# Builds the Windows installer and a portable .zip beside it in build-windows/:
# brindel-demo-VERSION-setup.exe (NSIS) and brindel-demo-VERSION-windows-x64.zip. Prints their
# paths, the installer's last.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
exe=$("$root/tools/windows/build.sh" | tail -n 1)
out=$(dirname "$exe")
version=$(sed -n 's/^project(brindel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
# A version block holds four numbers; the project gives two or three.
IFS=. read -r major minor patch _ <<<"$version"
numbers=$major.${minor:-0}.${patch:-0}.0

zip=$out/brindel-demo-$version-windows-x64.zip
rm -f "$zip"
(cd "$out" && cmake -E tar cf "$zip" --format=zip brindel-demo.exe)

# The installer's licence page and installed folder carry the project's licence.
license=$root/LICENSE
if [ ! -f "$license" ]; then
  license=$out/LICENSE.txt
  printf '%s\n' "Brindel Demo is distributed under the Expat (MIT) licence;" \
    "see packaging/copyright in its source." >"$license"
fi

setup=$out/brindel-demo-$version-setup.exe
makensis -V2 -DVERSION="$version" -DVERSION4="$numbers" -DEXE="$exe" -DICON="$root/assets/icons/brindel-demo.ico" \
  -DOUTFILE="$setup" -DLICENSE="$license" -DSIZE_KB=$(( ($(stat -c %s "$exe") + 1023) / 1024 )) \
  "$root/tools/windows/installer.nsi" >&2
echo "$zip"
echo "$setup"
