#!/usr/bin/env bash
# Fuzzes one reader of outside bytes with libFuzzer for a given time:
#
#   scripts/fuzz.sh TARGET SECONDS [JOBS]     e.g. scripts/fuzz.sh server_request 600
#   scripts/fuzz.sh --list                    the targets
#
# Builds build-fuzz/ with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, then
# runs TARGET_fuzzer on a scratch copy of its seed corpus (new inputs go there, never into the
# repository) with JOBS parallel jobs (default 1). A crash is written to build-fuzz/fuzz-TARGET/
# as crash-*; add it to the target's corpus so that the test command replays it from then on.
# Exit code: 0 when the time ran out without a finding, libFuzzer's code otherwise.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_FUZZ_BUILD:-$top/build-fuzz}

# Target name -> seed corpus folder.
declare -A corpus=(
  [server_request]=tests/fuzz/corpus/server_request
  [publisher_request]=tests/fuzz/corpus/publisher_request
  [configuration]=tests/fuzz/corpus/configuration
  [restriction_template]=tests/fuzz/corpus/restriction_template
  [upload]=tests/fuzz/corpus/upload
  [template]=pages/fuzz_corpus
  [report]=pages/report_fuzz_corpus
  [model_archive]=model/fuzz_corpus
)

if [[ "${1:-}" == --list ]]; then
  printf '%s\n' "${!corpus[@]}" | sort
  exit 0
fi
target=${1:?usage: $0 TARGET SECONDS [JOBS] (see --list)}
seconds=${2:?usage: $0 TARGET SECONDS [JOBS]}
jobs=${3:-1}
[[ -n "${corpus[$target]:-}" ]] || { echo "unknown target $target (see --list)" >&2; exit 2; }

CC=clang CXX=clang++ "$top/scripts/build.sh" "$build" -DZELTO_FUZZ=ON -DZELTO_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo --target "${target}_fuzzer" >/dev/null
binary=$(find "$build" -name "${target}_fuzzer" -type f -perm -u+x | head -n 1)
[[ -n "$binary" ]] || { echo "no ${target}_fuzzer was built" >&2; exit 1; }

work="$build/fuzz-$target"
mkdir -p "$work/corpus"
cp -n "$top/${corpus[$target]}"/* "$work/corpus/" 2>/dev/null || true
cd "$work"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -jobs="$jobs" -workers="$jobs" -print_final_stats=1 corpus
