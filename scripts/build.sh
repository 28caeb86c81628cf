#!/usr/bin/env bash
# Configures and builds one build tree:
#   scripts/build.sh BUILD_DIR [extra cmake options...] [--target TARGET...]
# Without --target every target is built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
options=() targets=()
while [[ $# -gt 0 ]]; do
  if [[ "$1" == --target ]]; then shift; targets=("$@"); break; fi
  options+=("$1"); shift
done
cmake -S "$top" -B "$dir" -G Ninja "${options[@]}" >/dev/null
ninja -C "$dir" "${targets[@]}"
