#!/usr/bin/env bash
# The real program in a real X window: checks the caption, size and icon, clicks the button with
# xdotool (held presses and other buttons too), and compares screenshots with the headless
# rendering of the same count. Closing the window must end the program with status 0.
#   window_test.sh BRINDEL_DEMO RENDER_TOOL CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 close_window=$3 out=$4
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_display_for_app 1280x1024x24 "$out/xvfb.log"

"$demo" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
caption=$(xdotool getwindowname "$window")
[ "$caption" = "Brindel Demo" ] || fail "caption is '$caption'"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || fail "window is ${WIDTH}x${HEIGHT}, not 800x600"
echo "caption '$caption', ${WIDTH}x${HEIGHT}"

# The window's icon (assets/icons/brindel-demo-64.png, built in): 64 x 64, white at the centre,
# where the plus crosses, and the theme's primary blue (0xFF2196F3) beside the plus.
read_window_icon "$window"
[ "${#icon[@]}" -ge 2 ] || fail "the window has no icon (_NET_WM_ICON)"
[ "${icon[0]}x${icon[1]}" = 64x64 ] && [ "${#icon[@]}" = $((2 + 64 * 64)) ] ||
  fail "the window's icon is ${icon[0]}x${icon[1]} in ${#icon[@]} numbers, not 64x64"
[ "$(icon_pixel 32 32)" = FFFFFFFF ] && [ "$(icon_pixel 8 32)" = FF2196F3 ] ||
  fail "the window's icon shows $(icon_pixel 32 32) at its centre and $(icon_pixel 8 32) beside"
echo "icon 64x64: $(icon_pixel 32 32) at the centre, $(icon_pixel 8 32) beside the plus"
# SDL asks compositors to stand aside for its windows unless told otherwise (sdl_host.cpp).
bypass=$(xprop -id "$window" _NET_WM_BYPASS_COMPOSITOR 2>&1 || true)
[[ "$bypass" != *"= 1"* ]] || fail "the window asks to bypass the compositor: $bypass"
echo "the window does not ask to bypass the compositor"

park() { xdotool mousemove --window "$window" 10 300; sleep 0.4; }

# Compares the window with the headless frame after COUNT presses, finished as NAME says
# (rest, hover or focus: see render_tool.cpp).
check_count() {
  local count=$1 finish=${2:-rest}
  local name="${count}_$finish"
  import -window "$window" "$out/window_$name.png"
  "$render" render 800 600 1 "$count" "$out/headless_$name.png" "$finish"
  echo -n "count $count ($finish): "
  "$render" compare "$out/window_$name.png" "$out/headless_$name.png" 8 24 "$out/diff_$name.png" ||
    fail "the window does not show what the headless host draws for count $count ($finish)"
}

park
check_count 0
# The button's centre: 16 px margins and a 56 px circle at the bottom right.
xdotool mousemove --window "$window" 756 556
for _ in 1 2 3 4 5; do xdotool click 1; done
park
check_count 5
# A press dragged off the button and released elsewhere does not count.
xdotool mousemove --window "$window" 756 556 mousedown 1 mousemove --window "$window" 600 556 mouseup 1
park
check_count 5
# Nor does one released outside the window; brought back over the button first, it does.
xdotool mousemove --window "$window" 756 556 mousedown 1 mousemove 5 5 sleep 0.1 mouseup 1
park
check_count 5
xdotool mousemove --window "$window" 756 556 mousedown 1 mousemove 5 5 sleep 0.1 \
  mousemove --window "$window" 756 556 sleep 0.1 mouseup 1
park
check_count 6
# A press held as long as a slow hand holds it counts on release; the right and middle buttons
# press nothing, however long they are held.
xdotool mousemove --window "$window" 756 556 mousedown 1 sleep 2 mouseup 1
xdotool mousedown 3 sleep 0.6 mouseup 3 mousedown 2 sleep 0.1 mouseup 2 click 3
park
check_count 7

# Resting on the button shows the tooltip.
xdotool mousemove --window "$window" 756 556
sleep 1.2
check_count 7 hover
# Tab focuses the button and Space presses it.
park
xdotool windowfocus --sync "$window"
xdotool key Tab
sleep 0.2
xdotool key space
sleep 0.6
check_count 8 focus

# What the X11 path relies on in SDL (see x11_connection_wait.cpp): with SDL's raw pointer
# events on the root window turned off, clicks outside the window do not wake the program; were
# they on again, each of these would, twice.
wakeups() { awk '/ctxt_switches/ {n += $2} END {print n}' "/proc/$app/status"; }
park
before=$(wakeups)
xdotool mousemove 5 5 click --repeat 50 --delay 5 1
after=$(wakeups)
echo "50 clicks outside the window woke the program $((after - before)) times"
[ $((after - before)) -le 10 ] || fail "clicks outside the window wake the program"

"$close_window" "$window"
status=0
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || status=$?
app=""
[ "$status" = 0 ] || fail "closing the window ended the program with status $status: $(cat "$out/app.log")"
echo "closed with status 0"
echo "1 passed, 0 failed"
