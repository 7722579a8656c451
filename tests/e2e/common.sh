# Sourced by the scripts that drive a real window: how they fail, their X server, and waiting for
# a program's window.

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a display it picks itself (so that servers started at the same time never
# collide), waits until the display takes clients, exports DISPLAY and sets $xvfb to its pid.
# -noreset: by default the server resets whenever its last client leaves, and a program that
# connects during the reset finds no display; the tests start and end many clients in a row.
# Further arguments go to Xvfb (such as -extension NAME, to start without one).
#   start_xvfb WIDTHxHEIGHTxDEPTH LOG [XVFB_ARGUMENT...]
start_xvfb() {
  local screen=$1 log=$2 fifo number
  shift 2
  xvfb_log=$log
  for _ in 1 2 3; do
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$fifo" >"$log" 2>&1 &
    xvfb=$!
    number=""
    read -r -t 20 number <"$fifo" || true
    rm -f "$fifo"
    [ -n "$number" ] || fail "Xvfb did not start: $(cat "$log")"
    export DISPLAY=":$number"
    for _ in $(seq 50); do
      xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    stop_xvfb
  done
  fail "Xvfb started, but its display $DISPLAY took no clients: $(cat "$log")"
}

# How many connections the process PID holds open to the server start_xvfb started with
# -audit 2, which logs each client's connection with its pid, and its end.
#   x_connections_of PID
x_connections_of() {
  awk -v pid="$1" '
    function client() { match($0, /client [0-9]+/); return substr($0, RSTART, RLENGTH) }
    /connected from/ && index($0, "pid=" pid " ") { open[client()] = 1 }
    / disconnected$/ { delete open[client()] }
    END { n = 0; for (c in open) n++; print n }' "$xvfb_log"
}

# Ends the server start_xvfb started, and waits until it is gone with its display.
stop_xvfb() {
  [ -n "${xvfb:-}" ] || return 0
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}

# Sets $window to the window captioned exactly CAPTION, waiting up to 30 s (CI may be building on
# both cores meanwhile) while the process PID lives; its output is in LOG.
#   wait_for_window CAPTION PID LOG
wait_for_window() {
  local caption=$1 pid=$2 log=$3
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name "^$caption\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && return 0
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || fail "the program exited early: $(cat "$log")"
    sleep 0.1
  done
  fail "no window '$caption' appeared in 30 s: $(cat "$log")"
}

# Sets $window to the shown window captioned exactly CAPTION of the process PID (by its
# _NET_WM_PID), for telling instances of the program apart, waiting up to 30 s while it lives;
# its output is in LOG.
#   wait_for_window_of CAPTION PID LOG
wait_for_window_of() {
  local caption=$1 pid=$2 log=$3
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$caption\$" 2>/dev/null |
      head -n 1 || true)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program exited early: $(cat "$log")"
    sleep 0.1
  done
  fail "no window '$caption' of process $pid appeared in 30 s: $(cat "$log")"
}

# Sets $icon to the first image of WINDOW's _NET_WM_ICON: its width, its height, then its pixels
# as 0xAARRGGBB numbers, row by row; empty when the window has no icon.
#   read_window_icon WINDOW
read_window_icon() {
  icon=()
  mapfile -t icon < <(xprop -id "$1" -notype -f _NET_WM_ICON 32c ' $0+\n' _NET_WM_ICON |
    sed -n 's/^_NET_WM_ICON *//p' | tr -d ' ' | tr ',' '\n')
}

# The pixel at X, Y of the icon read_window_icon read, as 8 hexadecimal digits.
#   icon_pixel X Y
icon_pixel() { printf '%08X' "${icon[$((2 + $2 * icon[0] + $1))]:-0}"; }

# Starts Xvfb for a script that runs the program: on exit, the program in $app (if still running)
# is killed, Wine's server too where start_wine was called, and the X server is stopped.
#   start_display_for_app WIDTHxHEIGHTxDEPTH LOG [XVFB_ARGUMENT...]
start_display_for_app() {
  start_xvfb "$@"
  app=""
  trap end_app_and_display EXIT
}
end_app_and_display() {
  [ -n "${app:-}" ] && kill -KILL "$app" 2>/dev/null || true
  [ -z "${openbox:-}" ] || kill "$openbox" 2>/dev/null || true
  openbox=""
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  stop_xvfb
}

# Starts openbox, a window manager that focuses a window on a click and frames it with a title
# bar, on the display start_display_for_app started, and waits up to 10 s until it manages the
# screen; it ends with the display. Its output goes to LOG.
#   start_openbox LOG
start_openbox() {
  openbox --sm-disable >"$1" 2>&1 &
  openbox=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$openbox" 2>/dev/null || fail "openbox ended: $(cat "$1")"
    sleep 0.1
  done
  fail "openbox did not take the screen in 10 s: $(cat "$1")"
}

# A Wine prefix of its own below OUTPUT_DIR, quiet, without the .NET and HTML engines it would
# offer to download; sets $wine.
#   start_wine OUTPUT_DIR
start_wine() {
  export WINEPREFIX=$1/wineprefix WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=;mshtml="
  wine=/usr/lib/wine/wine64
}

# Makes the prefix start_wine named (its log in OUTPUT_DIR), and waits until Wine's server is done
# with it; a fresh prefix takes about 15 s.
#   boot_wine OUTPUT_DIR
boot_wine() {
  "$wine" wineboot -i >"$1/wineboot.log" 2>&1 || true
  wineserver -w
}

# Sends SIGNAL to the program in $app, whose stderr is in LOG, and expects it to end within a
# second with status 0; prints how long it took. How it ends, by EXIT:
#  - orderly: the loop ends and the program lets go of everything. Its end is its last X connection
#    closed (the server started with -audit 2; start_display_for_app does that), and the process
#    gone too unless BRINDEL_SANITIZED=1: LeakSanitizer scans the whole heap once the program is
#    done, which is not the program's time and may take seconds on a loaded machine. Nothing on
#    stderr says the exit was cut short: it finished within the program's own allowance;
#  - before-loop: a signal in the start-up ends the process at once;
#  - cut-short: the orderly exit blocks (the X server stopped), and the process ends after the
#    program's allowance, saying so on stderr.
#   end_within_a_second SIGNAL WHAT LOG EXIT
end_within_a_second() {
  local signal=$1 what=$2 log=$3 exit=$4 status=0 start checked ended="" gone
  start=${EPOCHREALTIME/./}
  kill "-$signal" "$app"
  while :; do
    checked=${EPOCHREALTIME/./}
    [ $((checked - start)) -lt 1000000 ] || break
    if program_ended "$exit"; then
      ended=$(((${EPOCHREALTIME/./} - start) / 1000))
      break
    fi
    sleep 0.02
  done
  [ -n "$ended" ] || fail "$signal $what: still running a second later ($exit exit): $(cat "$log")"
  wait "$app" || status=$?
  gone=$(((${EPOCHREALTIME/./} - start) / 1000))
  app=""
  [ "$status" = 0 ] || fail "$signal $what: status $status: $(cat "$log")"
  if [ "$exit" = cut-short ]; then
    grep -q "ending without finishing the exit" "$log" ||
      fail "$signal $what: no word of the exit cut short: $(cat "$log")"
  elif grep -q "ending without finishing the exit" "$log"; then
    fail "$signal $what: the orderly exit did not finish in time: $(cat "$log")"
  fi
  echo "$signal $what: ended with status 0 in $ended ms ($exit; the process gone after $gone ms)"
}
program_ended() {
  case $1 in
    orderly)
      [ "$(x_connections_of "$app")" = 0 ] || return 1
      [ "${BRINDEL_SANITIZED:-}" = 1 ] || ! kill -0 "$app" 2>/dev/null
      ;;
    *) ! kill -0 "$app" 2>/dev/null ;;
  esac
}

# Closes the program's window (CLOSE_WINDOW is the test tool) and expects status 0.
#   close_expecting_zero CLOSE_WINDOW WHAT
close_expecting_zero() {
  local close_window=$1 what=$2 status=0
  "$close_window" "$window"
  wait "$app" || status=$?
  app=""
  [ "$status" = 0 ] || fail "closing $what ended the program with status $status"
  echo "closed $what: status 0"
}

# Writes the pixels of the program's window to WINDOW_PNG, which EXPECTED_PNG shows as it should
# be; what it prints says why it could not. Scripts whose window is not an X window of its own (a
# Wine virtual desktop's, a Wayland compositor's) define their own.
#   capture_window WINDOW_PNG EXPECTED_PNG
capture_window() { import -window "$window" "$1"; }

# Waits up to 30 s (or $tries quarter seconds) until the window shows what the headless host
# draws for COUNT presses at W x H logical pixels and SCALE (size and pixels both), with the
# button hovered or focused if FINISH says so (render-tool's last argument); the images stay in
# OUTPUT_DIR.
#   expect_window_shows RENDER_TOOL OUTPUT_DIR NAME W H SCALE COUNT [FINISH]
expect_window_shows() {
  local render=$1 out=$2 name=$3 w=$4 h=$5 scale=$6 count=$7 finish=${8:-}
  "$render" render "$w" "$h" "$scale" "$count" "$out/headless_$name.png" ${finish:+"$finish"}
  for _ in $(seq "${tries:-120}"); do
    if capture_window "$out/window_$name.png" "$out/headless_$name.png" \
      >"$out/compare_$name.txt" &&
      "$render" compare "$out/window_$name.png" "$out/headless_$name.png" 8 24 \
        "$out/diff_$name.png" >"$out/compare_$name.txt"; then
      echo "$name: $(cat "$out/compare_$name.txt")"
      return 0
    fi
    sleep 0.25
  done
  fail "$name: the window never showed count $count at ${w}x$h, scale $scale: $(cat "$out/compare_$name.txt")"
}
