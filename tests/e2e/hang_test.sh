#!/usr/bin/env bash
# Whatever the program's peers do, SIGTERM and SIGINT end it within a second with status 0, and a
# peer that never answers costs the window a second at most (each case prints its times):
#   bus             a session bus that takes connections and never answers (a stopped
#                   dbus-daemon named by DBUS_SESSION_BUS_ADDRESS; a listener at
#                   $XDG_RUNTIME_DIR/bus with the variable unset): the window shows, stderr says
#                   why screen readers cannot see it, and a signal while the program waits for the
#                   bus ends it at once;
#   wayland         a Wayland socket that never answers: with SDL_VIDEODRIVER=wayland, or no driver
#                   named and no DISPLAY, the program ends with status 1 and says why; with
#                   wayland,x11 it goes on on X11; a signal while it waits ends it at once;
#   x-server        the X server stopped (SIGSTOP) while the program is idle or mid-ripple: the
#                   exit is cut short within a second, with status 0 and a note;
#   closed-streams  started with stdin, stdout and stderr closed: they are /dev/null, the note on
#                   a window too large to draw whole goes there rather than into the X
#                   connection, the window still shows what it should, and a signal ends the
#                   program in good order.
#   hang_test.sh CASE BRINDEL_DEMO RENDER_TOOL OUTPUT_DIR
set -euo pipefail
case=$1 demo=$2 render=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/common.sh"
start_display_for_app 1280x1024x24 "$out/xvfb.log" -audit 2
peers=()
trap 'end_peers; end_app_and_display' EXIT
end_peers() {
  [ -z "${xvfb:-}" ] || kill -CONT "$xvfb" 2>/dev/null || true
  for peer in "${peers[@]}"; do
    kill -CONT "$peer" 2>/dev/null && kill "$peer" 2>/dev/null || true
  done
}

# A runtime folder of the program's own, as $XDG_RUNTIME_DIR is; bus or compositor sockets go in
# it. The space must be escaped in a bus address.
runtime="$out/run time"
mkdir -m 700 "$runtime"
# For env: its -u options come before its assignments.
session=(-u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime")

# Listens at PATH, never answering; its log says what it took.
#   start_listener PATH
start_listener() {
  /usr/bin/python3 "$here/silent_listener.py" "$1" "$1.log" &
  peers+=($!)
  for _ in $(seq 100); do
    grep -q listening "$1.log" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the listener at $1 did not start"
}

# Starts the program with `env ENV...` and waits until it has connected to the listener at PATH:
# it is then waiting for an answer.
#   start_and_wait_for_connection PATH ENV...
start_and_wait_for_connection() {
  local path=$1 before
  shift
  before=$(grep -c taken "$path.log" || true)
  env "$@" "$demo" >"$out/app.log" 2>&1 &
  app=$!
  for _ in $(seq 300); do
    [ "$(grep -c taken "$path.log")" -gt "$before" ] && return 0
    kill -0 "$app" 2>/dev/null ||
      fail "the program ended before it connected to $path: $(cat "$out/app.log")"
    sleep 0.1
  done
  fail "the program never connected to $path"
}

milliseconds_since() { echo $(((${EPOCHREALTIME/./} - $1) / 1000)); }

# Starts the program with `env ENV...` and expects its window within 10 s: a second of patience
# for a silent peer, and the rest for a start-up under the sanitizers on a loaded machine.
#   start_expecting_window WHAT ENV...
start_expecting_window() {
  local what=$1 start=${EPOCHREALTIME/./} shown
  shift
  env "$@" "$demo" >"$out/app.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$out/app.log"
  shown=$(milliseconds_since "$start")
  [ "$shown" -lt 10000 ] || fail "$what: the window took $shown ms"
  echo "$what: the window showed after $shown ms"
}

# Starts the program with `env ENV...` and expects it to end with status 1 within 10 s, saying
# REASON (a regular expression) on stderr.
#   start_expecting_failure WHAT REASON ENV...
start_expecting_failure() {
  local what=$1 reason=$2 start=${EPOCHREALTIME/./} status=0
  shift 2
  env "$@" "$demo" >"$out/app.log" 2>&1 &
  app=$!
  for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && fail "$what: still running after 10 s: $(cat "$out/app.log")"
  wait "$app" || status=$?
  app=""
  [ "$status" = 1 ] || fail "$what: status $status, not 1: $(cat "$out/app.log")"
  grep -Eq "$reason" "$out/app.log" || fail "$what: stderr does not say why: $(cat "$out/app.log")"
  echo "$what: ended with status 1 after $(milliseconds_since "$start") ms: $(cat "$out/app.log")"
}

expect_said() {
  grep -Eq "$2" "$out/app.log" || fail "$1: stderr does not say '$2': $(cat "$out/app.log")"
}

silent_bus='the session bus at .* does not answer; going on without it'

bus_cases() {
  mkdir -m 700 "$out/no-bus"
  start_expecting_window "no session bus" -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$out/no-bus"
  end_within_a_second TERM "no session bus" "$out/app.log" orderly

  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$out/bus.address" 4>"$out/bus.pid"
  peers+=("$(cat "$out/bus.pid")")
  kill -STOP "$(cat "$out/bus.pid")"
  # Behind an address where nothing listens, which libdbus passes over.
  start_expecting_window "a stopped dbus-daemon" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$out/nothing-here;$(head -n 1 "$out/bus.address")"
  expect_said "a stopped dbus-daemon" "$silent_bus"
  end_within_a_second TERM "a stopped dbus-daemon" "$out/app.log" orderly

  start_listener "$runtime/bus"
  start_expecting_window "a silent \$XDG_RUNTIME_DIR/bus" "${session[@]}"
  expect_said "a silent \$XDG_RUNTIME_DIR/bus" "$silent_bus"
  end_within_a_second INT "a silent \$XDG_RUNTIME_DIR/bus" "$out/app.log" orderly

  start_and_wait_for_connection "$runtime/bus" "${session[@]}"
  end_within_a_second TERM "while waiting for the bus" "$out/app.log" before-loop
}

silent_compositor="the Wayland compositor at $runtime/wayland-7 does not answer"

wayland_cases() {
  start_listener "$runtime/wayland-7"
  local wayland=("${session[@]}" WAYLAND_DISPLAY=wayland-7)
  start_expecting_failure "SDL_VIDEODRIVER=wayland" "cannot open a window: $silent_compositor" \
    "${wayland[@]}" SDL_VIDEODRIVER=wayland
  start_expecting_failure "no driver named, no DISPLAY" "cannot open a window: $silent_compositor" \
    -u DISPLAY -u SDL_VIDEODRIVER "${wayland[@]}"

  start_expecting_window "SDL_VIDEODRIVER=wayland,x11" "${wayland[@]}" SDL_VIDEODRIVER=wayland,x11
  expect_said "SDL_VIDEODRIVER=wayland,x11" "$silent_compositor; trying x11"
  end_within_a_second TERM "SDL_VIDEODRIVER=wayland,x11" "$out/app.log" orderly

  start_and_wait_for_connection "$runtime/wayland-7" "${wayland[@]}" SDL_VIDEODRIVER=wayland
  end_within_a_second INT "while waiting for the compositor" "$out/app.log" before-loop
}

x_server_cases() {
  for moment in idle mid-ripple; do
    for signal in TERM INT; do
      "$demo" >"$out/app.log" 2>&1 &
      app=$!
      wait_for_window "Brindel Demo" "$app" "$out/app.log"
      xdotool mousemove --window "$window" 10 300
      sleep 0.3
      [ "$moment" = idle ] || xdotool mousemove --window "$window" 756 556 click 1 sleep 0.05
      kill -STOP "$xvfb"
      end_within_a_second "$signal" "$moment, the X server stopped" "$out/app.log" cut-short
      kill -CONT "$xvfb"
    done
  done
}

closed_streams_case() {
  "$demo" <&- >&- 2>&- &
  app=$!
  wait_for_window "Brindel Demo" "$app" /dev/null
  for descriptor in 0 1 2; do
    opened=$(readlink "/proc/$app/fd/$descriptor" || true)
    [ "$opened" = /dev/null ] ||
      fail "closed at start, descriptor $descriptor is '$opened', not /dev/null"
  done
  echo "closed at start, descriptors 0 to 2 are /dev/null"
  # Over 64 Mi pixels: drawn clipped, with a note on stderr.
  xdotool windowsize "$window" 9000 8000
  sleep 1
  xdotool windowsize "$window" 800 600
  expect_window_shows "$render" "$out" after-note 800 600 1 0
  end_within_a_second TERM "started with closed standard streams" /dev/null orderly
}

case $case in
  bus) bus_cases ;;
  wayland) wayland_cases ;;
  x-server) x_server_cases ;;
  closed-streams) closed_streams_case ;;
  *) fail "no case '$case'" ;;
esac
echo "1 passed, 0 failed"
