#!/usr/bin/env bash
# Runs a command inside a private test environment: a virtual X display, a
# private D-Bus session with an unlocked throwaway keyring, a PulseAudio with
# only a null sink, and a private HOME. Everything is torn down afterwards.
#   scripts/test-env.sh <command> [args...]
set -euo pipefail

if [ "${KTV_TEST_ENV_INNER:-}" = "1" ]; then
  # Inside the D-Bus session. Every daemon started here is ended by the
  # process id it was started with, whichever way this script ends.
  keyring_pid=""
  pulse_pid=""
  stop_daemons() {
    for pid in $pulse_pid $keyring_pid; do
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    done
  }
  trap stop_daemons EXIT
  # The throwaway keyring, unlocked with a password read from stdin. In the
  # foreground, so that $! is the daemon itself; it is ready once it owns the
  # Secret Service name on this bus.
  printf 'throwaway' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$KTV_ENV_ROOT/keyring.log" 2>&1 &
  keyring_pid=$!
  for _ in $(seq 1 300); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
    kill -0 "$keyring_pid" 2>/dev/null || break
    sleep 0.1
  done
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  pulseaudio --daemonize=no --exit-idle-time=-1 -n \
    --load="module-null-sink sink_name=null" \
    --load="module-native-protocol-unix" >"$KTV_ENV_ROOT/pulse.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 1 300); do
    [ -S "$PULSE_RUNTIME_PATH/native" ] && break
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  set +e
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
  exit $?
fi

root=$(mktemp -d /tmp/ktv-env.XXXXXX)
cleanup() {
  # The daemons of this environment have ended by now (see above).
  rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/home/.config" "$root/home/.local/share" "$root/home/.cache" "$root/run"
chmod 700 "$root/run"
export KTV_ENV_ROOT="$root"
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/home/.config"
export XDG_DATA_HOME="$root/home/.local/share"
export XDG_CACHE_HOME="$root/home/.cache"
export XDG_RUNTIME_DIR="$root/run"
export TMPDIR="${KTV_TEST_TMPDIR:-$root/run}"
export KTV_TEST_ENV_INNER=1
set +e
dbus-run-session -- "$0" "$@"
rc=$?
exit $rc
