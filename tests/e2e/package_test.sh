#!/usr/bin/env bash
# Installing on Debian: `cmake --install` lays out the program, a desktop entry that
# desktop-file-validate passes and hicolor icons; CPack's .deb is clean under lintian apart from
# the manual page, installs with apt-get, runs (its first frame shown under Xvfb), and removes
# cleanly.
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
  usr/lib/brindel-demo/bridges/brindel-demo-atk.so; do
  [ -e "$stage/$f" ] || fail "cmake --install put no $f in place"
done
for size in 16 24 32 48 64 128 256; do
  icon=$stage/usr/share/icons/hicolor/${size}x$size/apps/brindel-demo.png
  [ "$(identify -format %wx%h "$icon")" = "${size}x$size" ] || fail "no ${size}px icon in place"
done
desktop-file-validate "$stage/usr/share/applications/brindel-demo.desktop" ||
  fail "the desktop entry does not validate"
echo "installed: the program, a valid desktop entry, icons 16 to 256"

(cd "$out" && cpack --config "$build/CPackConfig.cmake" -G DEB >"$out/cpack.log") ||
  fail "cpack failed: $(cat "$out/cpack.log")"
deb=$(ls "$out"/brindel-demo_*.deb)
# Tags lintian prints as errors or warnings, less the one allowed: no manual page.
lintian --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1 || true
problems=$(grep -E '^[EW]: ' "$out/lintian.txt" | grep -v 'no-manual-page' || true)
[ -z "$problems" ] || fail "lintian: $problems"
echo "$(basename "$deb"): lintian clean apart from the manual page"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >"$out/apt-install.log" 2>&1 ||
  fail "apt-get install failed: $(cat "$out/apt-install.log")"
trap 'apt-get remove -y -qq brindel-demo >/dev/null 2>&1 || true; stop_xvfb' EXIT
start_xvfb 1024x768x24 "$out/xvfb.log"
BRINDEL_EXIT_AFTER_FIRST_FRAME=1 timeout 60 /usr/bin/brindel-demo >"$out/run.log" 2>&1 ||
  fail "the installed program did not show its first frame: $(cat "$out/run.log")"
# Beside a session bus the program loads its screen reader bridge from where the package put it.
XDG_RUNTIME_DIR=$out BRINDEL_EXIT_AFTER_FIRST_FRAME=1 timeout 60 dbus-run-session -- \
  /usr/bin/brindel-demo >"$out/run-session.log" 2>&1 ||
  fail "the installed program did not run in a D-Bus session: $(cat "$out/run-session.log")"
! grep -q "screen readers cannot see" "$out/run-session.log" ||
  fail "the installed program did not find its screen reader bridge: $(cat "$out/run-session.log")"
echo "installed with apt-get; /usr/bin/brindel-demo showed its first frame, and found its bridge"
apt-get remove -y -qq brindel-demo >"$out/apt-remove.log" 2>&1 || fail "apt-get remove failed"
[ ! -e /usr/bin/brindel-demo ] || fail "removing the package left /usr/bin/brindel-demo"
echo "removed, nothing left"
echo "1 passed, 0 failed"
