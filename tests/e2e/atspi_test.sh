#!/usr/bin/env bash
# The program as a screen reader on the Linux desktop sees it, over AT-SPI: in a D-Bus session of
# its own with the accessibility bus started as a desktop starts it, a pyatspi client
# (atspi_client.py) finds the window's objects by role and name, checks their extents against the
# screen's pixels, presses the button through its action, moves focus to it with grabFocus, and
# hears the count change; then Space, pressed on the keyboard, reaches the focused button.
# Then, in a session whose accessibility bus has hung (hung_a11y_bus.py), the program must work as
# if there were none: the bridge would block the UI thread for 25 s on such a bus.
#   atspi_test.sh BRINDEL_DEMO RENDER_TOOL CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
if [ "${BRINDEL_IN_TEST_SESSION:-}" != 1 ]; then
  export XDG_RUNTIME_DIR
  XDG_RUNTIME_DIR=$(mktemp -d)
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
  BRINDEL_IN_TEST_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
exe=$1 render=$2 close_window=$3 out=$4
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/common.sh"

if [ "${BRINDEL_HUNG_BUS:-}" = 1 ]; then
  out=$out/hung-bus
  rm -rf "$out"
  mkdir -p "$out"
  start_display_for_app 1024x768x24 "$out/xvfb.log"
  /usr/bin/python3 "$here/hung_a11y_bus.py" "$out/bus-owned" >"$out/bus.log" 2>&1 &
  bus=$!
  for _ in $(seq 100); do [ -e "$out/bus-owned" ] && break; sleep 0.1; done
  [ -e "$out/bus-owned" ] || fail "the hung bus did not start: $(cat "$out/bus.log")"
  "$exe" >"$out/app.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$out/app.log"
  expect_window_shows "$render" "$out" start 800 600 1 0
  # A click shows as soon as the bridge is out of the way: well within the 25 s it would block.
  xdotool mousemove --window "$window" 756 556 click 1 mousemove --window "$window" 10 300
  tries=20 expect_window_shows "$render" "$out" clicked 800 600 1 1
  close_expecting_zero "$close_window" "the window beside a hung accessibility bus"
  kill "$bus"
  exit 0
fi

rm -rf "$out"
mkdir -p "$out"
start_display_for_app 1024x768x24 "$out/xvfb.log"

dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >"$out/a11y-bus.txt" || fail "the accessibility bus did not start: $(cat "$out/a11y-bus.txt")"

"$exe" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
expect_window_shows "$render" "$out" start 800 600 1 0
import -window root -depth 8 "$out/screen.ppm"

/usr/bin/python3 "$here/atspi_client.py" "$out/screen.ppm" "$out/focused" 800 600 \
  >"$out/client.log" 2>&1 &
client=$!
for _ in $(seq 200); do
  [ -e "$out/focused" ] && break
  kill -0 "$client" 2>/dev/null || break
  sleep 0.1
done
if [ -e "$out/focused" ]; then
  xdotool windowfocus --sync "$window"
  xdotool key space
fi
status=0
wait "$client" || status=$?
cat "$out/client.log"
[ "$status" = 0 ] || fail "the screen reader's client saw the program wrongly"
expect_window_shows "$render" "$out" after 800 600 1 2 focus
close_expecting_zero "$close_window" "the window"
stop_xvfb

BRINDEL_IN_TEST_SESSION='' BRINDEL_HUNG_BUS=1 bash "$0" "$@"
