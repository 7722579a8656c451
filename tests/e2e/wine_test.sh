#!/usr/bin/env bash
# The Windows build under Wine in Xvfb, at 100% and at 200% display scale: the window's size,
# caption, icon and pixels after presses held 0.1, 0.6 and 2 s, after clicks, and after resizes,
# must match the headless rendering at the same scale, and closing the window must end the
# program with status 0.
#   wine_test.sh BRINDEL_DEMO_EXE RENDER_TOOL CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
exe=$1 render=$2 close_window=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_wine "$out"
start_display_for_app 2048x1536x24 "$out/xvfb.log"

set_dpi() {
  local dpi=$1
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  "$wine" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
}

run_at_scale() {
  local scale=$1 dpi=$((96 * $1))
  local w=$((800 * scale)) h=$((600 * scale))
  set_dpi "$dpi"
  "$wine" "$exe" >"$out/app_$scale.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "" "$out/app_$scale.log"
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" = "$w" ] && [ "$HEIGHT" = "$h" ] ||
    fail "at ${scale}00% the window is ${WIDTH}x${HEIGHT}, not ${w}x${h}"
  echo "${scale}00%: caption '$(xdotool getwindowname "$window")', ${WIDTH}x${HEIGHT}"
  # SDL gives the window class the executable's first icon group, which Wine passes on to X:
  # white where the plus crosses, the primary blue beside it.
  read_window_icon "$window"
  local side=${icon[0]:-0}
  [ "$side" -gt 0 ] && [ "$(icon_pixel $((side / 2)) $((side / 2)))" = FFFFFFFF ] &&
    [ "$(icon_pixel $((side / 8)) $((side / 2)))" = FF2196F3 ] ||
    fail "at ${scale}00% the window's icon is not the program's (${side} px)"
  echo "${scale}00%: the program's icon, ${side}x${icon[1]}"

  # The window at W x H logical pixels (800x600 unless given) shows COUNT.
  check() {
    local count=$1 w=${2:-800} h=${3:-600}
    local name=${scale}x_${count}_${w}x$h
    xdotool mousemove --window "$window" $((10 * scale)) $((300 * scale))
    sleep 0.6
    import -window "$window" "$out/wine_$name.png"
    "$render" render "$w" "$h" "$scale" "$count" "$out/headless_$name.png"
    echo -n "${scale}00%, count $count, ${w}x$h: "
    "$render" compare "$out/wine_$name.png" "$out/headless_$name.png" 8 \
      $((24 * scale * scale)) "$out/diff_$name.png" ||
      fail "Wine's window does not match the headless frame at ${scale}00%, count $count, ${w}x$h"
  }
  check 0
  # Presses held as a slow hand holds them each count on release: a long press is a finger's.
  local count=0
  for held in 0.1 0.6 2; do
    xdotool mousemove --window "$window" $((756 * scale)) $((556 * scale))
    xdotool mousedown 1
    sleep "$held"
    xdotool mouseup 1
    count=$((count + 1))
    echo -n "held ${held} s: "
    check "$count"
  done
  xdotool mousemove --window "$window" $((756 * scale)) $((556 * scale))
  for _ in 1 2 3; do xdotool click 1; sleep 0.05; done
  check 6
  # Larger and smaller: the window keeps its pixels across sizes and is shown whole at each.
  xdotool windowmove "$window" 0 0
  for size in 900x650 700x500 800x600; do
    xdotool windowsize "$window" $((${size%x*} * scale)) $((${size#*x} * scale))
    check 6 "${size%x*}" "${size#*x}"
  done

  "$close_window" "$window"
  local status=0
  wait "$app" || status=$?
  app=""
  [ "$status" = 0 ] || fail "closing the window at ${scale}00% ended the program with status $status"
  echo "${scale}00%: closed with status 0"
}

boot_wine "$out"
# A fatal error in a program without a console: a box with the sentence, captioned with the
# program's name; dismissed, the program ends with status 1. With BRINDEL_NO_ERROR_DIALOG=1 it
# ends at once, without a box.
error_box() {
  local status=0 box=""
  SDL_VIDEODRIVER=nonexistent "$wine" "$exe" >"$out/error.log" 2>&1 &
  app=$!
  for _ in $(seq 150); do
    box=$(xdotool search --onlyvisible --name '^Brindel Demo$' 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && break
    kill -0 "$app" 2>/dev/null || fail "the program ended without showing its error: $(cat "$out/error.log")"
    sleep 0.2
  done
  [ -n "$box" ] || fail "no error box appeared in 30 s"
  # For whoever reads the output; a box still being drawn may refuse to be read, which is no fault.
  sleep 0.5
  import -window "$box" "$out/error_box.png" 2>/dev/null || true
  { xdotool windowactivate --sync "$box" key Return || xdotool key --window "$box" Return; } 2>/dev/null
  wait "$app" || status=$?
  app=""
  [ "$status" = 1 ] || fail "after the error box the program ended with status $status"
  echo "error box shown and dismissed: status 1"
  status=0
  BRINDEL_NO_ERROR_DIALOG=1 SDL_VIDEODRIVER=nonexistent timeout 60 "$wine" "$exe" \
    >"$out/error_quiet.log" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "with BRINDEL_NO_ERROR_DIALOG=1 the program ended with status $status"
  echo "BRINDEL_NO_ERROR_DIALOG=1: no box, status 1"
}

run_at_scale 1
run_at_scale 2
error_box
echo "3 passed, 0 failed"
