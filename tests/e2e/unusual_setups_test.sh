#!/usr/bin/env bash
# The real program where the developer's desktop is not: a 30-bit X server, with and without
# shared memory (the window takes the server's 24-bit TrueColor visual and shows the headless
# frame); SDL's dummy and offscreen drivers, asked for by name (idle means asleep there too);
# and too little memory for the frame of a window grown step by step (the screen shows a correct
# frame, whole or clipped to its top left with one note saying so, or the program ends with the
# reason, never an old frame).
#   unusual_setups_test.sh BRINDEL_DEMO RENDER_TOOL OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 out=$3
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

launch() {
  "$demo" >"$out/app.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$out/app.log"
  xdotool windowmove "$window" 0 0
}

for extension in "" MIT-SHM; do
  start_display_for_app 1024x768x30 "$out/xvfb_30.log" ${extension:+-extension "$extension"}
  launch
  expect_window_shows "$render" "$out" "depth_30${extension:+_without_$extension}" 800 600 1 0
  kill "$app"
  wait "$app" || true
  app=""
  stop_xvfb
done

# Wake-ups of all the process's threads over 2 s, while nothing happens.
#   idle_wake_ups PID
idle_wake_ups() {
  local before after
  before=$(cat "/proc/$1/task/"*/status | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}')
  sleep 2
  after=$(cat "/proc/$1/task/"*/status | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}')
  echo $((after - before))
}
for driver in dummy offscreen; do
  SDL_VIDEODRIVER=$driver "$demo" >"$out/$driver.log" 2>&1 &
  app=$!
  sleep 2 # its first frame, on a loaded machine
  kill -0 "$app" 2>/dev/null || fail "$driver: the program ended: $(cat "$out/$driver.log")"
  wake_ups=$(idle_wake_ups "$app")
  kill "$app"
  status=0
  wait "$app" || status=$?
  app=""
  [ "$wake_ups" -lt 20 ] || fail "$driver: $wake_ups wake-ups in 2 s while idle"
  [ "$status" = 0 ] || fail "$driver: SIGTERM ended the program with status $status"
  echo "$driver: $wake_ups wake-ups in 2 s while idle; SIGTERM: status 0"
done

if [ "${BRINDEL_SANITIZED:-}" = 1 ]; then
  echo "(sanitized build: AddressSanitizer reserves terabytes of address space, so a limit on" \
    "virtual memory cannot apply; the low-memory case runs in the optimised build)"
  echo "1 passed, 0 failed"
  exit 0
fi

# The limit is the program's own address space at its first frame and 32 MiB more: enough to
# start, too little for the storage of a 2500x1800 frame with the window's shared image beside
# it (18 MB each, and the old ones held while they are replaced).
start_display_for_app 2600x1900x24 "$out/xvfb_memory.log"
launch
baseline=$(awk '/^VmPeak/ {print $2}' "/proc/$app/status")
kill "$app"
wait "$app" || true
limit=$((baseline + 32 * 1024))
(
  ulimit -v "$limit"
  exec "$demo"
) >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool windowmove "$window" 0 0
for size in 1000x750 1200x900 1400x1050 1600x1200 1800x1350 2000x1500 2500x1800; do
  xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  sleep 0.5
  kill -0 "$app" 2>/dev/null || break
done
echo "memory limited to $limit KiB (its first frame took $baseline)"
if ! kill -0 "$app" 2>/dev/null; then
  status=0
  wait "$app" || status=$?
  app=""
  said=$(grep '^brindel-demo: cannot draw into the window: .' "$out/app.log" || true)
  [ "$status" = 1 ] && [ -n "$said" ] ||
    fail "short of memory, the program ended with status $status: $(cat "$out/app.log")"
  echo "short of memory: status 1, '$said'"
  echo "1 passed, 0 failed"
  exit 0
fi
notes=$(grep -c '^brindel: no memory for the window' "$out/app.log" || true)
[ "$notes" = 1 ] ||
  fail "the limit must leave memory short, said once on stderr; $notes notes: $(cat "$out/app.log")"
drawn=$(sed -n 's/^brindel: no memory .* drawing \([0-9]*x[0-9]*\) of them.*/\1/p' "$out/app.log")
echo "short of memory: '$(grep '^brindel: no memory' "$out/app.log")'"
# What the note says is drawn must be the headless frame's top left, whatever came before it.
"$render" render 2500 1800 1 0 "$out/headless_whole.png"
convert "$out/headless_whole.png" -crop "$drawn+0+0" +repage "$out/headless_low_memory.png"
capture_window() { import -window "$window" -crop "$drawn+0+0" +repage "$1"; }
expect_window_shows_drawn() {
  for _ in $(seq 40); do
    capture_window "$out/window_low_memory.png"
    if "$render" compare "$out/window_low_memory.png" "$out/headless_low_memory.png" 8 24 \
      "$out/diff_low_memory.png" >"$out/compare_low_memory.txt"; then
      echo "low memory, its $drawn pixels: $(cat "$out/compare_low_memory.txt")"
      return 0
    fi
    sleep 0.25
  done
  fail "short of memory, the window's top left $drawn is not the headless frame's:" \
    "$(cat "$out/compare_low_memory.txt")"
}
expect_window_shows_drawn
echo "1 passed, 0 failed"
