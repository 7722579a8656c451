#!/usr/bin/env bash
# Start-up failures, each with the line on stderr that names its real cause and status 1: an X
# server that refuses the program's authorisation, no display named, a display nobody serves, too
# few descriptors for the display's connection or for the loop's wake-up pipe, and an 8-bit X
# server, which has no visual the program can draw in.
#   messages_test.sh BRINDEL_DEMO OUTPUT_DIR
set -euo pipefail
demo=$1 out=$2
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Starts an Xvfb beside start_xvfb's, setting the variables named DISPLAY_VAR and PID_VAR.
#   start_other_xvfb DISPLAY_VAR PID_VAR WIDTHxHEIGHTxDEPTH LOG [XVFB_ARGUMENT...]
others=()
start_other_xvfb() {
  local -n display_var=$1 pid_var=$2
  local screen=$3 log=$4 number="" fifo
  shift 4
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$fifo" >"$log" 2>&1 &
  pid_var=$!
  others+=("$pid_var")
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || fail "Xvfb $screen $* did not start: $(cat "$log")"
  display_var=:$number
}
trap 'kill "${others[@]}" 2>/dev/null || true; stop_xvfb' EXIT

start_xvfb 640x480x24 "$out/xvfb.log"
# A server that lets in only clients with its cookie; the program is started without it.
command -v xauth >/dev/null || fail "xauth is not installed (tools/setup.sh installs it)"
xauth -f "$out/cookie" add :0 . "$(mcookie)" 2>/dev/null
start_other_xvfb auth_display auth_xvfb 640x480x24 "$out/xvfb_auth.log" -auth "$out/cookie"
start_other_xvfb eight_bit_display eight_bit_xvfb 640x480x8 "$out/xvfb_8.log"

# name | descriptor limit (- for none) | environment | what stderr must say
cases=(
  "refused authorisation|-|DISPLAY=$auth_display XAUTHORITY=$out/none|cannot open a window: the X server on DISPLAY '$auth_display' refused the connection: Authorization required"
  "no display named|-|DISPLAY= WAYLAND_DISPLAY=|cannot open a window: no display is available \(neither DISPLAY nor WAYLAND_DISPLAY is set\)"
  "a display nobody serves|-|DISPLAY=:4321|cannot open a window: cannot reach the X server on DISPLAY ':4321': No such file or directory"
  "too few descriptors for a display|4|DISPLAY=$DISPLAY|cannot open a window: the process may open too few files \(ulimit -n is 4\): Too many open files"
  "too few descriptors for the wake-up pipe|6|DISPLAY=$DISPLAY|cannot make the event loop's wake-up pipe: Too many open files"
  "an 8-bit X server|-|DISPLAY=$eight_bit_display|cannot draw into the window: the X server offers no 24-bit TrueColor visual, and this program cannot draw in its 8-bit screen's colours"
)
# Every case is tried, so that a failure shows all that are wrong.
failed=0 skipped=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name limit environment expected <<<"$entry"
  if [ "$limit" != - ] && [ "${BRINDEL_SANITIZED:-}" = 1 ]; then
    # The sanitizers' runtime reads files of its own (the process's memory map) as it checks, and
    # reports false faults when it cannot open them.
    echo "$name: skipped in the sanitized build"
    skipped=$((skipped + 1))
    continue
  fi
  status=0
  (
    # The limit counts from descriptor 0, so the program starts with only 0 to 2 open, as from a
    # terminal; whatever started this script may have left others open.
    for fd in $(ls "/proc/$BASHPID/fd"); do
      [ "$fd" -le 2 ] || eval "exec $fd>&-"
    done
    [ "$limit" = - ] || ulimit -n "$limit"
    # shellcheck disable=SC2086 # the environment is words for env
    exec env $environment timeout 20 "$demo"
  ) >"$out/out.log" 2>"$out/err.log" || status=$?
  said=$(grep '^brindel-demo:' "$out/err.log" || true)
  if [ "$status" != 1 ] || [ "$(echo "$said" | grep -c .)" != 1 ] ||
    ! echo "$said" | grep -Eq "^brindel-demo: $expected"; then
    echo "FAIL: $name: status $status, '$said', not 1 and '$expected'" >&2
    failed=$((failed + 1))
  else
    echo "$name: status 1, '$said'"
  fi
done
echo "$((${#cases[@]} - failed - skipped)) passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
