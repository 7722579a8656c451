#!/usr/bin/env bash
# The real program under abuse in Xvfb: 10,000 clicks as fast as xdotool sends them (every one
# counted, memory flat), a storm of resizes between tiny and huge (the last frame right), a drag
# through sizes up and down (every frame right), the window closed mid-ripple and mid-tooltip
# (status 0), a server without shared memory (every frame right), and no display at all (one
# clear line, non-zero status, no hang).
#   stress_test.sh BRINDEL_DEMO RENDER_TOOL CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 close_window=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_display_for_app 1280x1024x24 "$out/xvfb.log"

launch() {
  "$demo" >"$out/app.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$out/app.log"
}


rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$app/status"; }

park() { xdotool mousemove --window "$window" 10 200; }

launch
xdotool mousemove --window "$window" 756 556
xdotool click --repeat 100 --delay 1 1
park
expect_window_shows "$render" "$out" after_100 800 600 1 100
rss_100=$(rss_kib)
start=$(date +%s.%N)
xdotool mousemove --window "$window" 756 556
xdotool click --repeat 9900 --delay 0 1
park
expect_window_shows "$render" "$out" after_10000 800 600 1 10000
echo "9,900 clicks sent in $(echo "$(date +%s.%N) - $start" | bc) s"
rss_10000=$(rss_kib)
# A flood leaves SDL's event queue as large as the most events that waited at once (about 20,000
# for 10,000 clicks, some 5 MB), and SDL keeps those entries; that follows the backlog, not the
# presses. Whether presses themselves cost memory is measured with clicks paced so that none
# wait: two batches of 2,000 after the floods, and the second must add nothing.
xdotool mousemove --window "$window" 756 556
xdotool click --repeat 10000 --delay 0 1
park
expect_window_shows "$render" "$out" after_20000 800 600 1 20000
rss_20000=$(rss_kib)
paced() {
  xdotool mousemove --window "$window" 756 556
  xdotool click --repeat 2000 --delay 2 1
  park
  expect_window_shows "$render" "$out" "after_$1" 800 600 1 "$1"
}
paced 22000
rss_22000=$(rss_kib)
paced 24000
rss_24000=$(rss_kib)
echo "resident memory (KiB) after 100 clicks: $rss_100; 10000: $rss_10000; 20000: $rss_20000;" \
  "22000: $rss_22000; 24000: $rss_24000"
if [ "${BRINDEL_SANITIZED:-}" = 1 ]; then
  echo "(sanitized build: AddressSanitizer's quarantine holds freed memory; LeakSanitizer checks at exit)"
else
  [ $((rss_24000 - rss_22000)) -le 128 ] ||
    fail "memory grew by $((rss_24000 - rss_22000)) KiB over 2000 paced presses"
fi

# Resizes as fast as they can be sent, from 1x1 to 5000x4000, then a last ordinary size.
seed=7
for _ in $(seq 300); do
  seed=$(((seed * 1103515245 + 12345) % 2147483648))
  w=$((1 + seed % 5000))
  seed=$(((seed * 1103515245 + 12345) % 2147483648))
  h=$((1 + seed % 4000))
  xdotool windowsize "$window" "$w" "$h"
done
xdotool windowsize "$window" 1 1
xdotool windowsize "$window" 640 480
expect_window_shows "$render" "$out" after_resizes 640 480 1 24000

# Then a drag's worth of sizes, growing and shrinking, odd ones among them, each shown whole:
# a resize repaints and presents only what moved or came into view, and keeps the rest.
xdotool windowmove "$window" 0 0
for size in 673x499 705x517 737x535 1000x700 1279x1023 1100x850 901x651 700x500 640x480; do
  xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  expect_window_shows "$render" "$out" "resized_$size" "${size%x*}" "${size#*x}" 1 24000
done

xdotool mousemove --window "$window" 596 436 click 1
close_expecting_zero "$close_window" "during a ripple"

# A server that shares no memory with its clients, as a remote one: SDL's window surface
# presents instead, at every size.
stop_xvfb
start_display_for_app 1280x1024x24 "$out/xvfb_without_shm.log" -extension MIT-SHM
launch
xdotool windowmove "$window" 0 0
for size in 900x700 640x480; do
  xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  expect_window_shows "$render" "$out" "without_shm_$size" "${size%x*}" "${size#*x}" 1 0
done
close_expecting_zero "$close_window" "without shared memory"

launch
xdotool mousemove --window "$window" 756 556
sleep 0.58
close_expecting_zero "$close_window" "while the tooltip fades in"

for env in "DISPLAY=" "SDL_VIDEODRIVER=nonexistent"; do
  status=0
  env "$env" timeout 20 "$demo" >"$out/nodisplay.out" 2>"$out/nodisplay.err" || status=$?
  [ "$status" != 0 ] && [ "$status" != 124 ] || fail "$env: status $status (124 is a hang)"
  grep -q '^brindel-demo: cannot open a window' "$out/nodisplay.err" ||
    fail "$env: no clear message: $(cat "$out/nodisplay.err")"
  echo "$env: status $status, '$(grep '^brindel-demo:' "$out/nodisplay.err")'"
done
echo "1 passed, 0 failed"
