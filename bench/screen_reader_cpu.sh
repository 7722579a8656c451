#!/usr/bin/env bash
# What a press costs the program while Orca listens: the process CPU per click over 200 clicks
# (15 ms apart, as bench/run.sh clicks), counted until the program has answered everything Orca
# asked about them, and Orca's own CPU over the same time. Builds are measured in turn, ROUNDS
# times, in one session of Debian's Orca (tests/e2e/orca_session.sh), so that a busy machine
# weighs on each alike; prints one line a run and the median of each build.
#   screen_reader_cpu.sh ROUNDS BUILD_DIR...
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../tests/e2e/common.sh"
source "$here/../tests/e2e/orca_session.sh"
in_orca_session "$0" "$@"
rounds=$1
shift
builds=("$@")
work=$(mktemp -d)
start_display_for_app 1024x768x24 "$work/xvfb.log"
openbox=""
trap 'end_orca_session; [ -z "$openbox" ] || kill "$openbox" 2>/dev/null || true; end_app_and_display' EXIT
# A window manager, as a desktop has, which gives windows their focus and activation.
start_openbox "$work/openbox.log"
start_orca "$work"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Waits until PID has used no CPU for a second (at most a minute): Orca asks about a change a
# while after it.
settle() {
  local last now
  last=$(ticks "$1")
  for _ in $(seq 60); do
    sleep 1
    now=$(ticks "$1")
    [ "$now" = "$last" ] && return 0
    last=$now
  done
}

measure() {
  local build=$1 log=$work/app.log c0 c1 o0 o1
  "$build/brindel-demo" >"$log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$log"
  xdotool windowfocus --sync "$window"
  xdotool mousemove --window "$window" 756 556
  settle "$app"
  c0=$(ticks "$app") o0=$(ticks "$orca")
  xdotool click --repeat 200 --delay 15 1
  settle "$app"
  c1=$(ticks "$app") o1=$(ticks "$orca")
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
  # Clock ticks of 10 ms over 200 clicks: ms per click is ticks / 20.
  awk -v b="$build" -v c=$((c1 - c0)) -v o=$((o1 - o0)) \
    'BEGIN {printf "%s %.2f %.2f\n", b, c / 20, o / 20}' | tee -a "$work/runs"
}

echo "build, program's CPU per click (ms), Orca's (ms)"
for _ in $(seq "$rounds"); do
  for build in "${builds[@]}"; do measure "$build"; done
done
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for build in "${builds[@]}"; do
  echo "median $build: program $(awk -v b="$build" '$1 == b {print $2}' "$work/runs" | median)" \
    "ms, Orca $(awk -v b="$build" '$1 == b {print $3}' "$work/runs" | median) ms per click"
done
rm -rf "$work"
