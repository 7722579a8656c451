#!/usr/bin/env bash
# Builds the Windows installer and a portable .zip beside it in build-windows/:
# brindel-demo-VERSION-setup.exe (NSIS) and brindel-demo-VERSION-windows-x64.zip, both with the
# program's licence and the third-party notices, and beside them the bill of materials
# (brindel-demo-VERSION.spdx.json) and cairo's source with its changes, as its licence asks
# (tools/windows/third_party.py). Prints the paths of the zip and the installer, the installer's
# last. Both are the same bytes for the same commit: every date in them is SOURCE_DATE_EPOCH (by
# default the commit's time). With a code-signing key in the environment (tools/windows/sign.sh)
# the program, the installer and its uninstaller are signed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
built=$("$root/tools/windows/build.sh" | tail -n 1)
out=$(dirname "$built")
sign=$root/tools/windows/sign.sh
signing=$("$sign" --status)
echo "$signing" >&2
# What is shipped is a copy, signed, so that the build's own program stays as the linker left it.
stage=$out/package
rm -rf "$stage" && mkdir -p "$stage"
exe=$stage/brindel-demo.exe
cp "$built" "$exe"
"$sign" "$exe"
# NSIS keeps each file's time for the installed copy.
touch -d "@$SOURCE_DATE_EPOCH" "$exe"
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
# NSIS keeps each file's time for the installed copy, and the zip is dated by SOURCE_DATE_EPOCH.
touch -d "@$SOURCE_DATE_EPOCH" "$out/LICENSE.txt" "$notices"
/usr/bin/python3 "$root/tools/windows/make_zip.py" "$zip" "$exe" "$out/LICENSE.txt" "$notices"

# The licence page keeps a text file as UTF-16: given the notices in it, the installed copy is the
# same bytes as the page's, which the solid compression stores once (30 kB less). Notepad reads
# it by its byte-order mark.
installed_notices=$out/NOTICES.txt
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$notices"; } >"$installed_notices"
touch -d "@$SOURCE_DATE_EPOCH" "$installed_notices"

setup=$out/brindel-demo-$version-setup.exe
installer=(-DVERSION="$version" -DVERSION4="$numbers" -DEXE="$exe"
  -DICON="$root/assets/icons/brindel-demo.ico" -DSIZE_KB=$(( ($(stat -c %s "$exe") + 1023) / 1024 ))
  -DLICENSE="$out/LICENSE.txt" -DNOTICES="$installed_notices")
if [[ $signing == signed:* ]]; then
  # The uninstaller signed, and what its signature changed kept for the installer that ships
  # (tools/windows/installer.nsi); this first installer is of no further use.
  signature=$out/uninstaller-signature
  rm -rf "$signature"
  makensis -V2 "${installer[@]}" -DOUTFILE="$out/uninstaller-signing.exe" \
    -DSIGN_COMMAND="bash \"$root/tools/windows/sign-uninstaller.sh\" \"$signature\"" \
    "$root/tools/windows/installer.nsi" >&2
  rm "$out/uninstaller-signing.exe"
  touch -d "@$SOURCE_DATE_EPOCH" "$signature"/*.bin
  installer+=(-DUNINSTALLER_HEADER="$signature/header.bin"
    -DUNINSTALLER_SIGNATURE="$signature/signature.bin")
fi
makensis -V2 "${installer[@]}" -DOUTFILE="$setup" "$root/tools/windows/installer.nsi" >&2
"$sign" "$setup"
echo "$zip"
echo "$setup"
