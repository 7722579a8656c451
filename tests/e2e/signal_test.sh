#!/usr/bin/env bash
# SIGTERM and SIGINT end the real program within a second with status 0, whatever it is doing:
# idle, in the middle of a ripple, while the tooltip fades in, and once the ripple has faded with
# the pointer moved away (the loop then sleeps with nothing to wake it). Each exit is the orderly
# one, timed to the program's last X connection closed (see end_within_a_second).
#   signal_test.sh BRINDEL_DEMO OUTPUT_DIR
set -euo pipefail
demo=$1 out=$2
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_display_for_app 1280x1024x24 "$out/xvfb.log" -audit 2

# Starts the program, does what MOMENT says, sends SIGNAL and expects the program to end within a
# second with status 0.
#   end_with SIGNAL MOMENT
end_with() {
  local signal=$1 moment=$2
  "$demo" >"$out/app.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$out/app.log"
  xdotool mousemove --window "$window" 10 300
  sleep 0.3
  case $moment in
    idle) ;;
    mid-ripple) xdotool mousemove --window "$window" 756 556 click 1 sleep 0.05 ;;
    mid-tooltip) xdotool mousemove --window "$window" 756 556 sleep 0.58 ;;
    after-click-moved-away)
      xdotool mousemove --window "$window" 756 556 click 1 mousemove --window "$window" 10 300
      sleep 0.1
      ;;
  esac
  end_within_a_second "$signal" "$moment" "$out/app.log" orderly
}

for moment in idle mid-ripple mid-tooltip after-click-moved-away; do
  for signal in TERM INT; do end_with "$signal" "$moment"; done
done
echo "1 passed, 0 failed"
