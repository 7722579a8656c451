#!/usr/bin/env bash
# The program on SDL's Wayland driver in weston, with another client's window active: a click on
# the program's button both activates its window and presses the button. Weston places a new
# window on the output under the pointer, so the other client (weston-flower) opens on the second
# output, clear of the program's window on the first. Which window is active is what weston tells
# the other client (xdg_toplevel's configure lists "activated" as its one state, four bytes),
# read from its protocol log.
#   wayland_click_through_test.sh BRINDEL_DEMO RENDER_TOOL OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 out=$3
rm -rf "$out"
mkdir -p "$out/shots"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_display_for_app 2048x1536x24 "$out/xvfb.log"
source "$(dirname "${BASH_SOURCE[0]}")/weston.sh"
start_weston_runtime
other=""
trap 'kill "$other" 2>/dev/null || true; end_app_and_display; stop_weston; rm -rf "$runtime"' EXIT

start_weston 1 2
park_pointer 1
env -u DISPLAY SDL_VIDEODRIVER=wayland "$demo" >"$out/app.log" 2>&1 &
app=$!
expect_window_shows "$render" "$out" "at_start" 800 600 1 0

# Waits up to 10 s until the other client was last told it is active (yes) or not (no).
#   expect_other_active yes|no WHAT
expect_other_active() {
  local wanted=$1 what=$2 last
  for _ in $(seq 100); do
    last=$(grep -o 'xdg_toplevel@[0-9]*\.configure([^)]*)' "$out/other.log" | tail -n 1 || true)
    case $wanted-$last in
      yes-*"array[4])" | no-*"array[0])") return 0 ;;
    esac
    kill -0 "$other" 2>/dev/null || fail "the other client ended: $(tail -n 5 "$out/other.log")"
    sleep 0.1
  done
  fail "$what: the other client's last configure is '${last:-none}'"
}

second_output=$(xdotool search --class "^Weston" | grep -vx "$weston_window" | head -n 1)
xdotool mousemove --window "$second_output" 200 200
env -u DISPLAY WAYLAND_DEBUG=client weston-flower >"$out/other.log" 2>&1 &
other=$!
expect_other_active yes "the other client's window opened"

xdotool mousemove --window "$weston_window" $((window_left + 756)) $((window_top + 556)) click 1
expect_other_active no "a click on the inactive program's button"
park_pointer 1
expect_window_shows "$render" "$out" "clicked" 800 600 1 1
echo "a click on the button of the inactive window: activated and pressed, count 1"
close_expecting_zero terminate "the program with SIGTERM"
echo "1 passed, 0 failed"
