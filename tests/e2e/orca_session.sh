# Sourced by the scripts that run Debian's Orca (orca_test.sh, bench/screen_reader_cpu.sh): a
# session of its own (HOME and XDG folders, X server under openbox, D-Bus session and
# accessibility bus), speech-dispatcher synthesising every utterance with espeak-ng into libao's
# null driver, and Orca writing what it says to a transcript (orca_customizations.py). Sourcing
# it runs the calling script again inside that session, with the same arguments.
here_session=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "${BRINDEL_IN_TEST_SESSION:-}" != 1 ]; then
  session=$(mktemp -d)
  trap 'rm -rf "$session"' EXIT
  export HOME=$session/home XDG_RUNTIME_DIR=$session/run
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  status=0
  BRINDEL_IN_TEST_SESSION=1 dbus-run-session -- bash "$0" "$@" || status=$?
  exit "$status"
fi
source "$here_session/common.sh"

orca="" speech="" manager=""
# Orca's own ending on SIGTERM speaks and waits for speech; the transcript is complete already.
end_orca_session() {
  if [ -n "$orca" ]; then
    kill -KILL "$orca" 2>/dev/null || true
    wait "$orca" 2>/dev/null || true
  fi
  [ -z "$speech" ] || kill "$speech" 2>/dev/null || true
  [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
  # Another client's window, and a first instance, that the calling script may have started.
  [ -z "${other:-}" ] || kill "$other" 2>/dev/null || true
  [ -z "${first_app:-}" ] || kill -KILL "$first_app" 2>/dev/null || true
  end_app_and_display
}

# Starts the display, the window manager, speech-dispatcher and Orca, whose logs go into OUT and
# whose utterances into TRANSCRIPT; sets $orca, and ends them all on exit.
#   start_orca_session OUT TRANSCRIPT
start_orca_session() {
  local out=$1 transcript=$2
  : >"$transcript"
  start_display_for_app 1024x768x24 "$out/xvfb.log"
  trap end_orca_session EXIT
  # A window manager, as a desktop has, which gives windows their focus and activation.
  openbox --sm-disable >"$out/openbox.log" 2>&1 &
  manager=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
    fail "openbox did not start: $(cat "$out/openbox.log")"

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
  cp "$here_session/orca_customizations.py" "$XDG_DATA_HOME/orca/orca-customizations.py"
  BRINDEL_ORCA_TRANSCRIPT=$transcript /usr/bin/python3 "$here_session/run_orca.py" \
    >"$out/orca.log" 2>&1 &
  orca=$!
}
