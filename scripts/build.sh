#!/usr/bin/env bash
# Installs what is needed and builds into build/ (warnings are errors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build jobs (a shared machine).
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKTV_WERROR=ON
cmake --build build -j "$jobs"
