#!/usr/bin/env bash
# Installing on Debian: `cmake --install` lays out the program, its manual page (which man reads
# without a warning), a desktop entry that desktop-file-validate passes, AppStream metadata that
# appstreamcli validates and hicolor icons; CPack's .deb has no lintian error or warning and no
# overrides, installs with apt-get, runs (its first frame shown under Xvfb), and removes cleanly.
#   package_test.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

stage=$out/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$out/install.log"
for f in usr/bin/brindel-demo usr/share/applications/brindel-demo.desktop \
  usr/share/doc/brindel-demo/copyright usr/share/doc/brindel-demo/changelog.gz \
  usr/share/man/man1/brindel-demo.1.gz usr/share/metainfo/org.example.brindel_demo.metainfo.xml \
  usr/lib/brindel-demo/bridges/brindel-demo-atk.so; do
  [ -e "$stage/$f" ] || fail "cmake --install put no $f in place"
done
for size in 16 24 32 48 64 128 256; do
  icon=$stage/usr/share/icons/hicolor/${size}x$size/apps/brindel-demo.png
  [ "$(identify -format %wx%h "$icon")" = "${size}x$size" ] || fail "no ${size}px icon in place"
done
desktop-file-validate "$stage/usr/share/applications/brindel-demo.desktop" ||
  fail "the desktop entry does not validate"
# The program ends the launch's busy cursor itself once its window shows (on X11:
# x11_startup_notification.cpp), so launchers may show one.
grep -qx 'StartupNotify=true' "$stage/usr/share/applications/brindel-demo.desktop" ||
  fail "the desktop entry does not ask for startup notification"
# The manual page and the changelog are compressed without a name or a time (gzip -n), so that
# the package is the same bytes whenever it is built.
for f in usr/share/man/man1/brindel-demo.1.gz usr/share/doc/brindel-demo/changelog.gz; do
  [ "$(od -An -tx1 -j3 -N5 "$stage/$f" | tr -d ' ')" = 0000000000 ] ||
    fail "$f carries a name or a time in its gzip header"
done
manual=$stage/usr/share/man/man1/brindel-demo.1.gz
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" >"$out/man.txt" \
  2>"$out/man-warnings.txt" || fail "man cannot read the manual page"
[ ! -s "$out/man-warnings.txt" ] ||
  fail "man warns about the manual page: $(cat "$out/man-warnings.txt")"
grep -q '^NAME' "$out/man.txt" || fail "the manual page has no NAME section"
appstreamcli validate --no-net --pedantic \
  "$stage/usr/share/metainfo/org.example.brindel_demo.metainfo.xml" >"$out/appstream.txt" 2>&1 ||
  fail "appstreamcli does not accept the metadata: $(cat "$out/appstream.txt")"
grep -q 'brindel-demo.desktop' "$stage/usr/share/metainfo/org.example.brindel_demo.metainfo.xml" ||
  fail "the AppStream metadata does not launch the desktop entry"
echo "installed: the program, its manual page, a valid desktop entry and AppStream metadata," \
  "icons 16 to 256"

(cd "$out" && cpack --config "$build/CPackConfig.cmake" -G DEB >"$out/cpack.log") ||
  fail "cpack failed: $(cat "$out/cpack.log")"
deb=$(ls "$out"/brindel-demo_*.deb)
# Any tag lintian prints as an error or a warning fails, and nothing may be overridden.
lintian --tag-display-limit 0 --show-overrides "$deb" >"$out/lintian.txt" 2>&1 || true
problems=$(grep -E '^[EWO]: ' "$out/lintian.txt" || true)
[ -z "$problems" ] || fail "lintian: $problems"
if dpkg-deb -c "$deb" | grep -q 'usr/share/lintian/overrides'; then
  fail "the package carries lintian overrides"
fi
# The manual page and the metadata are written by hand: they must name the version packaged.
version=$(dpkg-deb -f "$deb" Version)
zcat "$manual" >"$out/manual.roff"
grep -q "^\.TH BRINDEL-DEMO 1 .* \"Brindel Demo $version\"" "$out/manual.roff" ||
  fail "the manual page is not of version $version"
grep -q "<release version=\"$version\"" \
  "$stage/usr/share/metainfo/org.example.brindel_demo.metainfo.xml" ||
  fail "the AppStream metadata has no release $version"
echo "$(basename "$deb"): lintian finds no error or warning; the manual page and the metadata" \
  "are of version $version"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >"$out/apt-install.log" 2>&1 ||
  fail "apt-get install failed: $(cat "$out/apt-install.log")"
trap 'apt-get remove -y -qq brindel-demo >/dev/null 2>&1 || true; stop_xvfb' EXIT
start_xvfb 1024x768x24 "$out/xvfb.log"
# Ends the program once its first frame has reached the X server (bench/first_frame_exit.cpp).
first_frame_exit=$build/bench/first-frame-exit.so
[ -f "$first_frame_exit" ] || fail "no $first_frame_exit in the build"
timeout 60 env LD_PRELOAD="$first_frame_exit" /usr/bin/brindel-demo >"$out/run.log" 2>&1 ||
  fail "the installed program did not show its first frame: $(cat "$out/run.log")"
# Beside a session bus the program loads its screen reader bridge, after its first frame, from
# where the package put it; then SIGTERM ends it.
XDG_RUNTIME_DIR=$out timeout 60 dbus-run-session -- bash -c '
  /usr/bin/brindel-demo & program=$!
  for _ in $(seq 300); do
    grep -q "/bridges/brindel-demo-atk\.so$" "/proc/$program/maps" 2>/dev/null && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "/bridges/brindel-demo-atk\.so$" "/proc/$program/maps" 2>/dev/null &&
    echo "the bridge is loaded"
  kill "$program"
  wait "$program"' >"$out/run-session.log" 2>&1 ||
  fail "the installed program did not run in a D-Bus session: $(cat "$out/run-session.log")"
grep -q "^the bridge is loaded$" "$out/run-session.log" &&
  ! grep -q "screen readers cannot see" "$out/run-session.log" ||
  fail "the installed program did not load its screen reader bridge: $(cat "$out/run-session.log")"
echo "installed with apt-get; /usr/bin/brindel-demo showed its first frame, and found its bridge"
apt-get remove -y -qq brindel-demo >"$out/apt-remove.log" 2>&1 || fail "apt-get remove failed"
[ ! -e /usr/bin/brindel-demo ] || fail "removing the package left /usr/bin/brindel-demo"
echo "removed, nothing left"
echo "1 passed, 0 failed"
