#!/usr/bin/env bash
# A click on the button of the program's window while another program's window is active, under
# a window manager that focuses windows on a click (openbox): the click both activates the
# window and presses the button, as it does in the desktop's other programs. SDL drops such a
# click unless told otherwise (sdl_host.cpp says which version this was checked against), so a
# change of SDL that drops it again fails here. A click quick as a tap and a press held as a slow
# hand holds it each count once.
#   click_through_test.sh BRINDEL_DEMO RENDER_TOOL CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 close_window=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_display_for_app 1280x1024x24 "$out/xvfb.log"
start_openbox "$out/openbox.log"

"$demo" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
demo_window=$window

# Another program's window beside it, clear of the program's, for focus to rest on.
xmessage -name brindel-other -geometry 300x100+0+0 "Another program" >"$out/other.log" 2>&1 &
other=$!
other_window=""
for _ in $(seq 100); do
  other_window=$(xdotool search --onlyvisible --classname '^brindel-other$' 2>/dev/null | head -n 1 || true)
  [ -n "$other_window" ] && break
  sleep 0.1
done
[ -n "$other_window" ] || fail "the other program's window did not appear: $(cat "$out/other.log")"

# Waits up to 10 s until WINDOW is the active one; WHAT says when.
#   expect_active WINDOW WHAT
expect_active() {
  for _ in $(seq 100); do
    [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: window $1 never became active (active: $(xdotool getactivewindow 2>&1 || true))"
}

park() { xdotool mousemove --window "$demo_window" 10 300; }

#   how      the press on the button's centre
presses=(
  "clicked   click 1"
  "held      mousedown 1 sleep 0.6 mouseup 1"
)
count=0
expect_window_shows "$render" "$out" "at_start" 800 600 1 0
for press in "${presses[@]}"; do
  read -r how pointer <<<"$press"
  xdotool windowactivate --sync "$other_window"
  expect_active "$other_window" "$how: the other program's window activated"
  # shellcheck disable=SC2086 # the press's steps are xdotool's words
  xdotool mousemove --window "$demo_window" 756 556 $pointer
  expect_active "$demo_window" "$how on the inactive window's button"
  count=$((count + 1))
  park
  window=$demo_window
  expect_window_shows "$render" "$out" "$how" 800 600 1 "$count"
  echo "$how on the button of the inactive window: activated and pressed, count $count"
done

kill "$other" 2>/dev/null || true
close_expecting_zero "$close_window" "the window"
echo "1 passed, 0 failed"
