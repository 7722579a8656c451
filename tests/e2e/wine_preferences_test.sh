#!/usr/bin/env bash
# The Windows build under Wine in Xvfb follows the text size the user chose in Windows' settings
# ("Make text bigger", HKCU\Software\Microsoft\Accessibility's TextScaleFactor):
#  - without the value, the window shows the headless frame at text scale 1;
#  - changed while the program runs, and announced as Windows' settings announce it (a
#    WM_SETTINGCHANGE broadcast), the window shows the frame at the new scale without a restart;
#  - set to 150 before the program starts, its first frames are at text scale 1.5, and the label
#    is half as wide again as at 100%;
# and with "Show animations in Windows" turned off, a press shows no motion.
#   wine_preferences_test.sh BRINDEL_DEMO_EXE WINDOWS_PROBE_EXE RENDER_TOOL CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
exe=$1 probe=$2 render=$3 close_window=$4 out=$5
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_wine "$out"
start_display_for_app 1024x768x24 "$out/xvfb.log"
boot_wine "$out"

accessibility='HKCU\Software\Microsoft\Accessibility'
set_text_scale() {
  "$wine" reg add "$accessibility" /v TextScaleFactor /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    fail "cannot write TextScaleFactor $1 into the registry"
}

start_program() {
  "$wine" "$exe" >"$out/app_$1.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$out/app_$1.log"
  # Away from the button, where the headless frames leave the pointer.
  xdotool mousemove --window "$window" 10 300
}

# The width of the text between the top app bar and the button in the window image PNG: the
# label, the widest line there.
label_width() {
  convert "$1" -crop 800x400+0+80 +repage -colorspace gray -threshold 50% -negate \
    -format '%@' info: | sed 's/x.*//'
}

"$wine" reg query "$accessibility" /v TextScaleFactor >/dev/null 2>&1 &&
  fail "a fresh prefix already holds a TextScaleFactor"
start_program unset
expect_window_shows "$render" "$out" text_unset 800 600 1 0
plain=$(label_width "$out/window_text_unset.png")
echo "no TextScaleFactor: the label is $plain px wide"

set_text_scale 150
"$wine" "$probe" announce Accessibility || fail "the probe could not announce the change"
expect_window_shows "$render" "$out" text_150_live 800 600 1 0 text-scale=1.5
echo "TextScaleFactor 150, announced while running: the label is" \
  "$(label_width "$out/window_text_150_live.png") px wide"
close_expecting_zero "$close_window" "the window at 150%"

start_program 150
expect_window_shows "$render" "$out" text_150 800 600 1 0 text-scale=1.5
larger=$(label_width "$out/window_text_150.png")
# Text of 1.5 times the size is 1.5 times as wide, give or take a pixel's rounding per glyph.
ratio=$(bc <<<"scale=3; $larger / $plain")
[ "$(bc <<<"$ratio >= 1.45 && $ratio <= 1.55")" = 1 ] ||
  fail "at TextScaleFactor 150 the label is $larger px wide, $ratio times its $plain px"
echo "TextScaleFactor 150 at start: the label is $larger px wide, $ratio times as wide"
close_expecting_zero "$close_window" "the window started at 150%"
# "Show animations in Windows" turned off before the start: a press shows the held button in its
# first frame, its ripple grown and its shadow raised at once, where it would otherwise pass
# through frames of a growing ripple and a rising shadow (Fab::rippleGrowth, 225 ms). Wine also
# tells the windows of the change, but later, with nothing in the window to wait for.
set_text_scale 100
"$wine" "$probe" animations off || fail "the probe could not turn animations off"
start_program still
xdotool mousemove --window "$window" 756 556
expect_window_shows "$render" "$out" hovered_still 800 600 1 0 hover
"$render" render 800 600 1 0 "$out/headless_held_still.png" held
xdotool mousedown 1
# Captured back to back, so that frames on the way would be seen.
changed="" deadline=$((SECONDS + 30))
while [ -z "$changed" ] && [ $SECONDS -lt $deadline ]; do
  import -window "$window" "$out/window_pressed.png"
  "$render" compare "$out/window_pressed.png" "$out/headless_hovered_still.png" 8 24 \
    >/dev/null || changed=1
done
[ -n "$changed" ] || fail "the press never showed in the window"
echo -n "animations off, the first frame of the press against the held button's: "
"$render" compare "$out/window_pressed.png" "$out/headless_held_still.png" 8 24 \
  "$out/diff_pressed.png" || fail "with animations off, the press went through other frames"
xdotool mouseup 1 mousemove --window "$window" 10 300
expect_window_shows "$render" "$out" pressed_still 800 600 1 1
close_expecting_zero "$close_window" "the window without animations"

echo "4 passed, 0 failed"
