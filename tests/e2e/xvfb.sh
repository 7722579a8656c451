# Sourced by the scripts that need an X server: starts Xvfb on a display it picks itself (so that
# servers started at the same time never collide), exports DISPLAY and sets $xvfb to its pid.
#   start_xvfb WIDTHxHEIGHTxDEPTH LOG
start_xvfb() {
  local screen=$1 log=$2 fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >"$log" 2>&1 &
  xvfb=$!
  local number=""
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || { echo "FAIL: Xvfb did not start: $(cat "$log")" >&2; exit 1; }
  export DISPLAY=":$number"
}
