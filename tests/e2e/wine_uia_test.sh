#!/usr/bin/env bash
# Screen readers on Windows: a UI Automation client (tests/support/uia_client.cpp, the flat
# client API, as Wine 8 offers it) in another process reads the program's elements from its
# window: the window, the title as a level-1 heading, the count as polite live text, the button
# focusable and focused from the start; it has no keyboard focus while another window has the
# focus, and has it again when the window is back, and Return and a click show in the count's
# name. Pointed at a window without the program's providers, the same check fails. What Wine's
# client side does not reach (bounds, Invoke, focus, hit testing) is checked by calling the
# providers in process (tests/support/uia_provider_check.cpp). Wine 8 raises events to no one,
# so last a recording stand-in of UIAutomationCore.dll (tests/support/uia_recorder.cpp) shows
# what the program raises: one live-region event on the count per press a while apart, two for a
# burst of ten (its first count and its last), focus on the button with the first tree and each
# time the window is activated again, nothing while idle. Each phase's seconds are printed, since
# the machines that run this are loaded.
#   wine_uia_test.sh BRINDEL_DEMO_EXE UIA_CLIENT_EXE PROVIDER_CHECK_EXE RECORDER_DLL CLOSE_WINDOW
#                    OUTPUT_DIR
set -euo pipefail
exe=$1 client=$2 provider_check=$3 recorder=$4 close_window=$5 out=$6
rm -rf "$out"
mkdir -p "$out"

# Prints the seconds since the last lap, for PHASE.
lap_started=$(date +%s%N)
lap() {
  local now
  now=$(date +%s%N)
  echo "time: $1 $(((now - lap_started) / 1000000)) ms"
  lap_started=$now
}

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_wine "$out"
start_display_for_app 1024x768x24 "$out/xvfb.log"
lap "Xvfb"
boot_wine "$out"
lap "the prefix's boot"

if ! "$wine" "$provider_check" 2>&1 | tr -d '\r' | tee "$out/provider_check.txt"; then
  fail "the providers answered wrongly in process"
fi
lap "the check in process"

window_control=50032 text_control=50020 button_control=50000
heading_1=80051 no_heading=80050 polite=1 off=0
# Waits until the client reads every LINE from the window captioned CAPTION, trying $tries times
# (40 unless set); the last reading is in OUTPUT_DIR/NAME.txt.
#   expect_elements CAPTION NAME LINE...
expect_elements() {
  local caption=$1 name=$2 line missing
  shift 2
  for _ in $(seq "${tries:-40}"); do
    "$wine" "$client" "$caption" 2>&1 | tr -d '\r' >"$out/$name.txt" || true
    missing=""
    for line in "$@"; do grep -qxF "$line" "$out/$name.txt" || missing=$line; done
    [ -z "$missing" ] && { echo "$name: $(wc -l <"$out/$name.txt") elements read"; return 0; }
    sleep 0.25
  done
  echo "$name: lacks '$missing' in: $(cat "$out/$name.txt")" >&2
  return 1
}

count_label="You have pushed the button this many times:"
"$wine" "$exe" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
expect_elements "Brindel Demo" start \
  "$window_control|Brindel Demo|$no_heading|$off|false|false" \
  "$text_control|Brindel Demo Home Page|$heading_1|$off|false|false" \
  "$text_control|$count_label|$no_heading|$polite|false|false" \
  "$text_control|0|$no_heading|$polite|false|false" \
  "$button_control|Increment|$no_heading|$off|true|true" ||
  fail "the window's elements are not the program's, with the button focused"

xdotool key --window "$window" Tab
expect_elements "Brindel Demo" tab "$button_control|Increment|$no_heading|$off|true|true" ||
  fail "after Tab the button does not have keyboard focus"

# Another X client's window, which takes the focus for a while; $window stays the program's.
other=""
trap '[ -z "$other" ] || kill "$other" 2>/dev/null || true; end_app_and_display' EXIT
xmessage -title brindel-other -geometry 200x80+0+0 "Another window" >"$out/xmessage.log" 2>&1 &
other=$!
program_window=$window
wait_for_window brindel-other "$other" "$out/xmessage.log"
other_window=$window window=$program_window
# The X input focus goes to the other window, which Wine tells the program as its deactivation;
# the user comes back with a click on an empty part of the program's window. Wine 8 activates a
# window for its X focus only when a window manager asks it to take the focus (WM_TAKE_FOCUS), and
# none runs here, so the click is what brings it back.
leave_window() { xdotool windowfocus --sync "$other_window"; }
come_back() { xdotool mousemove --window "$window" 400 200 click 1; }
leave_window
expect_elements "Brindel Demo" away "$button_control|Increment|$no_heading|$off|true|false" ||
  fail "while another window has the focus the button still has keyboard focus"
come_back
expect_elements "Brindel Demo" back "$button_control|Increment|$no_heading|$off|true|true" ||
  fail "back in the window the button does not have keyboard focus"
xdotool key --window "$window" Return
expect_elements "Brindel Demo" return "$text_control|1|$no_heading|$polite|false|false" ||
  fail "after Return the count is not 1"
xdotool mousemove --window "$window" 756 556 click 1
expect_elements "Brindel Demo" click "$text_control|2|$no_heading|$polite|false|false" ||
  fail "after a click the count is not 2"
close_expecting_zero "$close_window" "the window"
lap "the program read by a client"

# Without the program's providers the window has only what Wine's own proxies say; the first
# reading already shows it, so a few tries do.
"$wine" notepad >"$out/notepad.log" 2>&1 &
app=$!
wait_for_window "Untitled - Notepad" "$app" "$out/notepad.log"
if tries=4 expect_elements "Untitled - Notepad" notepad \
  "$button_control|Increment|$no_heading|$off|true|false" 2>/dev/null; then
  fail "the client read the program's elements from a window without its providers"
fi
echo "a window without the providers: the check fails, as it must"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=""
lap "Notepad"

# The events. The program loads UIAutomationCore.dll from System32 only, never from its own
# folder, so the stand-in takes the real one's place there, in this throwaway prefix, and
# forwards to it under another name. A copy planted beside the program (which a bare name
# would find first) must stay unused. The program is told to take a native file (n); every
# other process here, the client too, keeps Wine's own (b).
system32=$WINEPREFIX/drive_c/windows/system32
mv "$system32/uiautomationcore.dll" "$system32/uiautomationcore-real.dll"
cp "$recorder" "$system32/uiautomationcore.dll"
planted=$out/planted
mkdir -p "$planted"
cp "$exe" "$planted/brindel-demo.exe"
cp "$recorder" "$planted/UIAutomationCore.dll"
events=$out/uia_events.log
: >"$events"
with_wines_core=$WINEDLLOVERRIDES
export WINEDLLOVERRIDES="$with_wines_core;uiautomationcore=b"
UIA_RECORDER_LOG="Z:$events" WINEDLLOVERRIDES="$with_wines_core;uiautomationcore=n" \
  "$wine" "$planted/brindel-demo.exe" >"$out/app_recorded.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app_recorded.log"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# A client's first request starts the bridge.
expect_elements "Brindel Demo" recorded_start "$text_control|0|$no_heading|$polite|false|false" ||
  fail "the client does not read the program through the stand-in"

count_id=window1/text2 button_id=window1/button1
live_region_changed=20024 focus_changed=20005 name_property=30005
# Waits up to 10 s until the stand-in's log holds N lines that match the extended regular expression PATTERN.
#   expect_recorded N PATTERN WHAT
expect_recorded() {
  local n=$1 pattern=$2 what=$3 seen=0
  for _ in $(seq 40); do
    seen=$(grep -cE "$pattern" "$events" || true)
    [ "$seen" -ge "$n" ] && return 0
    sleep 0.25
  done
  fail "$what: $seen of $n recorded events: $(cat "$events")"
}
expect_recorded 1 "^structure " "the first tree"
loaded=$(sed -n 's/^module //p' "$events" | tr -d '\r')
[ "${loaded,,}" = 'c:\windows\system32\uiautomationcore.dll' ] ||
  fail "the program loaded UIAutomationCore.dll from $loaded, not from System32"
expect_recorded 1 "^event $focus_changed $button_id " "the first tree's focused button"
leave_window
expect_elements "Brindel Demo" recorded_away "$button_control|Increment|$no_heading|$off|true|false" ||
  fail "while another window has the focus the button still has keyboard focus"
come_back
expect_recorded 2 "^event $focus_changed $button_id " "the window activated again"
for press in 1 2 3; do
  xdotool key --window "$window" space
  expect_recorded "$press" "^event $live_region_changed $count_id " "press $press"
done
# After a quiet spell, ten presses 50 ms apart: the count's name changes with each, and a reader
# is told to read it at the first and once more, 300 ms after the last, not ten times.
sleep 1
xdotool key --window "$window" --delay 50 space space space space space space space space space \
  space
expect_recorded 13 "^property $name_property $count_id " "the burst's names"
expect_recorded 5 "^event $live_region_changed $count_id " "the burst"
recorded=$(wc -l <"$events")
sleep 3
[ "$(wc -l <"$events")" = "$recorded" ] ||
  fail "raised events while idle: $(tail -n +$((recorded + 1)) "$events")"
close_expecting_zero "$close_window" "the window with the stand-in"

# Exactly: the first tree's structure, focus with it and on the window's return, for each press
# the count's new name, and a live-region event for each of the three presses a while apart and
# two for the burst, each on the count's one provider; no notification beside them.
expect_exactly() {
  local n=$1 pattern=$2 what=$3 seen
  seen=$(grep -cE "$pattern" "$events" || true)
  [ "$seen" = "$n" ] || fail "$seen $what in place of $n: $(cat "$events")"
}
expect_exactly 5 "^event $live_region_changed $count_id " "live-region events on the count"
expect_exactly 13 "^property $name_property $count_id " "name changes of the count"
expect_exactly 2 "^event $focus_changed $button_id " "focus events on the button"
expect_exactly 0 "^notification " "notifications"
expect_exactly 20 "^(event|property) " "events in all"
[ "$(grep " $count_id " "$events" | awk '{print $4}' | sort -u | wc -l)" = 1 ] ||
  fail "the count's events came from more than one provider: $(cat "$events")"
echo "recorded: one live-region event on the count per press a while apart and two for a burst," \
  "focus with the first tree and on the window's return, nothing while idle:"
sed 's/^/  /' "$events"
lap "the events recorded"
echo "4 passed, 0 failed"
