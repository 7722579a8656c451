#!/usr/bin/env bash
# Builds the Windows installer and a portable .zip beside it in build-windows/:
# brindel-demo-VERSION-setup.exe (NSIS) and brindel-demo-VERSION-windows-x64.zip, both with the
# program's licence and the third-party notices, and beside them the bill of materials
# (brindel-demo-VERSION.spdx.json) and cairo's source with its changes, as its licence asks
# (tools/windows/third_party.py). Prints the paths of the zip and the installer, the installer's
# last.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
exe=$("$root/tools/windows/build.sh" | tail -n 1)
out=$(dirname "$exe")
version=$(sed -n 's/^project(brindel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
# A version block holds four numbers; the project gives two or three.
IFS=. read -r major minor patch _ <<<"$version"
numbers=$major.${minor:-0}.${patch:-0}.0

# The licence goes out as LICENSE.txt, which Windows opens in a text editor.
cp "$root/LICENSE" "$out/LICENSE.txt"
/usr/bin/python3 "$root/tools/windows/third_party.py" "$exe" "$out"
notices=$out/THIRD-PARTY-NOTICES.txt

zip=$out/brindel-demo-$version-windows-x64.zip
rm -f "$zip"
(cd "$out" && cmake -E tar cf "$zip" --format=zip brindel-demo.exe LICENSE.txt \
  THIRD-PARTY-NOTICES.txt)

setup=$out/brindel-demo-$version-setup.exe
makensis -V2 -DVERSION="$version" -DVERSION4="$numbers" -DEXE="$exe" -DICON="$root/assets/icons/brindel-demo.ico" \
  -DOUTFILE="$setup" -DSIZE_KB=$(( ($(stat -c %s "$exe") + 1023) / 1024 )) \
  -DLICENSE="$out/LICENSE.txt" -DNOTICES="$notices" \
  "$root/tools/windows/installer.nsi" >&2
echo "$zip"
echo "$setup"
