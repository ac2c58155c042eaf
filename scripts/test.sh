#!/usr/bin/env bash
# Installs, builds and runs every test in the private test environment, then
# runs the unit suites again in a build with address and undefined-behaviour
# sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/check-win.sh
# CTEST_PARALLEL_LEVEL and CMAKE_BUILD_PARALLEL_LEVEL, when set, limit the
# test and build jobs (a shared machine).
jobs="${CTEST_PARALLEL_LEVEL:-$(( $(nproc) > 4 ? 4 : $(nproc) ))}"
build_jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
(cd build && ../scripts/test-env.sh ctest --output-on-failure -j "$jobs" "$@")

# The sanitizer build: the unit suites only (the end-to-end suites run the
# plain program above).
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKTV_WERROR=ON -DKTV_SANITIZE=ON
cmake --build build-sanitize -j "$build_jobs"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-sanitize && ../scripts/test-env.sh ctest --output-on-failure -j "$jobs" -E 'e2e' "$@")
