#!/usr/bin/env bash
# What a blind user hears: Debian's Orca, the Linux desktop's screen reader, run on the real
# program, and what it speaks checked line by line. Orca and speech-dispatcher run in a session
# of their own (orca_session.sh), and
# espeak-ng really synthesises every utterance, into libao's null driver. The transcript is what
# passes through Orca's logger "speech" (orca_customizations.py); it stays in OUTPUT_DIR.
#   orca_test.sh BRINDEL_DEMO CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/orca_session.sh"
in_orca_session "$0" "$@"
exe=$1 close_window=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
start_display_for_app 1024x768x24 "$out/xvfb.log"
trap 'end_orca_session; end_app_and_display' EXIT
start_orca "$out"

"$exe" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool windowfocus --sync "$window"
expect_heard "Brindel Demo frame" "the window opened"

xdotool key Tab
expect_heard "tab" "Tab's echo"
expect_heard "Increment push button" "Tab"

for count in 1 2 3; do
  sleep 1
  xdotool key space
  expect_heard "space" "Space's echo, press $count"
  expect_heard "notification" "press $count"
  expect_heard "$count" "press $count's count"
done

saved=$(sed -n "s/^NOTIFICATION SAVED: '\(.*\)'\$/\1/p" "$transcript" | paste -sd , -)
echo "Orca's list of notifications: '$saved'"
[ "$saved" = "1,2,3" ] || missed+=("Orca's list of notifications: '1,2,3', not '$saved'")

# The desktop layout's where-am-I, flat review's current line (the keypad's 8), then the lines
# before it (its 7), named as the keys send them with Num Lock off.
xdotool key KP_Enter
expect_heard "Increment push button" "where am I"
xdotool key KP_Up
expect_heard "Increment" "flat review's line"
xdotool key KP_Home
expect_heard "3" "flat review's line before"
xdotool key KP_Home
expect_heard "You have pushed the button this many times:" "flat review's line before that"
xdotool key KP_Home
expect_heard "Brindel Demo Home Page" "flat review's first line"

close_expecting_zero "$close_window" "the window under Orca"
expect_nothing_missed
