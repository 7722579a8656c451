#!/usr/bin/env bash
# Whole-process figures for build/brindel-demo against build/bench/bare-baseline (the same screen
# on the bare libraries), measured interleaved in one run under Xvfb: time to first frame, peak
# resident memory, process CPU and wake-ups per click over 200 clicks, CPU and wake-ups while
# idle with the resident memory settled at by then, and input latency: from a press to the first
# drawing, and from a release to the new count shown, over paced clicks (bench/latency_probe.cpp).
# Then, against bench/minimal-surface (a window that only fills SDL's window surface and presents
# it), process CPU per step of a resize sweep: 60 sizes from 1920x1080 to 3840x2160, one every
# 16 ms, on a screen that holds the largest.
# Prints a table with the ratios and writes docs/bench.png.
#   bash bench/run.sh [ROUNDS] [resize]   (after bash tools/test.sh, or a build of the targets)
# With `resize` it measures the sweep only, ROUNDS times each program (default 5).
# BRINDEL_BUILD names another build folder than build/; BRINDEL_LATENCY_RUNS (3) and
# BRINDEL_LATENCY_CLICKS (100) size the latency runs; BRINDEL_SWEEP_ROUNDS (5) the sweeps;
# BRINDEL_BENCH_PLOT puts the plot elsewhere.
# BRINDEL_BENCH_BEFORE names a second build folder, whose brindel-demo is measured in the same
# interleaved run, every figure of it beside ours with its own ratio against the same bare
# programs (those of BRINDEL_BUILD) and ours against it: a change's figures before and after,
# under the same load. The plot shows ours only.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-15}
only=${2:-}
build=${BRINDEL_BUILD:-$root/build}
before_build=${BRINDEL_BENCH_BEFORE:-}
declare -A program=([ours]=$build/brindel-demo [bare]=$build/bench/bare-baseline
  [minimal]=$build/bench/minimal-surface)
declare -A caption=([ours]="Brindel Demo" [before]="Brindel Demo" [bare]="Bare Baseline"
  [minimal]="Minimal Surface")
probe=$build/bench/latency-probe
# The builds of the program measured, each against the same bare programs.
demos=(ours)
if [ -n "$before_build" ]; then
  program[before]=$before_build/brindel-demo
  demos+=(before)
  [ -x "${program[before]}" ] || {
    echo "BRINDEL_BENCH_BEFORE: no program at ${program[before]}; build it with" \
      "cmake --build $before_build --target brindel-demo" >&2
    exit 1
  }
fi
latency_runs=${BRINDEL_LATENCY_RUNS:-3}
latency_clicks=${BRINDEL_LATENCY_CLICKS:-100}
sweep_rounds=${BRINDEL_SWEEP_ROUNDS:-5}
[ "$only" != resize ] || sweep_rounds=${1:-5}
plot=${BRINDEL_BENCH_PLOT:-$root/docs/bench.png}
# Preloaded for the time to the first frame: ends a program once its first frame is shown.
first_frame_exit=$build/bench/first-frame-exit.so
[ -x "${program[ours]}" ] && [ -x "${program[bare]}" ] && [ -x "$probe" ] &&
  [ -x "${program[minimal]}" ] && [ -f "$first_frame_exit" ] ||
  cmake --build "$build" --target brindel-demo bare-baseline latency-probe minimal-surface \
    first-frame-exit >/dev/null
work=$(mktemp -d)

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
# Starts the program NAME with the environment's ASSIGNMENTS added and waits for its window; sets
# $pid and $window.
#   launch NAME [ASSIGNMENT...]
launch() {
  local name=$1
  shift
  env "$@" "${program[$name]}" >"$work/$name.log" 2>&1 &
  pid=$!
  running=$pid
  wait_for_window "${caption[$name]}" "$pid" "$work/$name.log"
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
resident_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# Time from exec until the program NAME has shown its first frame and been ended, and its peak
# RSS.
startup() {
  local name=$1 t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" env LD_PRELOAD="$first_frame_exit" "${program[$name]}" \
    >/dev/null 2>&1
  t1=$(date +%s%N)
  echo "$(((t1 - t0) / 1000)) $(cat "$work/rss")" >>"$work/startup_$name"
}

# CPU per click over 200 clicks (ripples and all), then CPU and wake-ups over 5 s of idling, and
# the resident memory the program has settled at by then.
clicks() {
  local name=$1 pid window c0 c1 t0 t1 w0 w1
  launch "$name"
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
  echo "$((t1 - t0)) $((w1 - w0)) $(resident_kb "$pid")" >>"$work/idle_$name"
  stop "$pid" "$name"
}

# Input latency over paced clicks, every run with its own SEED and every program with the same.
# The bare program draws nothing for a press unless asked to shade its button.
#   latency SEED NAME
latency() {
  local seed=$1 name=$2 pid window report
  launch "$name" BRINDEL_SHADE_PRESSED=1
  report=$("$probe" --name "${caption[$name]}" --clicks "$latency_clicks" --seed "$seed" \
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
  local name=$1 pid window c0 c1 c2
  launch "$name"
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

# One round of an interleaved run: COMMAND, with its ARGUMENTS and a program's name last, for
# each build of the program and then for the bare program YARDSTICK.
#   in_turn YARDSTICK COMMAND [ARGUMENT...]
in_turn() {
  local yardstick=$1 name
  shift
  for name in "${demos[@]}" "$yardstick"; do "$@" "$name"; done
}

if [ "$only" != resize ]; then
  start_xvfb 1280x1024x24 "/dev/null"
  for _ in $(seq "$rounds"); do in_turn bare startup; done
  for _ in 1 2 3 4 5; do in_turn bare clicks; done
  for run in $(seq "$latency_runs"); do in_turn bare latency "$run"; done
  stop_xvfb
fi
start_xvfb 3840x2160x24 "/dev/null"
for _ in $(seq "$sweep_rounds"); do in_turn minimal sweep; done

# A program's figures, each read from what the runs of KIND left for the program NAME.
#   figure KIND COLUMN NAME   fastest KIND NAME   lat_median KEY NAME   lat_p95 KEY NAME
#   checks NAME
figure() { awk "{print \$$2}" "$work/$1_$3" | median; }
# On a shared machine other programs only ever add to a run's CPU time, and a busy moment costs
# the bare program's many round trips to the X server more than it costs us; the fastest run of
# each is the one least disturbed.
fastest() { sort -n "$work/$1_$2" | head -n 1 | cut -d ' ' -f 1; }
# Latency figures pool every run's clicks; the 95th percentile is by nearest rank.
samples() { awk -v k="$2" '$1 == k {print $2}' "$work/latency_$1" 2>/dev/null | sort -n; }
lat_median() {
  samples "$2" "$1" | awk '{v[NR]=$1} END {if (!NR) print "-"; else printf "%.2f",
    (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'
}
lat_p95() {
  samples "$2" "$1" | awk '{v[NR]=$1} END {r = int(0.95 * NR); if (r < 0.95 * NR) r++;
    if (!NR) print "-"; else printf "%.2f", v[r]}'
}
checks() { awk '{p += $1; r += $2; i += $3} END {printf "%d / %d / %d", p, r, i}' "$work/checks_$1"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (a != "-" && b > 0 ? "%.2f" : "-"), a / b}'; }
# How a figure is shown.
as_is() { echo "$1"; }
ms() { awk -v v="$1" 'BEGIN {printf "%.1f", v / 1000}'; }
mib() { awk -v v="$1" 'BEGIN {printf "%.1f", v / 1024}'; }

# A line of a Markdown table, an empty cell as " |".
table_line() {
  local line="|" cell
  for cell in "$@"; do line+=" ${cell:+$cell }|"; done
  echo "$line"
}
# A table's heading and its rule: the figure, the builds of the program, the bare program
# YARDSTICK_TITLE, the ratios against it, ours against before where there is one, the goal.
#   table_heading YARDSTICK_TITLE
table_heading() {
  local cells=("figure (median)" brindel-demo)
  [ ${#demos[@]} = 1 ] || cells+=(before)
  cells+=("$1" ratio)
  [ ${#demos[@]} = 1 ] || cells+=("ratio, before" "ours / before")
  cells+=(goal)
  table_line "${cells[@]}"
  table_line "${cells[@]//*/---}"
}
# The ratio of A to B in a row of `ratios`, nothing in a `plain` one.
#   compared_ratio ratios|plain A B
compared_ratio() { [ "$1" = plain ] || ratio "$2" "$3"; }
# A table's row: LABEL, then each program's figure (FIGURE with its ARGUMENTS and the program's
# name last) shown by SHOW, then with COMPARED `ratios` the ratios of the builds' figures against
# $yardstick's and of ours against before's (with `plain`, empty cells), then GOAL.
#   row LABEL GOAL ratios|plain SHOW FIGURE [ARGUMENT...]
row() {
  local label=$1 goal=$2 compared=$3 show=$4 name
  shift 4
  local -A value
  local cells=("$label")
  for name in "${demos[@]}" "$yardstick"; do
    value[$name]=$("$@" "$name")
    cells+=("$("$show" "${value[$name]}")")
  done
  for name in "${demos[@]}"; do
    cells+=("$(compared_ratio "$compared" "${value[$name]}" "${value[$yardstick]}")")
  done
  [ ${#demos[@]} = 1 ] ||
    cells+=("$(compared_ratio "$compared" "${value[ours]}" "${value[before]}")")
  table_line "${cells[@]}" "$goal"
}

sweep_table() {
  local yardstick=minimal
  table_heading "minimal SDL surface"
  row "process CPU per resize step, ms (60 sizes, 1920x1080 to 3840x2160, 16 ms apart; $sweep_rounds runs)" \
    "at most 8 ms" ratios ms figure sweep 1
  row "the same, fastest run" "at most 8 ms" ratios ms fastest sweep
  row "the same, its last 15 steps (3392x1908 to 3840x2160)" "at most 8 ms" ratios ms figure sweep 2
}
if [ "$only" = resize ]; then
  sweep_table
  exit 0
fi

main_table() {
  local yardstick=bare
  table_heading "bare libraries"
  row "time to first frame, ms" "at most 1.2" ratios ms figure startup 1
  row "the same, fastest of $rounds runs" "at most 1.2" ratios ms fastest startup
  row "peak resident memory, MiB" "at most 1.25" ratios mib figure startup 2
  row "steady resident memory (after the clicks and 5 s idle), MiB" "at most 1.1" ratios mib \
    figure idle 3
  row "process CPU per click, us" "at most 1.25" ratios as_is figure click 1
  row "the same, fastest of 5 runs" "at most 1.25" ratios as_is fastest click
  row "wake-ups per click" "" ratios as_is figure click 2
  row "CPU ticks while idle for 5 s" 0 plain as_is figure idle 1
  row "wake-ups while idle for 5 s" 0 plain as_is figure idle 2
  row "press to first drawing, ms (median)" "at most 2" ratios as_is lat_median press
  row "press to first drawing, ms (95th percentile)" "at most 16 ms" ratios as_is lat_p95 press
  row "release to new count, ms (median)" "at most 2" ratios as_is lat_median release
  row "release to new count, ms (95th percentile)" "at most 16 ms" ratios as_is lat_p95 release
  row "timeouts (press / release) / drawings while idle, of $((latency_runs * latency_clicks)) clicks" \
    "0 / 0 / 0" plain as_is checks
}
main_table
echo
sweep_table

# A small bar chart of the three ratios against their goals.
font=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
bars=()
labels=("first frame" "peak memory" "CPU per click")
values=("$(ratio "$(figure startup 1 ours)" "$(figure startup 1 bare)")"
        "$(ratio "$(figure startup 2 ours)" "$(figure startup 2 bare)")"
        "$(ratio "$(figure click 1 ours)" "$(figure click 1 bare)")")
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
