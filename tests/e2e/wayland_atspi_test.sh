#!/usr/bin/env bash
# The program on SDL's Wayland driver, in weston, as a screen reader sees it over AT-SPI: a click
# through the compositor counts, and the pyatspi client (atspi_client.py) reads that count, finds
# the objects, checks their extents against the window's pixels (a Wayland client cannot know
# its place on the screen, so its objects' places are the window's own: the frame at 0,0),
# presses the button through its action, moves focus to it, and hears the count change; then
# Space, pressed on weston's keyboard, reaches the focused button. Weston as in wayland_test.sh.
#   wayland_atspi_test.sh BRINDEL_DEMO RENDER_TOOL OUTPUT_DIR
set -euo pipefail
if [ "${BRINDEL_IN_TEST_SESSION:-}" != 1 ]; then
  BRINDEL_IN_TEST_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
demo=$1 render=$2 out=$3
here=$(dirname "${BASH_SOURCE[0]}")
rm -rf "$out"
mkdir -p "$out/shots"
source "$here/common.sh"
start_display_for_app 1024x768x24 "$out/xvfb.log"
source "$here/weston.sh"
start_weston_runtime

dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >"$out/a11y-bus.txt" || fail "the accessibility bus did not start: $(cat "$out/a11y-bus.txt")"

start_weston 1 1
park_pointer 1
env -u DISPLAY SDL_VIDEODRIVER=wayland "$demo" >"$out/app.log" 2>&1 &
app=$!
expect_window_shows "$render" "$out" start 800 600 1 0
xdotool mousemove --window "$weston_window" $((window_left + 756)) $((window_top + 556)) click 1
park_pointer 1
expect_window_shows "$render" "$out" clicked 800 600 1 1
# The window's own pixels, as the client's extents name them.
convert "$out/window_clicked.png" -depth 8 "$out/window.ppm"

/usr/bin/python3 "$here/atspi_client.py" "$out/window.ppm" "$out/focused" 800 600 1 \
  >"$out/client.log" 2>&1 &
client=$!
for _ in $(seq 200); do
  [ -e "$out/focused" ] && break
  kill -0 "$client" 2>/dev/null || break
  sleep 0.1
done
[ -e "$out/focused" ] && xdotool key --window "$weston_window" space
status=0
wait "$client" || status=$?
cat "$out/client.log"
[ "$status" = 0 ] || fail "the screen reader's client saw the program on Wayland wrongly: $(cat "$out/app.log")"
park_pointer 1
expect_window_shows "$render" "$out" after 800 600 1 3 focus
close_expecting_zero terminate "the program on Wayland with SIGTERM"
stop_weston
