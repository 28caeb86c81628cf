#!/usr/bin/env bash
# Checks that every folder includes only itself and the folders below it. The table says, per
# folder, which other folders its files may include (by their path from the repository root).
# Test files (*_test.cc) and test support headers (*_fixture.h) may in addition include tests/.
# tests/, bench/, tools/ and apps/ sit on top and are not checked. Prints every offending line
# and exits 1 when there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

declare -A allowed=(
  [platform]=""
  [text]="platform"
  [cgi]="text platform"
  [model]="text platform"
  [engine]="model text platform"
  [engine/request]="engine cgi model text platform"
  [pages]="engine/request engine cgi model text platform"
  [publisher]="cgi text platform"
)

status=0
for folder in "${!allowed[@]}"; do
  for file in "$folder"/*.h "$folder"/*.cc; do
    [[ -e $file ]] || continue
    permitted="$folder ${allowed[$folder]}"
    case $file in *_test.cc | *_fixture.h) permitted+=" tests" ;; esac
    while IFS=: read -r line path; do
      # The folder of the included file: engine/request/x.h is in engine/request, engine/x.h in
      # engine, tests/db/x.h in tests.
      target=${path%/*}
      [[ -n ${allowed[$target]+set} ]] || target=${path%%/*}
      if [[ " $permitted " != *" $target "* ]]; then
        echo "$file:$line: includes $path ($folder may include: ${allowed[$folder]:-nothing})"
        status=1
      fi
    done < <(grep -n -o '^#include "[^"]*"' "$file" | sed 's/#include "\(.*\)"/\1/')
  done
done
if [[ $status -eq 0 ]]; then echo "Layers: every include points to the same folder or one below."; fi
exit $status
