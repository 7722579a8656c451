#!/usr/bin/env bash
# The desktop's XSETTINGS on X11, served by xsettingsd and changed while the program runs (its
# configuration rewritten, then SIGHUP), with Xft.dpi at 144 in the root window's resources
# throughout, as GNOME puts it there for text at 150%:
#  - text at 150% with the window at 100% (Gdk/WindowScalingFactor 1, Gdk/UnscaledDPI 144 dpi):
#    the window stays 800x600 and its label grows 1.5 times; the desktop's pointer theme at 48 px
#    gives the hand over the button;
#  - Gdk/WindowScalingFactor 2: the window follows to 200% and shows what the headless host
#    draws there;
#  - the manager ends, a new one starts: the window follows each, at Xft.dpi's 150% between;
#  - settings that cannot be read: none, and a word on stderr once;
#  - a desktop that gives no window scale: Xft.dpi is the window's scale again; there, a high
#    contrast theme (the app bar's title at 7:1 or more against the bar, 3:1 before) and no
#    animations (a click wakes the program a few times, not for every frame of a ripple);
#  - the manager ends: the theme's usual contrast is back.
#   xsettings_test.sh BRINDEL_DEMO RENDER_TOOL CLOSE_WINDOW POINTER_IMAGE OUTPUT_DIR
set -euo pipefail
demo=$1 render=$2 close_window=$3 pointer_image=$4 out=$5
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_display_for_app 2400x1800x24 "$out/xvfb.log"
manager=""
trap 'stop_manager; end_app_and_display' EXIT

xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t144\n')"

# What each case's manager publishes, in xsettingsd's configuration format. Dots per inch count
# in 1024ths.
settings_for() {
  case $1 in
    text_150)
      printf 'Gdk/WindowScalingFactor 1\nGdk/UnscaledDPI %d\nXft/DPI %d\n' \
        $((144 * 1024)) $((144 * 1024))
      printf 'Gtk/CursorThemeName "Adwaita"\nGtk/CursorThemeSize 48\n'
      ;;
    window_200) printf 'Gdk/WindowScalingFactor 2\nGdk/UnscaledDPI %d\nXft/DPI %d\n' \
      $((96 * 1024)) $((192 * 1024)) ;;
    no_window_scale) printf 'Gtk/EnableAnimations 0\nNet/ThemeName "HighContrast"\n' ;;
  esac
}

# Has the manager publish CASE: started if none runs, and otherwise told to read its
# configuration again (it would end at a SIGHUP before it set up its handler, so each start is
# waited for).
serve() {
  settings_for "$1" >"$out/xsettingsd.conf"
  local what=Loaded before
  [ -n "$manager" ] || what="Took ownership"
  before=$(grep -c "$what" "$out/xsettingsd.log" 2>/dev/null || true)
  if [ -z "$manager" ]; then
    xsettingsd -c "$out/xsettingsd.conf" >>"$out/xsettingsd.log" 2>&1 &
    manager=$!
  else
    kill -HUP "$manager"
  fi
  for _ in $(seq 300); do
    [ "$(grep -c "$what" "$out/xsettingsd.log")" -gt "${before:-0}" ] && return 0
    kill -0 "$manager" 2>/dev/null || fail "xsettingsd ended: $(cat "$out/xsettingsd.log")"
    sleep 0.1
  done
  fail "xsettingsd did not take the settings for $1: $(cat "$out/xsettingsd.log")"
}
stop_manager() {
  [ -n "$manager" ] || return 0
  kill "$manager" 2>/dev/null || true
  wait "$manager" 2>/dev/null || true
  manager=""
}

# The width in pixels of the widest text in the middle of PNG, between the app bar and the
# button: the label above the count.
label_width() {
  local w h
  read -r w h < <(identify -format '%w %h' "$1")
  convert "$1" -crop "${w}x$((h * 6 / 10))+0+$((h * 2 / 10))" +repage -fuzz 30% -trim \
    -format '%w' info:
}

# Waits up to 30 s until the window is W x H and its label LABEL times as wide as at 100%
# (within 3%); the last screenshot is OUTPUT_DIR/window_NAME.png.
#   expect_window NAME W H LABEL
expect_window() {
  local name=$1 w=$2 h=$3 ratio=$4 width=0
  for _ in $(seq 120); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [ "$WIDTH" = "$w" ] && [ "$HEIGHT" = "$h" ]; then
      import -window "$window" "$out/window_$name.png"
      width=$(label_width "$out/window_$name.png")
      if [ "$(echo "d = $width / $base_width - $ratio; d < 0.03 && d > -0.03" | bc -l)" = 1 ]; then
        echo "$name: ${WIDTH}x$HEIGHT, the label $width px wide ($ratio x $base_width)"
        return 0
      fi
    fi
    sleep 0.25
  done
  fail "$name: the window is ${WIDTH}x$HEIGHT with a label $width px wide, not ${w}x$h with" \
    "one $ratio x $base_width"
}

# The largest contrast (WCAG's ratio, as "8.6") between the app bar's colour and a pixel of its
# title, in PNG at PERCENT of the logical size.
#   title_contrast PNG PERCENT
title_contrast() {
  local png=$1 percent=$2 w bar
  px() { echo $(($1 * percent / 100)); }
  w=$(identify -format '%w' "$png")
  bar=$(convert "$png" -crop "1x1+$((w - $(px 8)))+$(px 4)" -depth 8 txt:- | rgb_of_pixels)
  convert "$png" -crop "$(px 280)x$(px 48)+$(px 16)+$(px 8)" +repage -depth 8 txt:- |
    rgb_of_pixels | awk -v bar="$bar" '
      function lin(c) { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
      function lum(r, g, b) { return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) }
      BEGIN { split(bar, c, " "); lb = lum(c[1], c[2], c[3]); best = 1 }
      { l = lum($1, $2, $3); r = l > lb ? (l + 0.05) / (lb + 0.05) : (lb + 0.05) / (l + 0.05)
        if (r > best) best = r }
      END { printf "%.1f\n", best }'
}
rgb_of_pixels() { sed -nE 's/^[0-9]+,[0-9]+: *\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/p'; }

# Waits up to 30 s until the title's contrast in the window, at PERCENT, is at least 7:1 (OP ge)
# or less (OP lt).
#   expect_title_contrast NAME PERCENT OP
expect_title_contrast() {
  local name=$1 percent=$2 op=$3 ratio=""
  for _ in $(seq 120); do
    import -window "$window" "$out/title_$name.png"
    ratio=$(title_contrast "$out/title_$name.png" "$percent")
    if [ "$(echo "$ratio >= 7" | bc)" = "$([ "$op" = ge ] && echo 1 || echo 0)" ]; then
      echo "$name: the title stands at $ratio:1 against the app bar"
      return 0
    fi
    sleep 0.25
  done
  fail "$name: the title stands at $ratio:1 against the app bar"
}

# How often the program has woken, and (polled, up to 30 s) once it is idle again.
wakeups() { awk '/ctxt_switches/ {n += $2} END {print n}' "/proc/$app/status"; }
wakeups_once_idle() {
  local before now
  before=$(wakeups)
  for _ in $(seq 100); do
    sleep 0.3
    now=$(wakeups)
    [ "$now" = "$before" ] && echo "$now" && return 0
    before=$now
  done
  fail "the program never came to rest"
}
# Sets $click_wakeups to how often a click on the button at PERCENT (the pointer then off it
# before the tooltip's delay) wakes the program, the fewest of three clicks: a ripple that grows
# wakes it for each frame.
#   click_the_button PERCENT
click_the_button() {
  local percent=$1 before after woken
  click_wakeups=""
  for _ in 1 2 3; do
    xdotool mousemove --window "$window" 10 "$((300 * percent / 100))"
    before=$(wakeups_once_idle)
    xdotool mousemove --window "$window" "$((756 * percent / 100))" "$((556 * percent / 100))" \
      click 1 mousemove --window "$window" 10 "$((300 * percent / 100))"
    after=$(wakeups_once_idle)
    woken=$((after - before))
    echo "  a click woke the program $woken times"
    [ -n "$click_wakeups" ] && [ "$click_wakeups" -le "$woken" ] || click_wakeups=$woken
  done
}

"$render" render 800 600 1 0 "$out/headless_100.png"
base_width=$(label_width "$out/headless_100.png")
echo "at 100% the label is $base_width px wide"

serve text_150
"$demo" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool mousemove --window "$window" 10 300
expect_window text_150 800 600 1.5
# The hand over the button is a cursor the program makes (the arrow is the screen's own), loaded
# by libXcursor from the theme; without the desktop's size, at its own (24 px, or Xft.dpi's).
xdotool mousemove --window "$window" 756 556
for _ in $(seq 120); do
  pointer=$("$pointer_image")
  [ "$pointer" = 48x48 ] && break
  sleep 0.25
done
[ "$pointer" = 48x48 ] || fail "the hand over the button is $pointer, not the theme's 48x48"
echo "text_150: the hand over the button is $pointer"
xdotool mousemove --window "$window" 10 300
expect_title_contrast usual_theme 100 lt
click_the_button 100
animated_wakeups=$click_wakeups
echo "usual_theme: a click woke the program $animated_wakeups times"

serve window_200
expect_window window_200 1600 1200 2
expect_window_shows "$render" "$out" window_200 800 600 2 3

# The manager ends, and a new one starts: Xft.dpi is the window's scale while none runs.
stop_manager
expect_window no_manager 1200 900 1.5
serve window_200
expect_window new_manager 1600 1200 2

# Settings nobody can read are no settings, said once on stderr.
manager_window=$(sed -n 's/.*Created window \(0x[0-9a-f]*\).*/\1/p' "$out/xsettingsd.log" | tail -n 1)
xprop -id "$manager_window" -f _XSETTINGS_SETTINGS 8s -set _XSETTINGS_SETTINGS "not settings"
expect_window unreadable 1200 900 1.5
for _ in $(seq 120); do
  grep -q "XSETTINGS cannot be read" "$out/app.log" && break
  sleep 0.25
done
[ "$(grep -c "XSETTINGS cannot be read" "$out/app.log")" = 1 ] ||
  fail "unreadable: not said once on stderr: $(cat "$out/app.log")"
echo "unreadable: $(grep -m 1 "XSETTINGS cannot be read" "$out/app.log")"

serve no_window_scale
expect_window no_window_scale 1200 900 1.5
expect_title_contrast high_contrast 150 ge
click_the_button 150
echo "reduced_motion: a click woke the program $click_wakeups times"
# A third at most: some wakes are the press and release themselves, and the press shown.
[ $((click_wakeups * 3)) -le "$animated_wakeups" ] ||
  fail "reduced_motion: a click woke the program $click_wakeups times, $animated_wakeups with" \
    "animations"

stop_manager
expect_title_contrast manager_gone 150 lt

close_expecting_zero "$close_window" "the window"
echo "1 passed, 0 failed"
