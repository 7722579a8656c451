#!/usr/bin/env bash
# The Windows build's first window on a 1920x1080 Windows desktop (Wine's virtual desktop, where
# Wine draws the window's frame): at 175% its 1400x1050 client area and the title bar above it
# would not fit, so it opens at the largest size of the same shape whose frame fits the work
# area, centred there; at 100% it opens as wanted, centred. Each client area shows what the
# headless host draws at its size and scale.
#   wine_first_window_test.sh BRINDEL_DEMO_EXE WINDOWS_PROBE_EXE RENDER_TOOL OUTPUT_DIR
set -euo pipefail
exe=$1 probe=$2 render=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_wine "$out"
start_display_for_app 1920x1080x24 "$out/xvfb.log"

boot_wine "$out"
"$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1920x1080 /f \
  >/dev/null 2>&1
wineserver -w

set_dpi() {
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  "$wine" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
}
read_client_area() {
  read -r left top width height < <("$wine" "$probe" client | tr -d '\r')
}
capture_window() {
  read_client_area
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$1"
}

for dpi in 96 168; do
  set_dpi "$dpi"
  "$wine" "$exe" >"$out/app_$dpi.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$out/app_$dpi.log"
  read -r frame_left frame_top frame_right frame_bottom work_left work_top work_right work_bottom \
    < <("$wine" "$probe" frame | tr -d '\r')
  read_client_area
  echo "$dpi dpi: frame $frame_left,$frame_top to $frame_right,$frame_bottom in the work area" \
    "$work_left,$work_top to $work_right,$work_bottom; client area ${width}x$height"
  [ "$frame_left" -ge "$work_left" ] && [ "$frame_top" -ge "$work_top" ] &&
    [ "$frame_right" -le "$work_right" ] && [ "$frame_bottom" -le "$work_bottom" ] ||
    fail "at $dpi dpi the window's frame reaches out of the work area"
  # Centred: as much room on either side, give or take the pixel that halving leaves.
  for room in "$((frame_left - work_left)) $((work_right - frame_right))" \
    "$((frame_top - work_top)) $((work_bottom - frame_bottom))"; do
    read -r before after <<<"$room"
    [ $((before - after)) -ge -1 ] && [ $((before - after)) -le 1 ] ||
      fail "at $dpi dpi the window is not centred in the work area: $before and $after pixels around it"
  done
  # The shape of 800x600, to the pixel, and as large as wanted or as the work area allows.
  wanted_width=$((800 * dpi / 96)) wanted_height=$((600 * dpi / 96))
  [ $((height * 4 / 3 - width)) -ge -1 ] && [ $((height * 4 / 3 - width)) -le 1 ] ||
    fail "at $dpi dpi the client area ${width}x$height is not of the shape of 800x600"
  [ "$width" = "$wanted_width" ] || [ $((frame_right - frame_left)) = $((work_right - work_left)) ] ||
    [ $((frame_bottom - frame_top)) = $((work_bottom - work_top)) ] ||
    fail "at $dpi dpi the client area ${width}x$height is neither as wanted nor as large as fits"
  scale=$(bc <<<"scale=20; $dpi / 96")
  xdotool mousemove $((left + 5)) $((top + height / 2))
  expect_window_shows "$render" "$out" "dpi_$dpi" "$(bc <<<"scale=20; $width / $scale")" \
    "$(bc <<<"scale=20; $height / $scale")" "$scale" 0
  "$wine" "$probe" close
  status=0
  wait "$app" || status=$?
  app=""
  [ "$status" = 0 ] || fail "closing the window at $dpi dpi ended the program with status $status"
  echo "$dpi dpi: closed with status 0"
done
echo "2 passed, 0 failed"
