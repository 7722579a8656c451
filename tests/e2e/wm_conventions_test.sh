#!/usr/bin/env bash
# The conventions the program keeps with a window manager and a launcher on X11, which SDL does
# not keep itself, with wm-probe in their places:
#  - the resize handshake: WM_PROTOCOLS lists _NET_WM_SYNC_REQUEST beside SDL's own protocols,
#    and once the window's counter reaches a request's serial, the window shows the frame drawn
#    at the size given after the request (the headless frame at that size);
#  - startup notification: started with DESKTOP_STARTUP_ID, the program ends the launch with a
#    "remove" message for the id, quoted where it must be, and its window carries the id and the
#    launch's time.
#   wm_conventions_test.sh BRINDEL_DEMO RENDER_TOOL WM_PROBE OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 probe=$3 out=$4
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_display_for_app 1280x1024x24 "$out/xvfb.log"
# Away from where the window opens, so that nothing in it is hovered.
xdotool mousemove 0 0

"$demo" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"

# Serial, then the size given after it; the second serial needs the counter's high half.
for resize in "5 700 500" "$(((1 << 32) + 7)) 860 640"; do
  read -r serial width height <<<"$resize"
  "$probe" resize "$window" "$serial" "$width" "$height" "$out/window_$width.png" >"$out/probe.log" ||
    fail "no answer to the resize request $serial: $(cat "$out/probe.log" "$out/app.log")"
  protocols=$(sed -n 's/^protocols: //p' "$out/probe.log")
  for protocol in WM_DELETE_WINDOW WM_TAKE_FOCUS _NET_WM_PING _NET_WM_SYNC_REQUEST; do
    [[ " $protocols " == *" $protocol "* ]] || fail "WM_PROTOCOLS lacks $protocol: $protocols"
  done
  "$render" render "$width" "$height" 1 0 "$out/headless_$width.png"
  echo -n "resize $serial to ${width}x$height: "
  "$render" compare "$out/window_$width.png" "$out/headless_$width.png" 8 24 \
    "$out/diff_$width.png" ||
    fail "when the counter reached $serial the window did not show its ${width}x$height frame"
done
echo "WM_PROTOCOLS: $protocols"
kill "$app"
wait "$app" || fail "the program ended with status $?: $(cat "$out/app.log")"
app=""

# Each id, then the message that must end its launch.
check_startup() {
  local id=$1 expected=$2 listener
  coproc listener { "$probe" startup-messages; }
  read -r -t 30 line <&"${listener[0]}" && [ "$line" = listening ] ||
    fail "the probe does not listen: $line"
  DESKTOP_STARTUP_ID=$id "$demo" >"$out/app.log" 2>&1 &
  app=$!
  read -r -t 30 message <&"${listener[0]}" || fail "no startup message came for '$id'"
  [ "$message" = "$expected" ] || fail "the startup message is '$message', not '$expected'"
  wait_for_window "Brindel Demo" "$app" "$out/app.log"
  # As xprop quotes it: backslashes and quotes escaped.
  shown=${id//\\/\\\\}
  shown=${shown//\"/\\\"}
  startup_id=$(xprop -id "$window" -notype _NET_STARTUP_ID)
  [ "$startup_id" = "_NET_STARTUP_ID = \"$shown\"" ] ||
    fail "the window's startup id is: $startup_id"
  user_time=$(xprop -id "$window" -notype _NET_WM_USER_TIME)
  [ "$user_time" = "_NET_WM_USER_TIME = ${id##*_TIME}" ] ||
    fail "the window's user time is: $user_time"
  echo "startup '$id': $message; $user_time"
  kill "$app"
  wait "$app" || fail "the program ended with status $?: $(cat "$out/app.log")"
  app=""
}
check_startup some-id_TIME1234 "remove: ID=some-id_TIME1234"
check_startup 'launcher "a b"\c_TIME42' 'remove: ID="launcher \"a b\"\\c_TIME42"'
