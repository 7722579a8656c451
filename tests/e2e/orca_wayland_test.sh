#!/usr/bin/env bash
# What Orca says of the program on SDL's Wayland driver, in weston, where no X event carries the
# program's keys: the keys reach Orca's key listeners from the program's own key events. Orca's
# where-am-I (the keypad's Enter) is spoken, and Orca takes the key: the button is not pressed.
# Orca runs in a session of its own (orca_session.sh) on the X display weston shows in; weston
# as in wayland_test.sh.
#   orca_wayland_test.sh BRINDEL_DEMO RENDER_TOOL OUTPUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/orca_session.sh"
in_orca_session "$0" "$@"
demo=$1 render=$2 out=$3
rm -rf "$out"
mkdir -p "$out/shots"
start_display_for_app 1024x768x24 "$out/xvfb.log"
# Orca and speech-dispatcher keep the session's runtime folder; weston and the program get one of
# their own.
start_orca "$out"
source "$here/weston.sh"
start_weston_runtime
trap 'end_orca_session; end_app_and_display; stop_weston; rm -rf "$runtime"' EXIT
start_weston 1 1
park_pointer 1

env -u DISPLAY SDL_VIDEODRIVER=wayland "$demo" >"$out/app.log" 2>&1 &
app=$!
expect_window_shows "$render" "$out" start 800 600 1 0
expect_heard "Brindel Demo frame" "the window opened"
expect_heard "Increment push button" "the window opened, with its button focused"

# The button keeps focus, the only place Tab can take it; Orca hears the key before the program.
xdotool key --window "$weston_window" Tab
expect_heard "tab" "Tab's echo"

xdotool key --window "$weston_window" KP_Enter
expect_heard "Increment push button" "where am I"
# A second later: Orca takes a key within half a second of the same key for a second press of it
# (here, "Status bar not found").
sleep 1
xdotool key --window "$weston_window" Insert+KP_Enter
expect_heard "Brindel Demo" "the title"

park_pointer 1
expect_window_shows "$render" "$out" unpressed 800 600 1 0 focus
close_expecting_zero terminate "the program on Wayland under Orca"
expect_nothing_missed
