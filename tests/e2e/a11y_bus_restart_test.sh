#!/usr/bin/env bash
# The accessibility bus restarted under the running program, and then its registry alone: each
# time, a screen reader started afterwards (find_application.py, a new pyatspi process) finds the
# program and its window, as it did before.
#   a11y_bus_restart_test.sh BRINDEL_DEMO CLOSE_WINDOW OUTPUT_DIR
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
demo=$1 close_window=$2 out=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$out"
mkdir -p "$out"
source "$here/common.sh"
start_display_for_app 1024x768x24 "$out/xvfb.log"
trap end_app_and_display EXIT

a11y_bus_address() {
  dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress | tr -d ' '
}
# The process that owns NAME on a bus (--session, or --bus=ADDRESS).
#   owner_pid BUS NAME
owner_pid() {
  dbus-send "$1" --print-reply=literal --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$2" 2>/dev/null | awk '{print $2}' || true
}
# Ends the process that owns NAME and waits until it owns the name no more: the name may have no
# owner, or a new one already, started by the bus for whoever called it next.
#   end_owner BUS NAME
end_owner() {
  local pid
  pid=$(owner_pid "$1" "$2")
  [ -n "$pid" ] || fail "nobody owns $2"
  kill -TERM "$pid"
  for _ in $(seq 100); do
    [ "$(owner_pid "$1" "$2")" != "$pid" ] && return 0
    sleep 0.1
  done
  fail "$2 (process $pid) did not go"
}
# A screen reader started now finds the program; WHEN says after what.
expect_found() {
  /usr/bin/python3 "$here/find_application.py" "Brindel Demo" 30 >"$out/found_$1.txt" 2>&1 ||
    fail "$1: a screen reader started afterwards does not see the program: $(cat "$out/found_$1.txt")
$(cat "$out/app.log")"
  echo "$1: $(tail -n 1 "$out/found_$1.txt")"
}

a11y_bus_address >"$out/a11y-bus.txt" || fail "the accessibility bus did not start"
"$demo" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
expect_found "at start"

end_owner --session org.a11y.Bus
a11y_bus_address >"$out/a11y-bus-again.txt" || fail "the accessibility bus did not start again"
expect_found "the accessibility bus restarted"

end_owner "--bus=$(cat "$out/a11y-bus-again.txt")" org.a11y.atspi.Registry
expect_found "the registry restarted"

close_expecting_zero "$close_window" "the window after the bus restarted"
