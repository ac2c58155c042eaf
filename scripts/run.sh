#!/usr/bin/env bash
# Installs what is needed, builds, and runs KestrovaTV. Where no real service
# is configured (KESTROVATV_SERVICE_HOST unset), the bundled stand-in service
# is started on 127.0.0.1 and the program is pointed at it. The stand-in keeps
# the tokens it issued in a state file, so a sign-in the program stored goes
# straight through at the next run, as it would against the real service;
# without that file the stand-in knows no tokens and the program asks again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

standin_pid=""
cleanup() { [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null || true; }
trap cleanup EXIT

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
  export KESTROVATV_EXTRA_CA_FILE="$dir/ca.pem"
  echo "run: stand-in service on https://localhost:$port (any e-mail and password sign in)"
  echo "run: the stand-in keeps the tokens it issued in $state"
fi

status=0
build/src/kestrovatv "$@" || status=$?
exit $status
