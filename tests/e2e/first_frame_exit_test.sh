#!/usr/bin/env bash
# The bench's time to the first frame ends each program it times once its first frame has
# reached the X server (bench/first_frame_exit.cpp, preloaded), whichever way the program draws:
# the toolkit's shared-memory presenter, the same without MIT-SHM, and SDL's window surface (the
# bare program). A presenter that draws through a call the preloaded library does not wrap would
# leave the program running, and bench/run.sh waiting for it.
#   first_frame_exit_test.sh FIRST_FRAME_EXIT BRINDEL_DEMO BARE_BASELINE OUTPUT_DIR
set -euo pipefail
first_frame_exit=$1 demo=$2 bare=$3 out=$4
rm -rf "$out"
mkdir -p "$out"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

#   name         program  Xvfb without
cases=(
  "toolkit       $demo    -"
  "toolkit-noshm $demo    MIT-SHM"
  "bare          $bare    -"
)
trap stop_xvfb EXIT
for case in "${cases[@]}"; do
  read -r name program without <<<"$case"
  if [ "$without" = - ]; then
    start_xvfb 1280x1024x24 "$out/xvfb_$name.log"
  else
    start_xvfb 1280x1024x24 "$out/xvfb_$name.log" -extension "$without"
  fi
  status=0
  timeout 60 env LD_PRELOAD="$first_frame_exit" "$program" >"$out/$name.log" 2>&1 || status=$?
  [ "$status" = 0 ] ||
    fail "$name: ended with status $status, not 0 at its first frame: $(cat "$out/$name.log")"
  echo "$name: ended at its first frame"
  stop_xvfb
done
echo "${#cases[@]} passed, 0 failed"
