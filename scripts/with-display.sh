#!/usr/bin/env bash
# Runs one command on an X display of its own (a fresh Xvfb), so test
# programs running side by side never take each other's keyboard focus.
#   scripts/with-display.sh <command> [args...]
set -uo pipefail
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
xvfb_pid=$!
# A bound for a loaded machine (many tests start their display at once).
for _ in $(seq 1 600); do
  [ -s "$fdfile" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
display=$(tr -d '\n' < "$fdfile")
rm -f "$fdfile"
if [ -z "$display" ]; then
  echo "with-display: Xvfb did not start" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$display"
"$@"
rc=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $rc
