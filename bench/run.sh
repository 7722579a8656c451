#!/usr/bin/env bash
# Whole-process figures for build/brindel-demo against build/bench/bare-baseline (the same screen
# on the bare libraries), measured interleaved in one run under Xvfb: time to first frame, peak
# resident memory, process CPU and wake-ups per click over 200 clicks, CPU and wake-ups while
# idle, and input latency: from a press to the first drawing, and from a release to the new count
# shown, over paced clicks (bench/latency_probe.cpp).
# Then, against bench/minimal-surface (a window that only fills SDL's window surface and presents
# it), process CPU per step of a resize sweep: 60 sizes from 1920x1080 to 3840x2160, one every
# 16 ms, on a screen that holds the largest.
# Prints a table with the ratios and writes docs/bench.png.
#   bash bench/run.sh [ROUNDS] [resize]   (after bash tools/test.sh, or a build of the targets)
# With `resize` it measures the sweep only, ROUNDS times each program (default 5).
# BRINDEL_BUILD names another build folder than build/; BRINDEL_LATENCY_RUNS (3) and
# BRINDEL_LATENCY_CLICKS (100) size the latency runs; BRINDEL_SWEEP_ROUNDS (5) the sweeps;
# BRINDEL_BENCH_PLOT puts the plot elsewhere.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-15}
only=${2:-}
build=${BRINDEL_BUILD:-$root/build}
ours=$build/brindel-demo
bare=$build/bench/bare-baseline
probe=$build/bench/latency-probe
minimal=$build/bench/minimal-surface
latency_runs=${BRINDEL_LATENCY_RUNS:-3}
latency_clicks=${BRINDEL_LATENCY_CLICKS:-100}
sweep_rounds=${BRINDEL_SWEEP_ROUNDS:-5}
[ "$only" != resize ] || sweep_rounds=${1:-5}
plot=${BRINDEL_BENCH_PLOT:-$root/docs/bench.png}
work=$(mktemp -d)
# Preloaded for the time to the first frame: ends a program once its first frame is shown.
first_frame_exit=$build/bench/first-frame-exit.so
[ -x "$ours" ] && [ -x "$bare" ] && [ -x "$probe" ] && [ -x "$minimal" ] &&
  [ -f "$first_frame_exit" ] ||
  cmake --build "$build" --target brindel-demo bare-baseline latency-probe minimal-surface \
    first-frame-exit >/dev/null

source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/common.sh"
running=""
# errexit holds in the trap too: with no program running, a bare kill would fail and end the
# trap before the server and the scratch folder are gone.
trap '[ -z "$running" ] || kill "$running" 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
cpu_ns() {
  [ -e "/proc/$1/schedstat" ] || { echo "the program ended early: $(cat "$work"/*.log)" >&2; exit 1; }
  awk '{print $1}' "/proc/$1/schedstat"
}
# Ends a program with SIGTERM; one that outlives it by 10 s is reported and killed, so that a run
# cannot hang on it.
stop() {
  local pid=$1 name=$2
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "note: $name was still running 10 s after SIGTERM; killed" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  running=""
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wakeups() { awk '/^voluntary_ctxt_switches/ {v=$2} /^nonvoluntary_ctxt_switches/ {n=$2} END {print v+n}' "/proc/$1/status"; }

# Time from exec until the program has shown its first frame and been ended, and its peak RSS.
startup() {
  local program=$1 name=$2 t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" env LD_PRELOAD="$first_frame_exit" "$program" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo "$(((t1 - t0) / 1000)) $(cat "$work/rss")" >>"$work/startup_$name"
}

# CPU per click over 200 clicks (ripples and all), then CPU and wake-ups over 5 s of idling.
clicks() {
  local program=$1 name=$2 caption=$3 pid window c0 c1 t0 t1 w0 w1
  "$program" >"$work/$name.log" 2>&1 &
  pid=$!
  running=$pid
  wait_for_window "$caption" "$pid" "$work/$name.log"
  xdotool mousemove --window "$window" 756 556
  sleep 1
  c0=$(cpu_ns "$pid") w0=$(wakeups "$pid")
  xdotool click --repeat 200 --delay 15 1
  sleep 1
  c1=$(cpu_ns "$pid") w1=$(wakeups "$pid")
  echo "$(((c1 - c0) / 200000)) $(awk -v w=$((w1 - w0)) 'BEGIN {printf "%.1f", w / 200}')" \
    >>"$work/click_$name"
  t0=$(ticks "$pid") w0=$(wakeups "$pid")
  sleep 5
  t1=$(ticks "$pid") w1=$(wakeups "$pid")
  echo "$((t1 - t0)) $((w1 - w0))" >>"$work/idle_$name"
  stop "$pid" "$name"
}

# Input latency over paced clicks, every run with its own seed and both programs with the same.
# The bare program draws nothing for a press unless asked to shade its button.
latency() {
  local program=$1 name=$2 caption=$3 seed=$4 pid report
  BRINDEL_SHADE_PRESSED=1 "$program" >"$work/$name.log" 2>&1 &
  pid=$!
  running=$pid
  wait_for_window "$caption" "$pid" "$work/$name.log"
  report=$("$probe" --name "$caption" --clicks "$latency_clicks" --seed "$seed" \
    --samples "$work/latency_$name") || fail "latency-probe failed on $name"
  kill -0 "$pid" 2>/dev/null || fail "$name ended during the clicks: $(cat "$work/$name.log")"
  # Timeouts, and drawings while nothing happened, which would pass for answers to clicks.
  echo "$report" | awk '/_timeouts/ {t[$1] = $2} /^idle_drawings/ {i = $2}
    END {print t["press_timeouts"] + 0, t["release_timeouts"] + 0, i + 0}' >>"$work/checks_$name"
  stop "$pid" "$name"
}

# All of a process's threads: the CPU it used, user and system, in nanoseconds.
process_cpu_ns() {
  [ -e "/proc/$1/schedstat" ] || { echo "the program ended early: $(cat "$work"/*.log)" >&2; exit 1; }
  cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {print sum}'
}

# The sweep's steps as xdotool commands for WINDOW, from step FIRST to LAST of 0 to 59, each
# followed by 16 ms; one xdotool runs them all, so the steps come on time.
sweep_commands() {
  local window=$1 first=$2 last=$3 i
  for i in $(seq "$first" "$last"); do
    echo windowsize "$window" $((1920 + i * 1920 / 59)) $((1080 + i * 1080 / 59)) sleep 0.016
  done
}

# CPU per step over the sweep and over its last 15 steps (3392x1908 to 3840x2160), in us. The
# program starts at 1920x1080 in the screen's corner and settles; a pause before the last 15
# steps lets the CPU be read between them.
sweep() {
  local program=$1 name=$2 caption=$3 pid c0 c1 c2
  "$program" >"$work/$name.log" 2>&1 &
  pid=$!
  running=$pid
  wait_for_window "$caption" "$pid" "$work/$name.log"
  xdotool windowmove "$window" 0 0 windowsize "$window" 1920 1080
  sleep 1
  c0=$(process_cpu_ns "$pid")
  # shellcheck disable=SC2046  # the commands are words for xdotool
  xdotool $(sweep_commands "$window" 0 44)
  sleep 0.5
  c1=$(process_cpu_ns "$pid")
  # shellcheck disable=SC2046
  xdotool $(sweep_commands "$window" 45 59)
  sleep 1
  c2=$(process_cpu_ns "$pid")
  echo "$(((c2 - c0) / 60000)) $(((c2 - c1) / 15000))" >>"$work/sweep_$name"
  stop "$pid" "$name"
}

if [ "$only" != resize ]; then
  start_xvfb 1280x1024x24 "/dev/null"
  for _ in $(seq "$rounds"); do
    startup "$ours" ours
    startup "$bare" bare
  done
  for _ in 1 2 3 4 5; do
    clicks "$ours" ours "Brindel Demo"
    clicks "$bare" bare "Bare Baseline"
  done
  for run in $(seq "$latency_runs"); do
    latency "$ours" ours "Brindel Demo" "$run"
    latency "$bare" bare "Bare Baseline" "$run"
  done
  stop_xvfb
fi
start_xvfb 3840x2160x24 "/dev/null"
for _ in $(seq "$sweep_rounds"); do
  sweep "$ours" ours "Brindel Demo"
  sweep "$minimal" minimal "Minimal Surface"
done

figure() { awk "{print \$$2}" "$work/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (a != "-" && b > 0 ? "%.2f" : "-"), a / b}'; }
ms() { awk -v v="$1" 'BEGIN {printf "%.1f", v / 1000}'; }
step_ours=$(figure sweep_ours 1) step_minimal=$(figure sweep_minimal 1)
end_ours=$(figure sweep_ours 2) end_minimal=$(figure sweep_minimal 2)
best_step_ours=$(sort -n "$work/sweep_ours" | head -n 1 | cut -d ' ' -f 1)
best_step_minimal=$(sort -n "$work/sweep_minimal" | head -n 1 | cut -d ' ' -f 1)
sweep_table="| process CPU per resize step, ms (60 sizes, 1920x1080 to 3840x2160, 16 ms apart; $sweep_rounds runs) | $(ms "$step_ours") | $(ms "$step_minimal") | $(ratio "$step_ours" "$step_minimal") | at most 8 ms |
| the same, fastest run | $(ms "$best_step_ours") | $(ms "$best_step_minimal") | $(ratio "$best_step_ours" "$best_step_minimal") | at most 8 ms |
| the same, its last 15 steps (3392x1908 to 3840x2160) | $(ms "$end_ours") | $(ms "$end_minimal") | $(ratio "$end_ours" "$end_minimal") | at most 8 ms |"
if [ "$only" = resize ]; then
  echo "| figure (median) | brindel-demo | minimal SDL surface | ratio | goal |"
  echo "| --- | --- | --- | --- | --- |"
  echo "$sweep_table"
  exit 0
fi

first_ours=$(figure startup_ours 1) first_bare=$(figure startup_bare 1)
rss_ours=$(figure startup_ours 2) rss_bare=$(figure startup_bare 2)
click_ours=$(figure click_ours 1) click_bare=$(figure click_bare 1)
woken_ours=$(figure click_ours 2) woken_bare=$(figure click_bare 2)
# On a shared machine other programs only ever add to a run's CPU time, and a busy moment costs
# the bare program's many round trips to the X server more than it costs us; the fastest run of
# each is the one least disturbed.
fastest() { sort -n "$work/$1" | head -n 1 | cut -d ' ' -f 1; }
best_ours=$(fastest click_ours) best_bare=$(fastest click_bare)
idle_ours=$(figure idle_ours 1) idle_bare=$(figure idle_bare 1)
wake_ours=$(figure idle_ours 2) wake_bare=$(figure idle_bare 2)
# Latency figures pool every run's clicks; the 95th percentile is by nearest rank.
samples() { awk -v k="$2" '$1 == k {print $2}' "$work/latency_$1" 2>/dev/null | sort -n; }
lat_median() {
  samples "$1" "$2" | awk '{v[NR]=$1} END {if (!NR) print "-"; else printf "%.2f",
    (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'
}
lat_p95() {
  samples "$1" "$2" | awk '{v[NR]=$1} END {r = int(0.95 * NR); if (r < 0.95 * NR) r++;
    if (!NR) print "-"; else printf "%.2f", v[r]}'
}
press_ours=$(lat_median ours press) press_bare=$(lat_median bare press)
press95_ours=$(lat_p95 ours press) press95_bare=$(lat_p95 bare press)
release_ours=$(lat_median ours release) release_bare=$(lat_median bare release)
release95_ours=$(lat_p95 ours release) release95_bare=$(lat_p95 bare release)
checks() { awk '{p += $1; r += $2; i += $3} END {printf "%d / %d / %d", p, r, i}' "$work/checks_$1"; }
checks_ours=$(checks ours) checks_bare=$(checks bare)

cat <<TABLE
| figure (median) | brindel-demo | bare libraries | ratio | goal |
| --- | --- | --- | --- | --- |
| time to first frame, ms | $(awk -v v="$first_ours" 'BEGIN {printf "%.1f", v / 1000}') | $(awk -v v="$first_bare" 'BEGIN {printf "%.1f", v / 1000}') | $(ratio "$first_ours" "$first_bare") | at most 1.2 |
| peak resident memory, MiB | $(awk -v v="$rss_ours" 'BEGIN {printf "%.1f", v / 1024}') | $(awk -v v="$rss_bare" 'BEGIN {printf "%.1f", v / 1024}') | $(ratio "$rss_ours" "$rss_bare") | at most 1.25 |
| process CPU per click, us | $click_ours | $click_bare | $(ratio "$click_ours" "$click_bare") | at most 1.25 |
| the same, fastest of 5 runs | $best_ours | $best_bare | $(ratio "$best_ours" "$best_bare") | at most 1.25 |
| wake-ups per click | $woken_ours | $woken_bare | $(ratio "$woken_ours" "$woken_bare") | |
| CPU ticks while idle for 5 s | $idle_ours | $idle_bare | | 0 |
| wake-ups while idle for 5 s | $wake_ours | $wake_bare | | 0 |
| press to first drawing, ms (median) | $press_ours | $press_bare | $(ratio "$press_ours" "$press_bare") | at most 2 |
| press to first drawing, ms (95th percentile) | $press95_ours | $press95_bare | $(ratio "$press95_ours" "$press95_bare") | at most 16 ms |
| release to new count, ms (median) | $release_ours | $release_bare | $(ratio "$release_ours" "$release_bare") | at most 2 |
| release to new count, ms (95th percentile) | $release95_ours | $release95_bare | $(ratio "$release95_ours" "$release95_bare") | at most 16 ms |
| timeouts (press / release) / drawings while idle, of $((latency_runs * latency_clicks)) clicks | $checks_ours | $checks_bare | | 0 / 0 / 0 |

| figure (median) | brindel-demo | minimal SDL surface | ratio | goal |
| --- | --- | --- | --- | --- |
$sweep_table
TABLE

# A small bar chart of the three ratios against their goals.
font=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
bars=()
labels=("first frame" "peak memory" "CPU per click")
values=("$(ratio "$first_ours" "$first_bare")" "$(ratio "$rss_ours" "$rss_bare")" "$(ratio "$click_ours" "$click_bare")")
goals=(1.2 1.25 1.25)
for i in 0 1 2; do
  y=$((40 + i * 50))
  # Bars past 1.6x are cut short; the label still gives the figure, right of the goal's mark.
  w=$(awk -v v="${values[$i]}" 'BEGIN {w = v * 200; printf "%d", (w > 320 ? 320 : w)}')
  g=$(awk -v v="${goals[$i]}" 'BEGIN {printf "%d", 150 + v * 200}')
  bars+=(-fill '#2196F3' -draw "rectangle 150,$y $((150 + w)),$((y + 28))"
         -fill '#E53935' -draw "rectangle $g,$((y - 4)) $((g + 2)),$((y + 32))"
         -fill black -annotate "+10+$((y + 20))" "${labels[$i]}"
         -annotate "+$(( (160 + w > g + 10 ? 160 + w : g + 10) ))+$((y + 20))" "${values[$i]}x")
done
convert -size 520x200 xc:white -font "$font" -pointsize 14 \
  -fill black -annotate +10+22 "brindel-demo / bare libraries (red: goal)" \
  -fill '#BDBDBD' -draw "rectangle 349,30 350,190" "${bars[@]}" "$plot"
echo "plot: $plot"
