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

# Waits until the window is W x H and shows the headless frame at SCALE after COUNT presses.
expect_scaled() {
  local w=$1 h=$2 scale=$3 count=$4 name=$5
  "$render" render 800 600 "$scale" "$count" "$out/headless_$name.png"
  for _ in $(seq 40); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [ "$WIDTH" = "$w" ] && [ "$HEIGHT" = "$h" ]; then
      import -window "$window" "$out/window_$name.png"
      if "$render" compare "$out/window_$name.png" "$out/headless_$name.png" 8 24 \
        "$out/diff_$name.png" >"$out/compare_$name.txt"; then
        echo "$name: ${WIDTH}x$HEIGHT, $(cat "$out/compare_$name.txt")"
        return 0
      fi
    fi
    sleep 0.25
  done
  fail "$name: the window is ${WIDTH}x$HEIGHT, not ${w}x$h at scale $scale, or its pixels differ: $(cat "$out/compare_$name.txt" 2>/dev/null)"
}

set_dpi 144
"$demo" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool mousemove --window "$window" 10 450
expect_scaled 1200 900 1.5 0 dpi144
# The button's centre, in the window's pixels at 150%.
xdotool mousemove --window "$window" 1134 834 click 1 sleep 0.2 click 1
xdotool mousemove --window "$window" 10 450
sleep 0.6
expect_scaled 1200 900 1.5 2 dpi144_clicked

set_dpi 192
expect_scaled 1600 1200 2 2 dpi192_followed

close_expecting_zero "$close_window" "the window at 200%"
echo "1 passed, 0 failed"
