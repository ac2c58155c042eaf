#!/usr/bin/env bash
# Installs, builds and runs every test in the private test environment.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/check-win.sh
cd build
jobs=$(( $(nproc) > 4 ? 4 : $(nproc) ))
../scripts/test-env.sh ctest --output-on-failure -j "$jobs" "$@"
