#!/usr/bin/env bash
# A hung accessibility bus with a screen reader registered for keys (key_listener.py): its
# daemon stopped with SIGSTOP, ten Spaces on the focused button still reach the screen, each
# hand-over of a key given up after a moment and the next ones not waiting on it; once the daemon
# runs again, keys reach the listener again. The time ten Spaces take to show, with the bus
# running and stopped, is printed; a generous deadline only, the machine may be busy.
#   stalled_a11y_bus_test.sh BRINDEL_DEMO RENDER_TOOL CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
# A runtime folder of its own, where the accessibility bus puts its socket: apart from every other
# session's bus, which another test may be stopping or restarting.
if [ "${BRINDEL_IN_TEST_SESSION:-}" != 1 ]; then
  export XDG_RUNTIME_DIR
  XDG_RUNTIME_DIR=$(mktemp -d)
  # The document portal, which the settings portal may start, mounts a folder there that
  # outlives the session for a moment: what cannot be removed yet does not decide the test.
  trap 'rm -rf "$XDG_RUNTIME_DIR" 2>/dev/null || true' EXIT
  status=0
  BRINDEL_IN_TEST_SESSION=1 dbus-run-session -- bash "$0" "$@" || status=$?
  exit "$status"
fi
demo=$1 render=$2 close_window=$3 out=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$out"
mkdir -p "$out"
source "$here/common.sh"
start_display_for_app 1024x768x24 "$out/xvfb.log"
listener="" daemon=""
trap '[ -z "$daemon" ] || kill -CONT "$daemon" 2>/dev/null; [ -z "$listener" ] || kill "$listener" 2>/dev/null; end_app_and_display' EXIT

dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >"$out/a11y-bus.txt" || fail "the accessibility bus did not start: $(cat "$out/a11y-bus.txt")"
launcher=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.Bus | awk '{print $2}')
daemon=$(pgrep -P "$launcher" dbus-daemon || pgrep -P "$launcher" dbus-broker-lau || true)
[ -n "$daemon" ] || fail "no daemon of the accessibility bus under its launcher $launcher"

/usr/bin/python3 "$here/key_listener.py" "$out/listening" "$out/heard.txt" >"$out/listener.log" 2>&1 &
listener=$!
for _ in $(seq 100); do
  [ -e "$out/listening" ] && break
  sleep 0.1
done
[ -e "$out/listening" ] || fail "the key listener did not register: $(cat "$out/listener.log")"

"$demo" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool windowfocus --sync "$window"
expect_window_shows "$render" "$out" start 800 600 1 0

# Tab until the listener hears it: the bridge is on the bus and hands keys over.
heard_tab() { grep -c "^press Tab$" "$out/heard.txt" 2>/dev/null || true; }
for _ in $(seq 100); do
  xdotool key Tab
  [ "$(heard_tab)" -gt 0 ] && break
  sleep 0.2
done
[ "$(heard_tab)" -gt 0 ] || fail "the key listener never heard Tab: $(cat "$out/app.log")"
expect_window_shows "$render" "$out" focused 800 600 1 0 focus

# Ten Spaces, timed from the first press to the count shown on the screen.
#   ten_spaces NAME COUNT_AFTER
ten_spaces() {
  local start
  start=$(date +%s%N)
  xdotool key --delay 20 space space space space space space space space space space
  tries=480 expect_window_shows "$render" "$out" "$1" 800 600 1 "$2" focus
  echo "$1: ten Spaces shown after $((($(date +%s%N) - start) / 1000000)) ms"
}
ten_spaces running 10
kill -STOP "$daemon"
ten_spaces stopped 20

kill -CONT "$daemon"
tabs=$(heard_tab)
for _ in $(seq 100); do
  xdotool key Tab
  [ "$(heard_tab)" -gt "$tabs" ] && break
  sleep 0.2
done
[ "$(heard_tab)" -gt "$tabs" ] ||
  fail "keys never reached the listener again once the bus ran: $(cat "$out/app.log")"
echo "the bus running again: keys reach the listener"
close_expecting_zero "$close_window" "the window beside a bus that was stopped"
