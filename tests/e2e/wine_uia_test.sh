#!/usr/bin/env bash
# Screen readers on Windows: a UI Automation client (tests/support/uia_client.cpp, the flat
# client API, as Wine 8 offers it) in another process reads the program's elements from its
# window: the window, the title as a level-1 heading, the count as polite live text, the button
# focusable; after Tab the button has keyboard focus, and Return and a click show in the count's
# name. Pointed at a window without the program's providers, the same check fails. What Wine's
# client side does not reach (bounds, Invoke, focus, hit testing) is checked by calling the
# providers in process (tests/support/uia_provider_check.cpp).
#   wine_uia_test.sh BRINDEL_DEMO_EXE UIA_CLIENT_EXE PROVIDER_CHECK_EXE CLOSE_WINDOW OUTPUT_DIR
set -euo pipefail
exe=$1 client=$2 provider_check=$3 close_window=$4 out=$5
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
start_wine "$out"
start_display_for_app 1024x768x24 "$out/xvfb.log"
boot_wine "$out"

if ! "$wine" "$provider_check" 2>&1 | tr -d '\r' | tee "$out/provider_check.txt"; then
  fail "the providers answered wrongly in process"
fi

window_control=50032 text_control=50020 button_control=50000
heading_1=80051 no_heading=80050 polite=1 off=0
# Waits until the client reads every LINE from the window captioned CAPTION; the last reading
# is in OUTPUT_DIR/NAME.txt.
#   expect_elements CAPTION NAME LINE...
expect_elements() {
  local caption=$1 name=$2 line missing
  shift 2
  for _ in $(seq 40); do
    "$wine" "$client" "$caption" 2>&1 | tr -d '\r' >"$out/$name.txt" || true
    missing=""
    for line in "$@"; do grep -qxF "$line" "$out/$name.txt" || missing=$line; done
    [ -z "$missing" ] && { echo "$name: $(wc -l <"$out/$name.txt") elements read"; return 0; }
    sleep 0.25
  done
  echo "$name: lacks '$missing' in: $(cat "$out/$name.txt")" >&2
  return 1
}

count_label="You have pushed the button this many times:"
"$wine" "$exe" >"$out/app.log" 2>&1 &
app=$!
wait_for_window "Brindel Demo" "$app" "$out/app.log"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
expect_elements "Brindel Demo" start \
  "$window_control|Brindel Demo|$no_heading|$off|false|false" \
  "$text_control|Brindel Demo Home Page|$heading_1|$off|false|false" \
  "$text_control|$count_label|$no_heading|$polite|false|false" \
  "$text_control|0|$no_heading|$polite|false|false" \
  "$button_control|Increment|$no_heading|$off|true|false" ||
  fail "the window's elements are not the program's"

xdotool key --window "$window" Tab
expect_elements "Brindel Demo" tab "$button_control|Increment|$no_heading|$off|true|true" ||
  fail "after Tab the button does not have keyboard focus"
xdotool key --window "$window" Return
expect_elements "Brindel Demo" return "$text_control|1|$no_heading|$polite|false|false" ||
  fail "after Return the count is not 1"
xdotool mousemove --window "$window" 756 556 click 1
expect_elements "Brindel Demo" click "$text_control|2|$no_heading|$polite|false|false" ||
  fail "after a click the count is not 2"
close_expecting_zero "$close_window" "the window"

# Without the program's providers the window has only what Wine's own proxies say.
"$wine" notepad >"$out/notepad.log" 2>&1 &
app=$!
wait_for_window "Untitled - Notepad" "$app" "$out/notepad.log"
if expect_elements "Untitled - Notepad" notepad "$button_control|Increment|$no_heading|$off|true|false" \
  2>/dev/null; then
  fail "the client read the program's elements from a window without its providers"
fi
echo "a window without the providers: the check fails, as it must"
echo "3 passed, 0 failed"
