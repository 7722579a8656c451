#!/usr/bin/env bash
# On Wayland the program's window is activated with the launch's XDG_ACTIVATION_TOKEN, which
# SDL 2.26.5 does itself when the compositor offers xdg_activation_v1 (Wayland_ShowWindow) and
# weston 10 does not: so this runs beside a headless sway, whose log names each activation
# request it refuses. The token is the test's own, unknown to sway, so the refusal is the proof
# that the program asked with it; activation-check, on the same SDL path, says SDL then took the
# token out of the environment.
#   wayland_activation_test.sh BRINDEL_DEMO ACTIVATION_CHECK OUTPUT_DIR
set -euo pipefail
demo=$1 check=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Sway will not run as root; it then runs as nobody, in a runtime folder of nobody's, whose
# socket root still reaches. Its (empty) configuration is kept there too: nobody may not reach
# the build folder (a checkout in root's home).
runtime=$(mktemp -d)
: >"$runtime/sway.conf"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown nobody:nogroup "$runtime" "$runtime/sway.conf"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
export XDG_RUNTIME_DIR=$runtime
app=""
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_user[@]}" sway --debug --config "$runtime/sway.conf" >"$out/sway.log" 2>&1 &
sway=$!
trap '[ -z "$app" ] || kill -KILL "$app" 2>/dev/null; kill "$sway" 2>/dev/null; wait "$sway" 2>/dev/null; rm -rf "$runtime"' EXIT

socket=""
for _ in $(seq 300); do
  kill -0 "$sway" 2>/dev/null || fail "sway exited: $(cat "$out/sway.log")"
  socket=$(sed -n "s/.*Running compositor on wayland display '\([^']*\)'.*/\1/p" "$out/sway.log")
  [ -n "$socket" ] && break
  sleep 0.1
done
[ -n "$socket" ] || fail "sway opened no display in 30 s: $(cat "$out/sway.log")"
export WAYLAND_DISPLAY=$socket SDL_VIDEODRIVER=wayland

refusal="Rejecting activate request: unknown token"
XDG_ACTIVATION_TOKEN=token-of-the-test "$demo" >"$out/app.log" 2>&1 &
app=$!
for _ in $(seq 300); do
  grep -q "$refusal" "$out/sway.log" && break
  kill -0 "$app" 2>/dev/null || fail "the program exited early: $(cat "$out/app.log")"
  sleep 0.1
done
grep -q "$refusal" "$out/sway.log" ||
  fail "the program asked for no activation in 30 s: $(cat "$out/app.log")"
echo "the program's window asked sway for activation with the launch's token"
kill -TERM "$app"
wait "$app" || fail "the program ended with status $?: $(cat "$out/app.log")"
app=""

kept=$(XDG_ACTIVATION_TOKEN=token-of-the-test "$check") || fail "activation-check failed"
[ "$kept" = unset ] || fail "SDL kept XDG_ACTIVATION_TOKEN in the environment"
echo "SDL took the token out of the environment"
