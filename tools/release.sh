#!/usr/bin/env bash
# Builds a release of the checked-out commit into one folder, DIR/brindel-demo-VERSION/: the
# Windows installer and portable .zip, the Debian package, the third-party notices and bill of
# materials, and SHA256SUMS of them all. The same commit gives the same bytes wherever and
# whenever it is built: every date is SOURCE_DATE_EPOCH, by default the commit's time.
# With a code-signing key in the environment (see tools/windows/sign.sh) the Windows program,
# installer and uninstaller are signed; without one the release is unsigned and says so.
#   tools/release.sh [DIR]      DIR defaults to build-release/; prints the release folder
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(realpath -m "${1:-$root/build-release}")
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "warning: the work tree has uncommitted changes: this release is not the commit's" >&2
fi
version=$(sed -n 's/^project(brindel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
release=$work/brindel-demo-$version
rm -rf "$release"
mkdir -p "$release"

source "$root/tools/setup.sh"
"$root/tools/windows/install-tools.sh"

echo "== Debian package" >&2
linux=$work/linux
cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDEL_TESTS=OFF >&2
cmake --build "$linux" >&2
# CPack gives the .deb's members the modes of the files it writes, which follow the umask.
(cd "$linux" && umask 022 && cpack -G DEB >&2)
cp "$linux"/brindel-demo_*.deb "$release/"

echo "== Windows installer and .zip" >&2
packages=$(BRINDEL_WINDOWS_BUILD_DIR="$work/windows" "$root/tools/windows/package.sh")
cp $packages "$release/"

echo "== notices and bill of materials" >&2
# Made from the same list of components the Windows build uses, when the tree has that list.
third_party=$root/tools/windows/third_party.py
if [ -f "$third_party" ]; then
  /usr/bin/python3 "$third_party" "$work/windows/package/brindel-demo.exe" "$release" >&2
else
  echo "no $third_party: the release has no third-party notices" >&2
fi

(cd "$release" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum >SHA256SUMS)
cat "$release/SHA256SUMS" >&2
"$root/tools/windows/sign.sh" --status >&2
echo "$release"
