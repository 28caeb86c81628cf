#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build runs all of them; the
# address- and undefined-behaviour-sanitizer build runs the unit, program and attack tests again;
# a clang build of the programs and tools runs clang-tidy's checks (.clang-tidy) over every source
# and builds the archive fuzzer with the sanitizers, which then runs briefly on the seed corpus.
# Compiler warnings are errors in all three builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
scripts/check-layers.sh
scripts/check-format.sh
jobs=$(nproc)

scripts/build.sh build -DZELTO_WERROR=ON
ctest --test-dir build --output-on-failure -j"$jobs"

scripts/build.sh build-sanitize -DZELTO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DZELTO_WERROR=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -LE e2e
# The attack suites again against the sanitizer build's programs.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -L attack

scripts/build.sh build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBUILD_TESTING=OFF -DZELTO_CLANG_TIDY=ON -DZELTO_SANITIZE=ON -DZELTO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=Debug -DZELTO_WERROR=ON
# The fuzzer works on a copy of the seed corpus, so the inputs it finds stay out of the tree.
fuzz_corpus=$(mktemp -d)
trap 'rm -rf "$fuzz_corpus"' EXIT
cp model/fuzz_corpus/* "$fuzz_corpus"/
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-clang/model/model_archive_fuzzer -max_total_time=30 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 "$fuzz_corpus"
# The programs and the package files also build with Make, the generator a plain `cmake -S . -B
# build` picks.
cmake -S . -B build-make -G "Unix Makefiles" -DBUILD_TESTING=OFF >/dev/null
make -C build-make -j"$jobs" --no-print-directory >/dev/null
echo "All tests passed."
