#!/usr/bin/env bash
# The desktop's preferences from the settings portal: the real xdg-desktop-portal with its GTK
# back end and dconf, on a session bus of the test's own under Xvfb.
#   portal        preferences written before the start are read once the portal answers (the
#                 first reading says nothing, as the first frame does not wait), and each change
#                 made while the program runs is followed; the program's window, 800x600 with
#                 GNOME's text scaled 1.5 before the start, shows what the headless host draws
#                 with text 1.5 times its size, and the text at its size once the scale is set
#                 back; it sleeps without waking once the preferences are in, and ends in good
#                 order on SIGTERM;
#   no portal     a bus on which no portal can be started: nothing changes, nothing is said, the
#                 window shows;
#   portal stopped  the portal takes the call and never answers (SIGSTOP): the window shows and
#                 the program ends in good order all the same.
# The bus that never answers at all is hang_test.sh's (window_hang_bus). With DRIVER wayland
# (beside a weston, with_weston.sh) the preferences are read and followed on SDL's Wayland driver.
#   portal_test.sh BRINDEL_DEMO PREFERENCES_PROBE RENDER_TOOL OUTPUT_DIR [DRIVER]
set -euo pipefail
demo=$1 probe=$2 render=$3 out=$4 driver=${5:-x11}
rm -rf "$out"
mkdir -p "$out"

here=$(dirname "${BASH_SOURCE[0]}")
source "$here/common.sh"
start_display_for_app 1280x1024x24 "$out/xvfb.log" -audit 2
buses=()
stopped=""
trap 'end_peers; end_app_and_display' EXIT
end_peers() {
  [ -z "$stopped" ] || kill -CONT "$stopped" 2>/dev/null || true
  [ -z "${prober:-}" ] || kill "$prober" 2>/dev/null || true
  # The services the buses started (the portals, dconf's) end with their bus.
  for bus in "${buses[@]}"; do kill "$bus" 2>/dev/null || true; done
}

# The compositor's socket stays where it is when the runtime folder changes below.
[ "$driver" != wayland ] || export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
# A home, settings and runtime folder of the test's own, so that dconf writes nowhere else.
export HOME="$out/home" XDG_CONFIG_HOME="$out/config" XDG_RUNTIME_DIR="$out/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export GSETTINGS_BACKEND=dconf
# Under the sanitizers, LeakSanitizer's list of the suppressions it used is no word of the program's.
[ -z "${LSAN_OPTIONS:-}" ] || export LSAN_OPTIONS="$LSAN_OPTIONS:print_suppressions=0"

# Starts a session bus with the daemon's configuration CONFIG and makes it the session's.
#   start_bus CONFIG
start_bus() {
  dbus-daemon --config-file="$1" --fork --print-address=3 --print-pid=4 \
    3>"$out/bus.address" 4>"$out/bus.pid"
  buses+=("$(cat "$out/bus.pid")")
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$out/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

milliseconds_since() { echo $(((${EPOCHREALTIME/./} - $1) / 1000)); }

# Starts the preferences probe, its lines in $out/probe.log.
start_probe() {
  SDL_VIDEODRIVER=$driver "$probe" >"$out/probe.log" 2>"$out/probe.err" &
  prober=$!
  for _ in $(seq 300); do
    [ "$(wc -l <"$out/probe.log")" -ge 2 ] && break
    sleep 0.1
  done
  [ "$(head -n 1 "$out/probe.log")" = "driver: $driver" ] ||
    fail "the probe did not start on $driver: $(cat "$out/probe.log" "$out/probe.err")"
  # Read before the first sleep: whatever the portal says comes later, as a change.
  [ "$(sed -n 2p "$out/probe.log")" = "start: $defaults" ] ||
    fail "the first reading was not empty: $(cat "$out/probe.log")"
  echo "at start, before any answer: $defaults"
}

# Waits up to 30 s for the probe's last line to be PREFERENCES (the portal is started on demand).
#   expect_preferences WHAT PREFERENCES
expect_preferences() {
  for _ in $(seq 300); do
    [ "$(tail -n 1 "$out/probe.log" | cut -d' ' -f2-)" = "$2" ] && {
      echo "$1: $2"
      return 0
    }
    kill -0 "$prober" 2>/dev/null || fail "$1: the probe ended: $(cat "$out/probe.err")"
    sleep 0.1
  done
  fail "$1: the probe never read '$2': $(cat "$out/probe.log" "$out/probe.err")"
}

stop_probe() {
  local status=0
  kill -TERM "$prober"
  wait "$prober" || status=$?
  prober=""
  [ "$status" = 0 ] || fail "the probe ended with status $status: $(cat "$out/probe.err")"
}

# The program's voluntary context switches, all its threads together.
wake_ups() { cat "/proc/$app/task/"*/status | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}'; }

# Expects the program to sleep 3 s without waking once what came at start is done (the screen
# reader bridge's first answers, the portal's): 3 s windows are watched until one is quiet, for
# 30 s at most, so that a program that wakes even once every 3 s fails.
expect_idle() {
  local before woken
  for _ in $(seq 10); do
    before=$(wake_ups)
    sleep 3
    woken=$(($(wake_ups) - before))
    [ "$woken" = 0 ] && {
      echo "$1: no wake-up in 3 s of idle"
      return 0
    }
  done
  fail "$1: woke $woken times in each 3 s of idle"
}

# Starts the program and waits for its window, printing how long it took.
start_program() {
  local start=${EPOCHREALTIME/./}
  "$demo" >"$out/app.log" 2>&1 &
  app=$!
  wait_for_window "Brindel Demo" "$app" "$out/app.log"
  echo "$1: the window showed after $(milliseconds_since "$start") ms"
}

# SDL's Wayland driver has libdecor say that it found no plugin for window decorations.
expect_nothing_said() {
  local said
  said=$(grep -v -e "^Couldn't open plugin directory" -e '^No plugins found' "$2" || true)
  [ -z "$said" ] || fail "$1: stderr says: $said"
}

defaults="reduceMotion=0 textScale=1 highContrast=0 prefersDark=0 doubleClick=400"

portal_case() {
  start_bus /usr/share/dbus-1/session.conf
  dconf write /org/gnome/desktop/interface/text-scaling-factor 1.5
  start_probe
  expect_preferences "text scaled before the start" \
    "reduceMotion=0 textScale=1.5 highContrast=0 prefersDark=0 doubleClick=400"
  dconf write /org/gnome/desktop/interface/enable-animations false
  expect_preferences "animations turned off" \
    "reduceMotion=1 textScale=1.5 highContrast=0 prefersDark=0 doubleClick=400"
  gsettings set org.gnome.desktop.interface color-scheme prefer-dark
  expect_preferences "dark preferred" \
    "reduceMotion=1 textScale=1.5 highContrast=0 prefersDark=1 doubleClick=400"
  dconf write /org/gnome/desktop/a11y/interface/high-contrast true
  expect_preferences "high contrast" \
    "reduceMotion=1 textScale=1.5 highContrast=1 prefersDark=1 doubleClick=400"
  dconf write /org/gnome/desktop/interface/text-scaling-factor 1.0
  expect_preferences "text back at its size" \
    "reduceMotion=1 textScale=1 highContrast=1 prefersDark=1 doubleClick=400"
  stop_probe
  expect_nothing_said "the probe beside a portal" "$out/probe.err"
  [ "$driver" = x11 ] || return 0

  dconf reset -f /org/gnome/desktop/
  dconf write /org/gnome/desktop/interface/text-scaling-factor 1.5
  start_program "beside a portal"
  # Where the headless rendering has the pointer, away from the button.
  xdotool mousemove --window "$window" 10 300
  expect_window_shows "$render" "$out" text-scaled 800 600 1 0 text-scale=1.5
  dconf write /org/gnome/desktop/interface/text-scaling-factor 1.0
  expect_window_shows "$render" "$out" text-back 800 600 1 0
  local scaled back
  scaled=$(python3 "$here/text_width.py" "$out/window_text-scaled.png")
  back=$(python3 "$here/text_width.py" "$out/window_text-back.png")
  # Glyphs are placed on whole pixels, so the line is 1.5 times as wide within a few pixels.
  [ $((100 * scaled / back)) -ge 145 ] && [ $((100 * scaled / back)) -le 155 ] ||
    fail "the label is $scaled px wide with text scaled 1.5 and $back px without"
  echo "the label is $scaled px wide with text scaled 1.5, $back px without, in an 800x600 window"
  expect_idle "beside a portal"
  end_within_a_second TERM "beside a portal" "$out/app.log" orderly
  expect_nothing_said "beside a portal" "$out/app.log"
}

# A session bus that starts no service: the portal's name has no owner and cannot get one.
no_portal_case() {
  sed -e '/<standard_session_servicedirs/d' -e '/<servicedir>/d' \
    /usr/share/dbus-1/session.conf >"$out/no-services.conf"
  start_bus "$out/no-services.conf"
  dbus-monitor "type='error',error_name='org.freedesktop.DBus.Error.ServiceUnknown'" \
    >"$out/monitor.log" 2>&1 &
  monitor=$!
  start_probe
  for _ in $(seq 300); do
    grep -q ServiceUnknown "$out/monitor.log" && break
    sleep 0.1
  done
  grep -q ServiceUnknown "$out/monitor.log" || fail "no portal: the bus never refused the call"
  kill "$monitor" 2>/dev/null || true
  # The refusal is on the probe's connection by now, and the probe reads it in the turn that ends
  # it.
  stop_probe
  [ "$(tail -n +2 "$out/probe.log")" = "start: $defaults" ] ||
    fail "no portal: the reading changed: $(cat "$out/probe.log")"
  echo "no portal, once the bus refused the call: $defaults"
  expect_nothing_said "the probe without a portal" "$out/probe.err"

  start_program "no portal"
  expect_idle "no portal"
  end_within_a_second TERM "no portal" "$out/app.log" orderly
  expect_nothing_said "no portal" "$out/app.log"
}

portal_stopped_case() {
  start_bus /usr/share/dbus-1/session.conf
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.StartServiceByName string:org.freedesktop.portal.Desktop uint32:0 \
    >/dev/null
  stopped=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.portal.Desktop |
    awk '/uint32/ {print $2}')
  kill -STOP "$stopped"
  start_program "the portal stopped"
  end_within_a_second TERM "the portal stopped" "$out/app.log" orderly
  kill -CONT "$stopped"
  stopped=""
}

portal_case
if [ "$driver" = x11 ]; then
  no_portal_case
  portal_stopped_case
fi
echo "1 passed, 0 failed"
