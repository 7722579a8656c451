#!/usr/bin/env bash
# The program on SDL's Wayland driver, in weston at output scale 1 and 2: its window is 800x600
# logical pixels and shows, at one pixel per device pixel, what the headless host draws at that
# scale; a click through the compositor counts; a resize through the compositor is followed;
# SIGTERM ends it with status 0. At scale 1 a second output at scale 2 lies beside the first: SDL
# starts the window at the largest scale of all outputs and lowers it once the window is shown on
# the first, so the window must follow a change of scale. Then the cursor themes: over the button
# the window shows the theme's hand, keeps the default arrow where the theme has no hand, and goes
# on where no theme is found at all.
# Weston runs on its X11 backend inside Xvfb with the pixman renderer (no GPU); its headless
# backend has no seat, which SDL 2.26 cannot start without.
#   wayland_test.sh BRINDEL_DEMO RENDER_TOOL OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 out=$3
make_cursor_theme=$(dirname "${BASH_SOURCE[0]}")/../support/make_cursor_theme.py
rm -rf "$out"
mkdir -p "$out/shots"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_display_for_app 2048x1536x24 "$out/xvfb.log"

source "$(dirname "${BASH_SOURCE[0]}")/weston.sh"
start_weston_runtime

for scale in 1 2; do
  start_weston "$scale" $((3 - scale))
  park_pointer "$scale"
  env -u DISPLAY SDL_VIDEODRIVER=wayland "$demo" >"$out/app.log" 2>&1 &
  app=$!
  expect_window_shows "$render" "$out" "scale$scale" 800 600 "$scale" 0
  # The button's centre, in the screenshot's pixels, which are weston's X window's.
  xdotool mousemove --window "$weston_window" \
    $((window_left + 756 * scale)) $((window_top + 556 * scale)) click 1 sleep 0.2 click 1
  park_pointer "$scale"
  expect_window_shows "$render" "$out" "scale${scale}_clicked" 800 600 "$scale" 2
  # Weston's own resize: the super key with the right button, dragged 90x70 logical pixels from
  # inside the window's bottom right.
  xdotool mousemove --window "$weston_window" \
    $((window_left + 780 * scale)) $((window_top + 500 * scale)) keydown super mousedown 3 \
    mousemove --window "$weston_window" \
    $((window_left + 800 * scale)) $((window_top + 520 * scale)) sleep 0.1 \
    mousemove --window "$weston_window" \
    $((window_left + 870 * scale)) $((window_top + 570 * scale)) sleep 0.1 mouseup 3 keyup super
  park_pointer "$scale"
  expect_window_shows "$render" "$out" "scale${scale}_resized" 890 670 "$scale" 2
  close_expecting_zero terminate "the program at scale $scale with SIGTERM"
  cp "$out/app.log" "$out/app_$scale.log"
  stop_weston
done

# Waits up to 10 s until weston's output shows RRGGBB at X, Y.
#   expect_screen_pixel X Y RRGGBB WHAT
expect_screen_pixel() {
  local shown=""
  for _ in $(seq 40); do
    screenshot "$out/screen.png" && shown=$(convert "$out/screen.png" -format "%[hex:p{$1,$2}]" info:)
    [[ $shown == "$3"* ]] && return 0
    sleep 0.25
  done
  fail "$4: the pointer shows ${shown:-nothing} at $1,$2, not $3"
}

# SDL's Wayland driver takes its cursors from the theme libwayland-cursor finds, which only
# XCURSOR_PATH's folders and XCURSOR_THEME decide here (set, it keeps SDL from asking a desktop
# portal); this machine's own themes are out of its reach. Each theme's cursors are squares of a
# colour of their own, their hot spot at the top left, so that the pointer's colour tells which
# cursor is shown: the theme's hand where it has one, its arrow (the window's default cursor)
# where it has only that. With no theme at all libwayland-cursor has an arrow but no hand.
#   name            the theme's cursors                 over the button
cursor_themes=(
  "arrow-and-hand   left_ptr=00FF00,hand2=FF00FF         FF00FF"
  "arrow-only       left_ptr=00FF00                      00FF00"
  "none             -                                    -"
)
start_weston 1 1
for theme in "${cursor_themes[@]}"; do
  read -r name cursors over_button <<<"$theme"
  mkdir -p "$out/themes/$name"
  [ "$cursors" = - ] || "$make_cursor_theme" "$out/themes/$name/brindel-test" ${cursors//,/ }
  park_pointer 1
  env -u DISPLAY SDL_VIDEODRIVER=wayland XCURSOR_PATH="$out/themes/$name" \
    XCURSOR_THEME=brindel-test XCURSOR_SIZE=24 "$demo" >"$out/app.log" 2>&1 &
  app=$!
  expect_window_shows "$render" "$out" "cursor_$name" 800 600 1 0
  x=$((window_left + 756)) y=$((window_top + 556))
  xdotool mousemove --window "$weston_window" "$x" "$y"
  [ "$over_button" = - ] ||
    expect_screen_pixel $((x + 12)) $((y + 12)) "$over_button" "the cursor theme '$name'"
  xdotool click 1
  park_pointer 1
  expect_window_shows "$render" "$out" "cursor_${name}_clicked" 800 600 1 1
  close_expecting_zero terminate "the program with the cursor theme '$name'"
  cp "$out/app.log" "$out/app_cursor_$name.log"
done
stop_weston
echo "2 passed, 0 failed"
