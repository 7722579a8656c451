#!/usr/bin/env bash
# The Windows installer's round trip under Wine: installed silently, it puts the program into
# Program Files, a Start-menu shortcut and an Apps-and-Features entry with name, version,
# publisher and icon; the installed program starts and closes with status 0; the silent
# uninstaller leaves nothing behind. The portable .zip holds the program.
#   wine_installer_test.sh SETUP_EXE ZIP CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
setup=$1 zip=$2 close_window=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake -E tar tf "$zip" | grep -qx 'brindel-demo.exe' || fail "the .zip holds no brindel-demo.exe"
echo "$(basename "$zip"): holds brindel-demo.exe"

start_wine "$out"
start_display_for_app 1280x1024x24 "$out/xvfb.log"
boot_wine "$out"

drive=$WINEPREFIX/drive_c
dir="$drive/Program Files/Brindel Demo"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Brindel Demo.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\BrindelDemo'
entry() { "$wine" reg query "$key" /v "$1" /reg:64 2>/dev/null | tr -d '\r' | awk -v k="$1" '$1 == k {$1 = ""; $2 = ""; sub(/^ +/, ""); print}'; }

"$wine" "$setup" /S >"$out/setup.log" 2>&1 || fail "the installer failed: $(cat "$out/setup.log")"
wineserver -w
[ -f "$dir/brindel-demo.exe" ] && [ -f "$dir/uninstall.exe" ] || fail "nothing installed in $dir"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ "$(entry DisplayName)" = "Brindel Demo" ] || fail "Apps and Features: name '$(entry DisplayName)'"
[ "$(entry Publisher)" = "Brindel" ] || fail "Apps and Features: publisher '$(entry Publisher)'"
[ -n "$(entry DisplayVersion)" ] || fail "Apps and Features: no version"
entry DisplayIcon | grep -q 'brindel-demo.exe' || fail "Apps and Features: icon '$(entry DisplayIcon)'"
echo "installed: program, uninstaller, shortcut; entry '$(entry DisplayName)' $(entry DisplayVersion) by $(entry Publisher)"

"$wine" "C:\\Program Files\\Brindel Demo\\brindel-demo.exe" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "" "$out/app.log"
sleep 1
close_expecting_zero "$close_window" "the installed program"

"$wine" "C:\\Program Files\\Brindel Demo\\uninstall.exe" /S >"$out/uninstall.log" 2>&1 ||
  fail "the uninstaller failed"
# The uninstaller runs from a copy of itself, which goes on after the first one ends.
for _ in $(seq 100); do
  [ -e "$dir" ] || break
  sleep 0.3
done
wineserver -w
[ ! -e "$dir" ] || fail "uninstalling left $(ls -A "$dir" | tr '\n' ' ')in $dir"
[ ! -e "$shortcut" ] || fail "uninstalling left the shortcut"
"$wine" reg query "$key" /reg:64 >/dev/null 2>&1 && fail "uninstalling left the Apps and Features entry"
echo "uninstalled: nothing left"
echo "1 passed, 0 failed"
