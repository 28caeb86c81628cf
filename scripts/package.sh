#!/usr/bin/env bash
# Builds the Debian package of the system and prints its path:
#
#   scripts/package.sh [BUILD_DIR]
#
# BUILD_DIR (default build/) is configured and built first when it is not yet, and brought up to
# date when it is; it receives zelto_VERSION_ARCH.deb (CPack's DEB generator; what goes where is
# in packaging/CMakeLists.txt). A sanitizer build tree makes no package. Everything but the path
# goes to standard error.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -le 1 ]] || { sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
dir=${1:-$top/build}
"$top/scripts/install-deps.sh" >&2
if [[ -f "$dir/CMakeCache.txt" ]]; then
  if grep -q '^ZELTO_SANITIZE:BOOL=ON' "$dir/CMakeCache.txt"; then
    echo "package.sh: $dir is a sanitizer build; give a normal build tree" >&2
    exit 1
  fi
  cmake --build "$dir" >&2
else
  "$top/scripts/build.sh" "$dir" >&2
fi
dir=$(cd "$dir" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
deb="$dir/zelto_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$dir" && cpack -G DEB --config CPackConfig.cmake -B "$dir") >&2
[[ -f "$deb" ]] || { echo "package.sh: cpack made no $deb" >&2; exit 1; }
echo "$deb"
