#!/usr/bin/env bash
# The desktop's scale on X11 (Xft.dpi in the root window's resources): started at 144 dpi the
# window is 150% of its logical size and shows what the headless host draws at 1.5, clicks land
# on the button, and when the resource changes to 192 dpi the running window follows to 200%.
#   hidpi_test.sh BRINDEL_DEMO RENDER_TOOL CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 close_window=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_display_for_app 2048x1536x24 "$out/xvfb.log"

set_dpi() {
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.antialias:\t1\nXft.dpi:\t%s\n' "$1")"
}

set_dpi 144
"$demo" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool mousemove --window "$window" 10 450
expect_window_shows "$render" "$out" dpi144 800 600 1.5 0
# The button's centre, in the window's pixels at 150%.
xdotool mousemove --window "$window" 1134 834 click 1 sleep 0.2 click 1
xdotool mousemove --window "$window" 10 450
sleep 0.6
expect_window_shows "$render" "$out" dpi144_clicked 800 600 1.5 2

set_dpi 192
expect_window_shows "$render" "$out" dpi192_followed 800 600 2 2

close_expecting_zero "$close_window" "the window at 200%"
echo "1 passed, 0 failed"
