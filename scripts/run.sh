#!/usr/bin/env bash
# Installs what is needed, builds, and runs KestrovaTV. Where no real service
# is configured (KESTROVATV_SERVICE_HOST unset), the bundled stand-in service
# is started on 127.0.0.1 and the program is pointed at it: the service, the
# asset and maker hosts and the outside video host's title lookup (oEmbed).
# The stand-in keeps the tokens it issued in a state file, so a sign-in the
# program stored goes straight through at the next run, as it would against
# the real service; without that file the stand-in knows no tokens and the
# program asks again.
#
# The stand-in's throwaway CA is trusted for this run only, by every reader:
# the program's own requests (KESTROVATV_EXTRA_CA_FILE), the media backend
# (the system's bundle, scripts/standin-trust.sh, as root or through sudo)
# and the web view (the NSS database in $HOME/.pki/nssdb). Both entries are
# taken out again when the run ends, however it ends (the program quits,
# Ctrl+C, SIGTERM, SIGHUP); one left by a run that was killed outright is
# taken out at the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

standin_pid=""
program_pid=""
system_trusted=""
web_trusted=""
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

cleanup() {
  set +e
  trap '' INT TERM HUP
  if [ -n "$program_pid" ]; then
    # SIGTERM ends the program; one still there after 20 s is killed.
    kill -TERM "$program_pid" 2>/dev/null
    for _ in $(seq 1 200); do
      kill -0 "$program_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  [ -n "$web_trusted" ] && bash scripts/standin-trust.sh web-remove $$
  [ -n "$system_trusted" ] && "${as_root[@]}" bash scripts/standin-trust.sh system-remove $$
  if [ -n "$standin_pid" ]; then
    kill "$standin_pid" 2>/dev/null
    wait "$standin_pid" 2>/dev/null
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ -z "${KESTROVATV_SERVICE_HOST:-}" ]; then
  dir="${XDG_CACHE_HOME:-$HOME/.cache}/kestrovatv-standin"
  mkdir -p "$dir"
  rm -f "$dir/port"
  state="${XDG_STATE_HOME:-$HOME/.local/state}/kestrovatv-standin/tokens.json"
  build/tests/standin/kestrovatv-standin --dir "$dir" --state-file "$state" &
  standin_pid=$!
  # The first start makes its certificates; a loaded machine may take a while.
  for _ in $(seq 1 600); do
    [ -s "$dir/port" ] && break
    kill -0 "$standin_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$dir/port" ]; then
    echo "run: the stand-in service did not start" >&2
    exit 1
  fi
  port=$(cat "$dir/port")
  export KESTROVATV_SERVICE_HOST="localhost:$port"
  export KESTROVATV_ASSET_HOST="localhost:$port"
  export KESTROVATV_MAKER_WEB_HOST="localhost:$port"
  export KESTROVATV_VIDEO_HOST="localhost:$port"
  export KESTROVATV_EXTRA_CA_FILE="$dir/ca.pem"
  # Marked before the change, so that an interruption halfway still cleans up;
  # a change that failed left nothing behind.
  system_trusted=1
  if ! "${as_root[@]}" bash scripts/standin-trust.sh system-add "$dir/ca.pem" $$; then
    system_trusted=""
    echo "run: the system's certificate bundle cannot be changed (needs root or sudo):" \
      "education, greeting and promotion videos will stay black" >&2
  fi
  web_trusted=1
  if ! bash scripts/standin-trust.sh web-add "$dir/ca.pem" $$; then
    web_trusted=""
    echo "run: the stand-in's CA cannot be put into $HOME/.pki/nssdb: YouTube pages will not load" >&2
  fi
  echo "run: stand-in service on https://localhost:$port (any e-mail and password sign in)"
  echo "run: the stand-in keeps the tokens it issued in $state"
  echo "run: its CA is trusted until this run ends: in /etc/ssl/certs/ca-certificates.crt" \
    "and in $HOME/.pki/nssdb as kestrovatv-run-ca-$$"
fi

# In the background, so that a signal to this script is handled at once (the
# trap ends the program first); its standard input stays the terminal's.
status=0
build/src/kestrovatv "$@" <&0 &
program_pid=$!
wait "$program_pid" || status=$?
program_pid=""
exit $status
