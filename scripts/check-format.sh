#!/usr/bin/env bash
# Checks that every tracked C and C++ source is formatted as .clang-format says. Prints the files
# that differ and exits 1 when there is one; `scripts/check-format.sh --fix` formats them instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files '*.cc' '*.h' '*.c')
if [[ "${1:-}" == --fix ]]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi
status=0
for f in "${files[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    echo "not formatted: $f (scripts/check-format.sh --fix)" >&2
    status=1
  fi
done
exit $status
