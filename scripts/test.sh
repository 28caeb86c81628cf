#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build runs all of them; the
# address- and undefined-behaviour-sanitizer build runs the unit and program tests again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
scripts/check-layers.sh
jobs=$(nproc)

scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

scripts/build.sh build-sanitize -DZELTO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -LE e2e
echo "All tests passed."
