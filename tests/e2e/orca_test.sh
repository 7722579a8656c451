#!/usr/bin/env bash
# What a blind user hears: Debian's Orca, the Linux desktop's screen reader, run on the real
# program, and what it speaks checked line by line. Orca and speech-dispatcher run in a session
# of their own (HOME and XDG folders, X server, D-Bus session and accessibility bus), and
# espeak-ng really synthesises every utterance, into libao's null driver. The transcript is what
# passes through Orca's logger "speech" (orca_customizations.py); it stays in OUTPUT_DIR. Openbox
# manages the windows, as on a user's desktop, so that windows are activated as a window manager
# does it, and another X client's window takes the focus for a while.
#   orca_test.sh BRINDEL_DEMO CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "${BRINDEL_IN_TEST_SESSION:-}" != 1 ]; then
  session=$(mktemp -d)
  trap 'rm -rf "$session"' EXIT
  export HOME=$session/home XDG_RUNTIME_DIR=$session/run
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  status=0
  BRINDEL_IN_TEST_SESSION=1 dbus-run-session -- bash "$0" "$@" || status=$?
  exit "$status"
fi
exe=$1 close_window=$2 out=$3
source "$here/common.sh"
rm -rf "$out"
mkdir -p "$out"
transcript=$out/transcript.txt
: >"$transcript"

orca="" speech="" manager="" other=""
# Orca's own ending on SIGTERM speaks and waits for speech; the transcript is complete already.
end_session() {
  if [ -n "$orca" ]; then
    kill -KILL "$orca" 2>/dev/null || true
    wait "$orca" 2>/dev/null || true
  fi
  [ -z "$speech" ] || kill "$speech" 2>/dev/null || true
  [ -z "$other" ] || kill "$other" 2>/dev/null || true
  [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
  [ -z "${first_app:-}" ] || kill -KILL "$first_app" 2>/dev/null || true
  end_app_and_display
}
start_display_for_app 1024x768x24 "$out/xvfb.log"
trap end_session EXIT
openbox --sm-disable >"$out/openbox.log" 2>&1 &
manager=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
  fail "openbox did not start: $(cat "$out/openbox.log")"

dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >"$out/a11y-bus.txt" || fail "the accessibility bus did not start: $(cat "$out/a11y-bus.txt")"

# speech-dispatcher reads the session's copy of its configuration; Orca finds it on its socket in
# XDG_RUNTIME_DIR and does not start another.
cp -r /etc/speech-dispatcher "$XDG_CONFIG_HOME/speech-dispatcher"
sed -i 's/^#* *AudioOutputMethod .*/AudioOutputMethod "libao"/' \
  "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
grep -q '^AudioOutputMethod "libao"' "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" ||
  fail "speech-dispatcher's configuration has no AudioOutputMethod to set"
echo "default_driver=null" >"$HOME/.libao"
speech-dispatcher --run-single --timeout 0 --log-dir "$out" >"$out/speechd.log" 2>&1 &
speech=$!
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] ||
  fail "speech-dispatcher did not start: $(cat "$out/speechd.log")"

mkdir -p "$XDG_DATA_HOME/orca"
cp "$here/orca_customizations.py" "$XDG_DATA_HOME/orca/orca-customizations.py"
BRINDEL_ORCA_TRANSCRIPT=$transcript /usr/bin/python3 "$here/run_orca.py" >"$out/orca.log" 2>&1 &
orca=$!

# Orca's utterances are matched in order: each expected one after the one matched before it. A
# missing one is noted and the steps go on, so that the transcript shows all a user would hear.
heard=0 missed=()
# Waits up to 10 s until Orca says UTTERANCE after what was heard before: a line's quoted text
# without the voice Orca names after it and without the full stop or space it ends in. WHAT says
# when.
#   expect_heard UTTERANCE WHAT
expect_heard() {
  local utterance=$1 what=$2 at
  for _ in $(seq 100); do
    at=$(tail -n "+$((heard + 1))" "$transcript" |
      sed -E "s/^SPEECH OUTPUT: '(.*)'( \{.*\})?\$/\1/; s/[. ]+\$//" |
      grep -n -m 1 -F -x -- "$utterance" | cut -d: -f1 || true)
    if [ -n "$at" ]; then
      heard=$((heard + at))
      echo "$what: heard '$utterance'"
      return 0
    fi
    kill -0 "$orca" 2>/dev/null || fail "Orca ended: $(tail -n 20 "$out/orca.log")"
    sleep 0.1
  done
  echo "$what: Orca did not say '$utterance'"
  missed+=("$what: '$utterance'")
}

expect_heard "Screen reader on" "Orca started"
grep -q "Module espeak-ng loaded" "$out/speech-dispatcher.log" ||
  fail "speech-dispatcher has no espeak-ng: $(cat "$out/speech-dispatcher.log")"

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
[ ${#missed[@]} = 0 ] || fail "Orca did not say what a user must hear:
$(printf '  %s\n' "${missed[@]}")
The transcript ($transcript):
$(cat "$transcript")"
