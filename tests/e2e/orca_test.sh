#!/usr/bin/env bash
# What a blind user hears: Debian's Orca, the Linux desktop's screen reader, run on the real
# program, and what it speaks checked line by line. Orca and speech-dispatcher run in a session
# of their own (orca_session.sh), and espeak-ng really synthesises every utterance, into libao's
# null driver. The transcript is what passes through Orca's logger "speech"
# (orca_customizations.py); it stays in OUTPUT_DIR. Openbox
# manages the windows, as on a user's desktop, so that windows are activated as a window manager
# does it, and another X client's window takes the focus for a while.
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
openbox="" other="" first_app=""
end_session() {
  end_orca_session
  [ -z "$other" ] || kill "$other" 2>/dev/null || true
  [ -z "$first_app" ] || kill -KILL "$first_app" 2>/dev/null || true
  [ -z "$openbox" ] || kill "$openbox" 2>/dev/null || true
  end_app_and_display
}
trap end_session EXIT
start_openbox "$out/openbox.log"
start_orca "$out"

"$exe" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool windowactivate --sync "$window"
expect_heard "Brindel Demo frame" "the window opened"
expect_heard "Increment push button" "the window opened, with its button focused"

# The button keeps focus, the only place Tab can take it.
xdotool key Tab
expect_heard "tab" "Tab's echo"

# Waits up to 10 s until WINDOW has the X input focus.
#   wait_for_focus WINDOW WHAT
wait_for_focus() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2 did not take the focus"
}

# Another window takes the focus, then the user comes back: Orca speaks the button again.
xmessage -title brindel-other -geometry 200x80+0+0 "Another window" >"$out/xmessage.log" 2>&1 &
other=$!
wait_for_window "brindel-other" "$other" "$out/xmessage.log"
other_window=$window
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool windowactivate --sync "$other_window"
wait_for_focus "$other_window" "another window"
heard=$(wc -l <"$transcript")
xdotool windowactivate --sync "$window"
wait_for_focus "$window" "the program's window, activated again,"
expect_heard "Increment push button" "the window activated again"

for count in 1 2 3; do
  sleep 1
  xdotool key space
  expect_heard "space" "Space's echo, press $count"
  expect_heard "notification" "press $count"
  expect_heard "$count" "press $count's count"
done

# What Orca keeps in its list of notifications: the lines' text, which names the program.
saved_notifications() {
  sed -n "s/^NOTIFICATION SAVED: '\(.*\)'\$/\1/p" "$transcript" | paste -sd , -
}
saved=$(saved_notifications)
echo "Orca's list of notifications: '$saved'"
three="Brindel Demo: 1,Brindel Demo: 2,Brindel Demo: 3"
[ "$saved" = "$three" ] || missed+=("Orca's list of notifications: '$three', not '$saved'")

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

# Ten clicks 50 ms apart, as fast as a user clicks: the count from 3 to 13 is spoken as its first
# change and its last, not as a queue of ten that outlasts the burst. What Orca says from the
# burst until where-am-I (which comes after the last count) is looked at as a whole.
burst=$(wc -l <"$transcript")
xdotool mousemove --window "$window" 756 556 click --repeat 10 --delay 50 1
expect_heard "13" "the burst's last count"
xdotool key KP_Enter
expect_heard "Increment push button" "where am I, after the burst"
counts=$(tail -n "+$((burst + 1))" "$transcript" |
  sed -n -E "s/^SPEECH OUTPUT: '([0-9]+)[. ]*'( \{.*\})?\$/\1/p" | paste -sd , -)
echo "the burst's counts spoken: '$counts'"
spoken=$(tr ',' '\n' <<<"$counts" | grep -c . || true)
[ "$spoken" -le 3 ] && [ "${counts##*,}" = 13 ] ||
  missed+=("the burst: at most three counts spoken, the last 13, not '$counts'")
after=$(saved_notifications)
added=${after#"$saved"}
echo "Orca's list of notifications gained: '${added#,}'"
[[ "$added" =~ ^(,Brindel\ Demo:\ [0-9]+)?,Brindel\ Demo:\ 13$ ]] ||
  missed+=("the burst: at most two notifications kept, the last 'Brindel Demo: 13', not '${added#,}'")

# A second instance where the first stands, of the same title, would be one object to Orca with
# the first, and open without a word; it opens apart from it (window_cascade.hpp), and is named.
first_app=$app first_window=$window
"$exe" >"$out/second.log" 2>&1 &
app=$!
wait_for_window_of "Brindel Demo" "$app" "$out/second.log"
xdotool windowfocus --sync "$window"
expect_heard "Brindel Demo frame" "the second instance opened"
close_expecting_zero "$close_window" "the second instance under Orca"
app=$first_app window=$first_window first_app=""

close_expecting_zero "$close_window" "the window under Orca"
expect_nothing_missed
