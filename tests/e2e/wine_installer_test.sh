#!/usr/bin/env bash
# The Windows installer under Wine, run silently as an update or a script would:
#  - it asks for no administrator rights, and installs for the current user by default: the
#    program in the user's own programs folder, a shortcut in the user's Start menu and an
#    Apps-and-Features entry under HKCU with name, version, publisher and icon;
#  - with the installed program running, neither the installer nor the uninstaller changes a
#    thing, and both exit with status 3;
#  - an update replaces the program in place; an older installer over a newer installation exits
#    with status 4 and changes nothing;
#  - a folder chosen with /D is where the next installation goes without /D;
#  - /AllUsers installs into Program Files with an HKLM entry and the all-users shortcut;
#  - the installed program starts and closes with status 0; the uninstaller leaves nothing.
# And interactively, driven by Return (each dialogue's default button): the older installer over
# the newer version asks, and No keeps it (status 4); an update over the running program asks,
# closes the program on OK and replaces it, and Finish's "Run" starts the new version.
# OLDER_SETUP_EXE is an installer from the same script, of version 0.0.1, whose program file
# differs from SETUP_EXE's. The portable .zip holds the program.
#   wine_installer_test.sh SETUP_EXE OLDER_SETUP_EXE ZIP CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
setup=$1 older=$2 zip=$3 close_window=$4 out=$5
rm -rf "$out"
mkdir -p "$out"
started=$SECONDS

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake -E tar tf "$zip" | grep -qx 'brindel-demo.exe' || fail "the .zip holds no brindel-demo.exe"
echo "$(basename "$zip"): holds brindel-demo.exe"

# Installed for the current user, the installer must start without elevation.
manifest=$(wrestool -x --raw --type=24 "$setup")
grep -q 'requestedExecutionLevel level="highestAvailable"' <<<"$manifest" ||
  fail "the installer's manifest asks for" \
    "$(grep -o 'requestedExecutionLevel level="[^"]*"' <<<"$manifest")"

start_wine "$out"
start_display_for_app 1280x1024x24 "$out/xvfb.log"
boot_wine "$out"

drive=$WINEPREFIX/drive_c
local_app_data=$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
user_programs=$(winepath -u "$local_app_data\\Programs" 2>/dev/null)
start_menu=$(winepath -u "$("$wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)
start_menu="$start_menu/Microsoft/Windows/Start Menu/Programs"
user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\BrindelDemo'
machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\BrindelDemo'
checksum() { sha256sum <"$1" | cut -d ' ' -f 1; }
# The value NAME of the entry under KEY, empty when there is none.
entry() {
  "$wine" reg query "$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r' |
    awk -v k="$2" '$1 == k {$1 = ""; $2 = ""; sub(/^ +/, ""); print}'
}
has_entry() { "$wine" reg query "$1" /reg:64 >/dev/null 2>&1; }

# Runs the Windows COMMAND_LINE, expecting exit status STATUS. Through a batch file: NSIS takes
# /D= and _?= only unquoted and last, and Wine quotes each argument holding a space.
#   run_expecting STATUS WHAT COMMAND_LINE
run_expecting() {
  local expected=$1 what=$2 status=0
  printf '@%s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$3" >"$drive/run.bat"
  "$wine" cmd /c 'C:\run.bat' >"$out/run.log" 2>&1 || status=$?
  [ "$status" = "$expected" ] || fail "$what: status $status, not $expected: $(cat "$out/run.log")"
}
# Runs the Windows COMMAND_LINE again while it exits with status 3 (the program is running),
# for up to 30 s, expecting status 0 at last.
#   run_once_program_quit WHAT COMMAND_LINE
run_once_program_quit() {
  for _ in $(seq 60); do
    (run_expecting 3 "$1" "$2" 2>/dev/null) || break
    sleep 0.5
  done
  run_expecting 0 "$1" "$2"
}
# Runs the installer SETUP silently with further ARGUMENTS.
#   install_expecting STATUS WHAT SETUP [ARGUMENTS]
install_expecting() { run_expecting "$1" "$2" "\"$(winepath -w "$3" 2>/dev/null)\" /S${4:+ $4}"; }
# The uninstaller runs from a copy of itself unless told its folder with _?=, and the copy's
# status is not the one the caller sees; _?= keeps uninstall.exe itself, deleted here.
#   uninstall_expecting STATUS WHAT DIR
uninstall_expecting() {
  local windows_dir
  windows_dir=$(winepath -w "$3" 2>/dev/null)
  run_expecting "$1" "$2" "\"$windows_dir\\uninstall.exe\" /S _?=$windows_dir"
  if [ "$1" = 0 ]; then
    rm -f "$3/uninstall.exe"
    rmdir "$3"
  fi
}
# Fails unless the per-user installation in DIR is of VERSION, its program file's checksum SUM.
#   expect_installed DIR VERSION SUM WHAT
expect_installed() {
  local dir=$1 version=$2 sum=$3 what=$4
  [ -f "$dir/brindel-demo.exe" ] && [ -f "$dir/uninstall.exe" ] || fail "$what: nothing in $dir"
  [ "$(checksum "$dir/brindel-demo.exe")" = "$sum" ] || fail "$what: another program file in $dir"
  [ -f "$dir/LICENSE.txt" ] || fail "$what: no LICENSE.txt in $dir"
  [ -f "$start_menu/Brindel Demo.lnk" ] || fail "$what: no shortcut in the user's Start menu"
  [ "$(entry "$user_key" DisplayVersion)" = "$version" ] ||
    fail "$what: Apps and Features says version '$(entry "$user_key" DisplayVersion)', not $version"
  [ "$(entry "$user_key" InstallLocation)" = "$(winepath -w "$dir" 2>/dev/null)" ] ||
    fail "$what: Apps and Features says folder '$(entry "$user_key" InstallLocation)'"
  ! has_entry "$machine_key" || fail "$what: an entry for all users"
}
# Starts the program installed in DIR and waits for its window.
start_installed() {
  "$wine" "$(winepath -w "$1/brindel-demo.exe" 2>/dev/null)" >"$out/app.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "" "$out/app.log"
  sleep 1
}
# Presses Return in WINDOW, which takes its default button, once its page has had time to show.
press_return() {
  sleep 2
  xdotool windowfocus "$1"
  sleep 0.3
  xdotool key Return
}
# Waits up to 30 s for the process PID to end, and sets $status to its exit status.
#   wait_for_exit PID WHAT
wait_for_exit() {
  for _ in $(seq 120); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.25
  done
  ! kill -0 "$1" 2>/dev/null || fail "$2 still runs 30 s later"
  status=0
  wait "$1" || status=$?
}
# Prints the first visible window captioned CAPTION other than WINDOW, waiting up to 30 s.
#   visible_window_other_than CAPTION WINDOW
visible_window_other_than() {
  local other
  for _ in $(seq 300); do
    for other in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      [ "$other" = "$2" ] || { echo "$other" && return 0; }
    done
    sleep 0.1
  done
}
expect_nothing_left() {
  [ ! -e "$1" ] || fail "uninstalling left $(ls -A "$1" | tr '\n' ' ')in $1"
  [ ! -e "$2" ] || fail "uninstalling left the shortcut $2"
  ! has_entry "$3" || fail "uninstalling left the Apps and Features entry $3"
}

dir="$user_programs/Brindel Demo"

phase=$SECONDS
install_expecting 0 "the older installer" "$older"
[ -f "$dir/brindel-demo.exe" ] || fail "the older installer put nothing into $dir"
old_sum=$(checksum "$dir/brindel-demo.exe")
expect_installed "$dir" 0.0.1 "$old_sum" "per-user installation"
[ "$(entry "$user_key" DisplayName)" = "Brindel Demo" ] ||
  fail "Apps and Features: name '$(entry "$user_key" DisplayName)'"
[ "$(entry "$user_key" Publisher)" = "Brindel" ] ||
  fail "Apps and Features: publisher '$(entry "$user_key" Publisher)'"
entry "$user_key" DisplayIcon | grep -q 'brindel-demo.exe' ||
  fail "Apps and Features: icon '$(entry "$user_key" DisplayIcon)'"
echo "per-user: 0.0.1 in $local_app_data\\Programs\\Brindel Demo, the user's shortcut," \
  "entry under HKCU only ($((SECONDS - phase)) s)"

phase=$SECONDS
start_installed "$dir"
install_expecting 3 "installing while the program runs" "$setup"
expect_installed "$dir" 0.0.1 "$old_sum" "installing while the program runs"
uninstall_expecting 3 "uninstalling while the program runs" "$dir"
expect_installed "$dir" 0.0.1 "$old_sum" "uninstalling while the program runs"
close_expecting_zero "$close_window" "the program the installers found running"
echo "running program: the installer and the uninstaller exit 3, program, shortcut and entry" \
  "0.0.1 kept ($((SECONDS - phase)) s)"

phase=$SECONDS
install_expecting 0 "the update" "$setup"
version=$(entry "$user_key" DisplayVersion)
new_sum=$(checksum "$dir/brindel-demo.exe")
[ "$new_sum" != "$old_sum" ] || fail "the update kept the old program file"
expect_installed "$dir" "$version" "$new_sum" "the update"
[ "$version" != 0.0.1 ] || fail "the update recorded no new version"
[ "$(find "$drive" -name brindel-demo.exe | wc -l)" = 1 ] || fail "the update left a second copy"
# The installed notices are the zip's, in the UTF-16 that the licence page shows them in.
(cd "$out" && cmake -E tar xf "$(realpath "$zip")" THIRD-PARTY-NOTICES.txt)
[ -f "$dir/NOTICES.txt" ] || fail "the update installed no NOTICES.txt"
iconv -f UTF-16 -t UTF-8 "$dir/NOTICES.txt" | cmp -s - "$out/THIRD-PARTY-NOTICES.txt" ||
  fail "the installed NOTICES.txt is not the text of the zip's THIRD-PARTY-NOTICES.txt"
install_expecting 4 "the downgrade" "$older"
expect_installed "$dir" "$version" "$new_sum" "the downgrade"
# Interactively the older installer asks first, and No, its default, keeps the newer version.
"$wine" "$older" >"$out/downgrade.log" 2>&1 &
downgrade=$!
question=$(visible_window_other_than "Brindel Demo Setup" "")
[ -n "$question" ] || fail "the older installer asked nothing over the newer version"
press_return "$question"
wait_for_exit "$downgrade" "the older installer, its question answered No,"
[ "$status" = 4 ] || fail "the interactive downgrade answered No: status $status, not 4"
expect_installed "$dir" "$version" "$new_sum" "the interactive downgrade answered No"
echo "update: $version in place of 0.0.1; the downgrade to 0.0.1 exits 4 silently and when" \
  "answered No, $version kept ($((SECONDS - phase)) s)"

start_installed "$dir"
close_expecting_zero "$close_window" "the installed program"
uninstall_expecting 0 "the uninstaller" "$dir"
expect_nothing_left "$dir" "$start_menu/Brindel Demo.lnk" "$user_key"
echo "uninstalled for the current user: nothing left"

# Interactively, over the running older version: the licence, the mode and the folder each taken
# as offered, the question whether to close the program answered OK, and Finish with its "Run"
# ticked, which must start the new version.
phase=$SECONDS
install_expecting 0 "the older installer" "$older"
start_installed "$dir"
"$wine" "$setup" >"$out/wizard.log" 2>&1 &
wizard=$!
# The wizard's caption ends in its page's, which the pages here leave a space.
wait_for_window "Brindel Demo Setup " "$wizard" "$out/wizard.log"
wizard_window=$window
for page in licence mode folder; do
  press_return "$wizard_window"
done
question=$(visible_window_other_than "Brindel Demo Setup" "$wizard_window")
[ -n "$question" ] || fail "the installer asked nothing with the program running"
press_return "$question"
wait_for_exit "$app" "the program, the question answered OK,"
app=""
[ "$status" = 0 ] || fail "the program the installer closed ended with status $status"
for _ in $(seq 120); do
  [ "$(entry "$user_key" DisplayVersion)" = "$version" ] && break
  sleep 0.25
done
expect_installed "$dir" "$version" "$new_sum" "the interactive update"
press_return "$wizard_window"
wait_for_exit "$wizard" "the installer, Finish pressed,"
[ "$status" = 0 ] || fail "the interactive update: status $status"
wait_for_window "Brindel Demo" "" "$out/wizard.log"
"$close_window" "$window"
# Not the test's child, the program is gone when the uninstaller finds it gone.
windows_dir=$(winepath -w "$dir" 2>/dev/null)
run_once_program_quit "the uninstaller" "\"$windows_dir\\uninstall.exe\" /S _?=$windows_dir"
rm "$dir/uninstall.exe"
rmdir "$dir"
expect_nothing_left "$dir" "$start_menu/Brindel Demo.lnk" "$user_key"
echo "interactive update: asked, closed the program (status 0), replaced it, Run started" \
  "$version ($((SECONDS - phase)) s)"

phase=$SECONDS
custom="$drive/Custom Place/Brindel"
install_expecting 0 "installing into a chosen folder" "$setup" \
  "/D=$(winepath -w "$custom" 2>/dev/null)"
expect_installed "$custom" "$version" "$new_sum" "installing into a chosen folder"
install_expecting 0 "reinstalling" "$setup"
expect_installed "$custom" "$version" "$new_sum" "reinstalling"
[ ! -e "$dir" ] || fail "reinstalling put a second copy into $dir"
uninstall_expecting 0 "the uninstaller" "$custom"
expect_nothing_left "$custom" "$start_menu/Brindel Demo.lnk" "$user_key"
echo "chosen folder: C:\\Custom Place\\Brindel again on reinstalling, no second copy" \
  "($((SECONDS - phase)) s)"

phase=$SECONDS
machine_dir="$drive/Program Files/Brindel Demo"
machine_shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Brindel Demo.lnk"
install_expecting 0 "installing for all users" "$setup" /AllUsers
[ -f "$machine_dir/brindel-demo.exe" ] || fail "nothing installed in $machine_dir"
[ -f "$machine_shortcut" ] || fail "no shortcut for all users"
[ "$(entry "$machine_key" DisplayVersion)" = "$version" ] || fail "no entry for all users"
! has_entry "$user_key" || fail "installing for all users made an entry for the current user"
start_installed "$machine_dir"
close_expecting_zero "$close_window" "the program installed for all users"
uninstall_expecting 0 "the uninstaller" "$machine_dir"
expect_nothing_left "$machine_dir" "$machine_shortcut" "$machine_key"
echo "all users: Program Files, the all-users shortcut, entry under HKLM; uninstalled: nothing" \
  "left ($((SECONDS - phase)) s)"
echo "1 passed, 0 failed in $((SECONDS - started)) s"
