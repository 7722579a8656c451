#!/usr/bin/env bash
# The first window on X11 fits the screen's work area at the desktop's scale: on a small screen
# at 150% its 1200x900 pixels would reach past the bottom, so it opens at the largest size of
# the same shape that fits, centred in the work area (the screen less a panel, where the
# desktop's _NET_WORKAREA says so), and shows what the headless host draws at that size; where
# it fits, it opens as wanted in the middle.
#   first_window_test.sh BRINDEL_DEMO RENDER_TOOL CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 close_window=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

#   name         screen     dpi  work area (left,top,width,height)  window (left top width height)
cases=(
  "small         1024x600   144  -                                   112 0 800 600"
  "small-panel   1024x600   144  0,32,1024,568                       133 32 757 568"
  "fits          1920x1080  96   -                                   560 240 800 600"
)
app=""
trap end_app_and_display EXIT
for case in "${cases[@]}"; do
  read -r name screen dpi work left top width height <<<"$case"
  start_xvfb "${screen}x24" "$out/xvfb_$name.log"
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"
  [ "$work" = - ] || xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "${work//,/, }"
  "$demo" >"$out/app_$name.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$out/app_$name.log"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X $Y $WIDTH $HEIGHT" = "$left $top $width $height" ] ||
    fail "$name: the window is ${WIDTH}x$HEIGHT at $X,$Y, not ${width}x$height at $left,$top"
  echo "$name: ${WIDTH}x$HEIGHT at $X,$Y"
  scale=$(bc <<<"scale=20; $dpi / 96")
  xdotool mousemove --window "$window" 5 $((height / 2))
  expect_window_shows "$render" "$out" "$name" "$(bc <<<"scale=20; $width / $scale")" \
    "$(bc <<<"scale=20; $height / $scale")" "$scale" 0
  close_expecting_zero "$close_window" "the window ($name)"
  stop_xvfb
done
echo "${#cases[@]} passed, 0 failed"
