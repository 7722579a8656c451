#!/usr/bin/env bash
# Memory while the window is resized, for build/brindel-demo under Xvfb: random sizes between
# 300x200 and 3000x2000 for SECONDS (default 300), then back at 800x600 and idle; then every
# width from 300 to 3000 in steps of STEP (default 1) at 800 px high, and back again. Resident
# memory (VmRSS) and its peak (the kernel's own VmHWM) are read from /proc once a second; growth
# is the peak's, over the last two minutes (the last half of a shorter run).
# Prints one table with a column per program; several programs (a build before a change and
# after it) are measured one after the other in the same run.
#   bash bench/soak.sh [SECONDS] [STEP]
# BRINDEL_SOAK_PROGRAMS lists the programs (default: build/brindel-demo); BRINDEL_SOAK_SEED seeds
# the sizes (the same for every program); BRINDEL_SOAK_IDLE is the idle time in seconds (10).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-300}
step=${2:-1}
read -r -a programs <<<"${BRINDEL_SOAK_PROGRAMS:-$root/build/brindel-demo}"
seed=${BRINDEL_SOAK_SEED:-17}
idle=${BRINDEL_SOAK_IDLE:-10}
# The growth at the end is read over the last two minutes, or the last half of a shorter run.
tail_seconds=$((seconds / 2 < 120 ? seconds / 2 : 120))
work=$(mktemp -d)

source "$root/tests/e2e/common.sh"
running=""
trap '[ -z "$running" ] || kill "$running" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT

# Resident memory or its peak so far, in kB, of process PID.
resident() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
peak() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k * 1024 / 1e6}'; }

# One second of random sizes as xdotool commands for WINDOW: 20 sizes, 50 ms apart.
random_sizes() {
  local window=$1 i
  for i in $(seq 20); do
    echo windowsize "$window" $((300 + (RANDOM * 32768 + RANDOM) % 2701)) \
      $((200 + (RANDOM * 32768 + RANDOM) % 1801)) sleep 0.05
  done
}

# Widths FROM to 3000 in steps of STEP at 800 px high, 20 of them as xdotool commands.
widths() {
  local window=$1 from=$2 w
  for w in $(seq "$from" "$step" $((from + 19 * step))); do
    [ "$w" -le 3000 ] && echo windowsize "$window" "$w" 800 sleep 0.02
  done
}

# Back at 800x600, idle for a while: resident memory then, in kB.
settle() {
  xdotool windowsize "$window" 800 600
  sleep "$idle"
  resident "$1"
}

# Writes NAME's figures, one a line, to $work/NAME.
soak() {
  local program=$1 name=$2 pid start t rss w
  "$program" >"$work/$name.log" 2>&1 &
  pid=$!
  running=$pid
  wait_for_window "Brindel Demo" "$pid" "$work/$name.log"
  xdotool windowmove "$window" 0 0 windowsize "$window" 800 600
  sleep "$idle"
  start=$(resident "$pid")
  RANDOM=$seed
  : >"$work/$name.series"
  for t in $(seq "$seconds"); do
    # shellcheck disable=SC2046  # the commands are words for xdotool
    xdotool $(random_sizes "$window")
    kill -0 "$pid" 2>/dev/null || fail "$name ended during the random sizes: $(cat "$work/$name.log")"
    echo "$t $(resident "$pid") $(peak "$pid")" >>"$work/$name.series"
  done
  local random_peak grown low high back sweep_top=0
  random_peak=$(peak "$pid")
  # Resident memory at any moment is mostly the frame and the host's copy of it at the size of
  # the moment; what grows without bound raises the peak, which the largest sizes set early.
  grown=$(awk -v from=$((seconds - tail_seconds)) '$1 == from {a = $3} {b = $3} END {print b - a}' \
    "$work/$name.series")
  low=$(awk -v from=$((seconds - tail_seconds)) '$1 >= from {print $2}' "$work/$name.series" |
    sort -n | head -n 1)
  high=$(awk -v from=$((seconds - tail_seconds)) '$1 >= from {print $2}' "$work/$name.series" |
    sort -n | tail -n 1)
  back=$(settle "$pid")
  for ((w = 300; w <= 3000; w += 20 * step)); do
    # shellcheck disable=SC2046
    xdotool $(widths "$window" "$w")
    rss=$(resident "$pid")
    [ "$rss" -le "$sweep_top" ] || sweep_top=$rss
  done
  kill -0 "$pid" 2>/dev/null || fail "$name ended during the sweep: $(cat "$work/$name.log")"
  local swept_back
  swept_back=$(settle "$pid")
  printf '%s\n' "$start" "$random_peak" "$grown" "$low" "$high" "$back" "$sweep_top" \
    "$swept_back" >"$work/$name"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  running=""
}

start_xvfb 3200x2200x24 /dev/null
names=()
for i in "${!programs[@]}"; do
  names+=("p$i")
  soak "${programs[$i]}" "p$i"
done

# Row ROW of every program's figures, in MB, then the goal.
row() {
  local label=$1 index=$2 goal=$3 relative=${4:-} line name start value
  line="| $label |"
  for name in "${names[@]}"; do
    value=$(sed -n "${index}p" "$work/$name")
    start=$(sed -n 1p "$work/$name")
    if [ -n "$relative" ]; then
      line+=" $(mb "$value") ($(awk -v d=$((value - start)) 'BEGIN {printf "%+.1f", d * 1024 / 1e6}')) |"
    else
      line+=" $(mb "$value") |"
    fi
  done
  echo "$line $goal |"
}
header="| MB (10^6 bytes) |"
rule="| --- |"
for p in "${programs[@]}"; do
  header+=" $p |"
  rule+=" --- |"
done
echo "$header goal |"
echo "$rule --- |"
row "resident at 800x600, idle, at start" 1 ""
row "peak resident over ${seconds} s of random sizes (VmHWM)" 2 "under 100"
row "growth of that peak over the last ${tail_seconds} s" 3 "under 2"
row "lowest resident over the last ${tail_seconds} s" 4 ""
row "highest resident over the last ${tail_seconds} s" 5 ""
row "back at 800x600, idle ${idle} s (from start)" 6 "within 10 of start" relative
row "highest resident over widths 300 to 3000, step ${step}" 7 ""
row "back at 800x600 after the widths, idle ${idle} s (from start)" 8 "within 10 of start" relative
