# Weston for the tests that run the program on SDL's Wayland driver: on its X11 backend inside
# Xvfb (start_display_for_app first) with the pixman renderer (no GPU); its headless backend has
# no seat, which SDL 2.26 cannot start without. Screenshots go to $out/shots, which must exist.
# Sourced after common.sh.

# A runtime folder of its own (mktemp makes it private, as Wayland requires), so that no other
# compositor on the machine is ever the one the program finds; on exit, weston stops and the
# folder goes, after what start_display_for_app ends.
start_weston_runtime() {
  runtime=$(mktemp -d)
  export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=brindel-test
  weston=""
  trap 'end_app_and_display; stop_weston; rm -rf "$runtime"' EXIT
}
stop_weston() {
  [ -n "$weston" ] || return 0
  kill "$weston" 2>/dev/null || true
  wait "$weston" 2>/dev/null || true
  weston=""
}

background=204060
# Weston's output is 1024x768 logical pixels, in an X window of 1024x768 times the scale.
output_width=1024
output_height=768

# Writes weston's whole output to FILE. Weston serves its screenshot protocol only with --debug.
screenshot() {
  rm -f "$out"/shots/*.png
  (cd "$out/shots" && weston-screenshooter) >/dev/null 2>&1 &&
    mv "$out"/shots/wayland-screenshot-*.png "$1"
}

# Starts weston with its first output (screen0) at SCALE, and OUTPUTS of them (screen1 at scale
# 2, right of it), and waits until its shell has drawn the desktop. Sets $weston_window to
# screen0's X window; screen1's is moved off it, so that pointer events for screen0 reach screen0.
# The desktop is looked for at screen0's top right, where no cursor is: weston's pointer starts
# at the top left.
#   start_weston SCALE OUTPUTS
start_weston() {
  local scale=$1 outputs=$2 corner="p{$((output_width * $1 - 1)),0}" id
  # The desktop is one colour, for seeing when the shell has drawn it; it never locks or fades.
  # The scales are the outputs' own: --scale would set every output's.
  cat >"$out/weston.ini" <<END
[core]
idle-time=0
[shell]
background-color=0xff$background
panel-position=none
locking=false
[output]
name=screen0
scale=$scale
[output]
name=screen1
scale=2
END
  weston --backend=x11-backend.so --use-pixman --width=$output_width --height=$output_height \
    --output-count="$outputs" --socket="$WAYLAND_DISPLAY" --config="$out/weston.ini" --debug \
    --log="$out/weston_$scale.log" >/dev/null 2>&1 &
  weston=$!
  for _ in $(seq 300); do
    kill -0 "$weston" 2>/dev/null || fail "weston exited: $(cat "$out/weston_$scale.log")"
    if screenshot "$out/desktop_$scale.png" &&
      [[ $(convert "$out/desktop_$scale.png" -format "%[hex:$corner]" info:) == $background* ]]; then
      for id in $(xdotool search --class "^Weston"); do
        if [ "$(xwininfo -id "$id" | sed -n 's/^ *Width: //p')" = $((output_width * scale)) ]; then
          weston_window=$id
        else
          xdotool windowmove "$id" $((output_width * scale)) 0
        fi
      done
      return 0
    fi
    sleep 0.1
  done
  fail "weston at scale $scale drew no desktop in 30 s: $(cat "$out/weston_$scale.log")"
}

# Puts weston's pointer, and so the cursor it draws, on the output's last pixel: desktop-shell
# places a window at random but wholly inside the output, and an 800x600 window in a 1024x768
# output never reaches that pixel. The pointer first moves elsewhere, so that weston sees it move.
#   park_pointer SCALE
park_pointer() {
  xdotool mousemove --window "$weston_window" 0 0 \
    mousemove --window "$weston_window" $((output_width * $1 - 1)) $((output_height * $1 - 1))
}

# The window is wherever weston put it: found on a screenshot by the corners of the frame it
# should show, and its left and top on the screenshot kept in $window_left and $window_top.
capture_window() {
  kill -0 "$app" 2>/dev/null || fail "the program exited early: $(cat "$out/app.log")"
  screenshot "$out/screen.png" || { echo "weston took no screenshot"; return 1; }
  "$render" find "$out/screen.png" "$2" 8 "$1" >"$out/found.txt" || { cat "$out/found.txt"; return 1; }
  read -r window_left window_top <"$out/found.txt"
}

# Ends the program the way a session's end does; close_expecting_zero passes the (X11) window,
# which a Wayland window has none of.
terminate() { kill -TERM "$app"; }
window=""
