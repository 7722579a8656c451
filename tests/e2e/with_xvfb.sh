#!/usr/bin/env bash
# Runs a command with an Xvfb display of its own, for tests that need X but no window test.
#   with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
log=$(mktemp)
start_xvfb 640x480x24 "$log"
trap 'stop_xvfb; rm -f "$log"' EXIT
"$@"
