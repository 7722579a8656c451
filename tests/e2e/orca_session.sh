# Debian's Orca in a session of its own, for the tests that check what it speaks: HOME and XDG
# folders, a D-Bus session and its accessibility bus, speech-dispatcher with espeak-ng really
# synthesising every utterance into libao's null driver, and the transcript of what passes
# through Orca's logger "speech" (orca_customizations.py) in $transcript. Sourced after
# common.sh; Orca needs an X display for itself (start_display_for_app first).
#   in_orca_session "$0" "$@"   (first: runs the script again inside the session)
#   start_orca OUTPUT_DIR
#   expect_heard UTTERANCE WHAT
#   end_orca_session            (on exit, for what start_orca started)
orca_session_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

in_orca_session() {
  [ "${BRINDEL_IN_TEST_SESSION:-}" != 1 ] || return 0
  session=$(mktemp -d)
  trap 'rm -rf "$session"' EXIT
  export HOME=$session/home XDG_RUNTIME_DIR=$session/run
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  status=0
  BRINDEL_IN_TEST_SESSION=1 dbus-run-session -- bash "$@" || status=$?
  exit "$status"
}

orca="" speech=""
# Orca's own ending on SIGTERM speaks and waits for speech; the transcript is complete already.
end_orca_session() {
  if [ -n "$orca" ]; then
    kill -KILL "$orca" 2>/dev/null || true
    wait "$orca" 2>/dev/null || true
  fi
  [ -z "$speech" ] || kill "$speech" 2>/dev/null || true
}

start_orca() {
  local out=$1
  transcript=$out/transcript.txt
  : >"$transcript"
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >"$out/a11y-bus.txt" || fail "the accessibility bus did not start: $(cat "$out/a11y-bus.txt")"

  # speech-dispatcher reads the session's copy of its configuration; Orca finds it on its socket
  # in XDG_RUNTIME_DIR and does not start another.
  cp -r /etc/speech-dispatcher "$XDG_CONFIG_HOME/speech-dispatcher"
  sed -i 's/^#* *AudioOutputMethod .*/AudioOutputMethod "libao"/' \
    "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
  grep -q '^AudioOutputMethod "libao"' "$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" ||
    fail "speech-dispatcher's configuration has no AudioOutputMethod to set"
  echo "default_driver=null" >"$HOME/.libao"
  speech-dispatcher --run-single --timeout 0 --log-dir "$out" >"$out/speechd.log" 2>&1 &
  speech=$!
  for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] && break
    sleep 0.1
  done
  [ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] ||
    fail "speech-dispatcher did not start: $(cat "$out/speechd.log")"

  mkdir -p "$XDG_DATA_HOME/orca"
  cp "$orca_session_here/orca_customizations.py" "$XDG_DATA_HOME/orca/orca-customizations.py"
  BRINDEL_ORCA_TRANSCRIPT=$transcript /usr/bin/python3 "$orca_session_here/run_orca.py" \
    >"$out/orca.log" 2>&1 &
  orca=$!
  orca_log=$out/orca.log
  expect_heard "Screen reader on" "Orca started"
  grep -q "Module espeak-ng loaded" "$out/speech-dispatcher.log" ||
    fail "speech-dispatcher has no espeak-ng: $(cat "$out/speech-dispatcher.log")"
}

# Orca's utterances are matched in order: each expected one after the one matched before it. A
# missing one is noted and the steps go on, so that the transcript shows all a user would hear.
heard=0 missed=()
# Waits up to 10 s until Orca says UTTERANCE after what was heard before: a line's quoted text
# without the voice Orca names after it and without the full stop or space it ends in. WHAT says
# when.
expect_heard() {
  local utterance=$1 what=$2 at
  for _ in $(seq 100); do
    at=$(tail -n "+$((heard + 1))" "$transcript" |
      sed -E "s/^SPEECH OUTPUT: '(.*)'( \{.*\})?\$/\1/; s/[. ]+\$//" |
      grep -n -m 1 -F -x -- "$utterance" | cut -d: -f1 || true)
    if [ -n "$at" ]; then
      heard=$((heard + at))
      echo "$what: heard '$utterance'"
      return 0
    fi
    kill -0 "$orca" 2>/dev/null || fail "Orca ended: $(tail -n 20 "$orca_log")"
    sleep 0.1
  done
  echo "$what: Orca did not say '$utterance'"
  missed+=("$what: '$utterance'")
}

# Fails with what was missed, and the whole transcript, if anything was.
expect_nothing_missed() {
  [ ${#missed[@]} = 0 ] || fail "Orca did not say what a user must hear:
$(printf '  %s\n' "${missed[@]}")
The transcript ($transcript):
$(cat "$transcript")"
}
