#!/usr/bin/env bash
# Instances of the program started one after another, with no window manager and under openbox:
# each new window opens down and right of the one it would cover, by the title bar's height
# (openbox's) or, where nothing frames windows, by a common title bar's, so that no window hides
# another and a screen reader tells them apart. Each window is still whole on the screen. With
# `wine`, the Windows build under Wine, stepping by the title bar Windows draws.
#   two_instances_test.sh BRINDEL_DEMO OUTPUT_DIR [wine]
set -euo pipefail
demo=$1 out=$2 under=${3:-}
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
[ "$under" != wine ] || start_wine "$out"
instances=()
end_instances() {
  for pid in "${instances[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  end_app_and_display
}

# The program's shown windows, one a line.
shown_windows() { xdotool search --onlyvisible --name '^Brindel Demo$' 2>/dev/null || true; }

# Starts one more instance and sets $window to its window once shown; its output goes to LOG.
#   start_instance LOG
start_instance() {
  if [ "$under" != wine ]; then
    "$demo" >"$1" 2>&1 &
    instances+=($!)
    wait_for_window_of "Brindel Demo" "${instances[-1]}" "$1"
    return 0
  fi
  # Wine's process is not the window's: the new window is the one not shown before.
  local before
  before=$(shown_windows)
  "$wine" "$demo" >"$1" 2>&1 &
  instances+=($!)
  for _ in $(seq 300); do
    window=$(shown_windows | grep -vxF "${before:-none}" | head -n 1 || true)
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  fail "no window of instance ${#instances[@]} appeared in 30 s: $(cat "$1")"
}

# Sets $origin to WINDOW's client area's top left corner on the screen, as X and Y, once it has
# settled where the window manager puts it.
#   settled_origin WINDOW
settled_origin() {
  local before="" now
  for _ in $(seq 50); do
    now=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
      END {print x, y}')
    [ "$now" = "$before" ] && break
    before=$now
    sleep 0.2
  done
  origin=$now
}

#   desktop        window manager   step between instances (px)
desktops=(
  "no-manager     none             24"
  "openbox        openbox          frame"
)
# Under Wine the step is the title bar's height as Windows reckons it, whatever draws the frame.
[ "$under" != wine ] || desktops=("wine-no-manager none title-bar" "wine-openbox openbox title-bar")
for desktop in "${desktops[@]}"; do
  read -r name manager step <<<"$desktop"
  start_display_for_app 1280x1024x24 "$out/xvfb_$name.log"
  trap end_instances EXIT
  [ "$manager" = none ] || start_openbox "$out/openbox_$name.log"
  [ "$under" != wine ] || [ -f "$WINEPREFIX/system.reg" ] || boot_wine "$out"
  origins=()
  for n in 1 2 3; do
    start_instance "$out/app_${name}_$n.log"
    settled_origin "$window"
    origins+=("$origin")
    # Every window whole on the screen.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    read -r x y <<<"$origin"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + WIDTH)) -le 1280 ] && [ $((y + HEIGHT)) -le 1024 ] ||
      fail "$name: instance $n's window, ${WIDTH}x$HEIGHT at $origin, is not whole on the screen"
  done
  if [ "$step" = title-bar ]; then
    read -r x y <<<"${origins[1]}"
    read -r px py <<<"${origins[0]}"
    step=$((x - px))
    [ "$step" -gt 0 ] || fail "$name: instance 2 opened at $x,$y, not right of $px,$py"
  elif [ "$step" = frame ]; then
    # The title bar's height, as openbox tells it: the top of its frame around the window.
    step=$(xprop -id "$window" -notype _NET_FRAME_EXTENTS | sed -n 's/.*= *\(.*\)/\1/p' |
      awk -F', *' '{print $3}')
    [ -n "$step" ] && [ "$step" -gt 0 ] || fail "$name: openbox gives the window no title bar"
  fi
  for n in 2 3; do
    read -r x y <<<"${origins[$((n - 1))]}"
    read -r px py <<<"${origins[$((n - 2))]}"
    [ $((x - px)) = "$step" ] && [ $((y - py)) = "$step" ] ||
      fail "$name: instance $n opened at $x,$y, not $step px down and right of $px,$py"
  done
  echo "$name: three instances at ${origins[0]}, ${origins[1]} and ${origins[2]}, $step px apart"
  end_instances
  instances=()
done
echo "1 passed, 0 failed"
