#!/usr/bin/env bash
# Runs a command beside a weston of its own (one output at scale 1, as weston.sh starts it), for
# tests that need a Wayland compositor but no window test; WAYLAND_DISPLAY names it, and
# BRINDEL_WESTON_WINDOW is weston's X window, where xdotool sends it input. Weston's logs stay in
# OUTPUT_DIR.
#   with_weston.sh OUTPUT_DIR COMMAND [ARGS...]
set -euo pipefail
out=$1
shift
here=$(dirname "${BASH_SOURCE[0]}")
rm -rf "$out"
mkdir -p "$out/shots"
source "$here/common.sh"
# The X server repeats no held key: on Wayland the client repeats keys itself.
start_display_for_app 1024x768x24 "$out/xvfb.log" -r
source "$here/weston.sh"
start_weston_runtime
start_weston 1 1
park_pointer 1
BRINDEL_WESTON_WINDOW=$weston_window "$@"
