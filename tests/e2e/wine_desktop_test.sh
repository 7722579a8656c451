#!/usr/bin/env bash
# The Windows build on a Windows desktop (Wine's virtual desktop, where Wine draws the window's
# frame and runs the system's own move and resize loops, as Windows does):
#  - dragging the window's corner through the system's resize loop lays out and shows every step
#    at its size, growing and shrinking, while the button stays held;
#  - holding the title bar (the system's move loop) lets animations run on;
#  - a DPI change (WM_GETDPISCALEDSIZE, then WM_DPICHANGED, as Windows sends them when the
#    window reaches a monitor of another scale; Wine sends neither by itself) keeps the window's
#    logical size and draws it sharp at the new scale, and back.
# Each step's client area must match the headless frame of that size and scale.
#   wine_desktop_test.sh BRINDEL_DEMO_EXE WINDOWS_PROBE_EXE RENDER_TOOL OUTPUT_DIR
set -euo pipefail
exe=$1 probe=$2 render=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_wine "$out"
start_display_for_app 2400x1800x24 "$out/xvfb.log"

boot_wine "$out"
# Every Wine program on one virtual desktop the size of the screen, and windows drawn while
# dragged, as Windows 10 and 11 do by default.
"$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 2400x1800 /f \
  >/dev/null 2>&1
"$wine" reg add 'HKCU\Control Panel\Desktop' /v DragFullWindows /t REG_SZ /d 1 /f >/dev/null 2>&1
wineserver -w

# Sets left, top, width and height to the program's client area on the screen.
read_client_area() {
  read -r left top width height < <("$wine" "$probe" client | tr -d '\r')
}
capture_window() {
  read_client_area
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$1"
}
# Waits until the client area is W x H pixels.
expect_client_size() {
  for _ in $(seq 100); do
    read_client_area
    [ "$width" = "$1" ] && [ "$height" = "$2" ] && return 0
    sleep 0.1
  done
  fail "the client area is ${width}x$height, not $1x$2"
}

"$wine" "$exe" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
expect_client_size 800 600
expect_window_shows "$render" "$out" start 800 600 1 0

# The resize loop: the pointer takes the frame's bottom-right corner and moves in steps, the
# button held throughout; Windows stays inside its loop until the button is let go.
corner_x=$((left + width + 2)) corner_y=$((top + height + 2))
xdotool mousemove "$corner_x" "$corner_y" mousedown 1
for step in "96 72" "200 150" "-160 -120"; do
  read -r dx dy <<<"$step"
  xdotool mousemove $((corner_x + dx)) $((corner_y + dy))
  expect_client_size $((800 + dx)) $((600 + dy))
  expect_window_shows "$render" "$out" "mid_resize_$((800 + dx))x$((600 + dy))" \
    $((800 + dx)) $((600 + dy)) 1 0
done
xdotool mouseup 1
w=640 h=480
expect_client_size $w $h

# The move loop: a press on the button starts its ripple; the title bar is taken at once and
# held still. The ripple runs its course and leaves the frame of one press with the pointer
# away, which a window stopped at the press's first frame would not show.
xdotool mousemove $((left + w - 44)) $((top + h - 44)) click 1
xdotool mousemove $((left + 200)) $((top - 12)) mousedown 1
expect_window_shows "$render" "$out" mid_move $w $h 1 1
before=$left
xdotool mousemove $((left + 230)) $((top - 12)) mouseup 1
read_client_area
# Wine's loop may take the one motion more than once on a loaded machine: the window must have
# followed the pointer to the right, not by exactly its 30 pixels.
[ "$left" -gt "$before" ] || fail "the move loop left the window at $left, not right of $before"

# DPI changes: the window keeps its logical size at each scale.
for dpi in 192 144 96; do
  "$wine" "$probe" dpi "$dpi" | tr -d '\r'
  scale=$(bc <<<"scale=2; $dpi / 96")
  scale=${scale%.00}
  pw=$(bc <<<"$w * $dpi / 96") ph=$(bc <<<"$h * $dpi / 96")
  expect_client_size "$pw" "$ph"
  expect_window_shows "$render" "$out" "dpi_$dpi" $w $h "$scale" 1
done

"$wine" "$probe" close
status=0
wait "$app" || status=$?
app=""
[ "$status" = 0 ] || fail "closing the window ended the program with status $status"
echo "closed: status 0"
echo "4 passed, 0 failed"
