#!/usr/bin/env bash
# Installs what is needed, builds, and runs KestrovaTV. Where no real service
# is configured (KESTROVATV_SERVICE_HOST unset), the bundled stand-in service
# is started on 127.0.0.1 and the program is pointed at it.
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
  build/tests/standin/kestrovatv-standin --dir "$dir" &
  standin_pid=$!
  for _ in $(seq 1 200); do
    [ -s "$dir/port" ] && break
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
fi

status=0
build/src/kestrovatv "$@" || status=$?
exit $status
