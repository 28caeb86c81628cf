#!/usr/bin/env bash
# Every tool answers --version with its name and the system's version and --help with its usage,
# on standard output with exit status 0.
#   tools/tools_help_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
status=0
for tool in zelto-project zelto-account zelto-make-graphics zelto-sample-cars; do
  version=$("$build/tools/$tool" --version) || { echo "FAILED: $tool --version exits non-zero"; status=1; }
  [[ "$version" == "$tool 2.5 (Build 440)" ]] || { echo "FAILED: $tool --version: $version"; status=1; }
  help=$("$build/tools/$tool" --help) || { echo "FAILED: $tool --help exits non-zero"; status=1; }
  [[ "$help" == *"usage:"*"$tool"* ]] || { echo "FAILED: $tool --help: $help"; status=1; }
done
[[ $status -eq 0 ]] && echo "every tool answers --version and --help"
exit $status
