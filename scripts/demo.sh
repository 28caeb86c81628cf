#!/usr/bin/env bash
# The main job: installs what is missing, builds, generates the bundled Cars sample and serves
# its search page with both programs through lighttpd on 127.0.0.1 (port 8080, or the first
# argument) until interrupted. Started as root, the web server runs as www-data (else nobody); the
# site is then served from build/demo when that user can reach it, else from a new folder in /tmp.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
# shellcheck source=web-user.sh
source "$top/scripts/web-user.sh"
port=${1:-8080}
scripts/install-deps.sh
scripts/build.sh build --target zelto_site
base="$top/build/demo"
if [[ $(id -u) -eq 0 ]] && ! zelto_web_can "$(zelto_web_user)" -x "$top/build"; then
  base=$(mktemp -d /tmp/zelto-demo-XXXXXX)
  chmod 0711 "$base"
  echo "The site's files: $base ($(zelto_web_user) cannot reach $top/build)"
fi
echo "About page:  http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?About"
exec scripts/serve-sample.sh --build "$top/build" --base "$base" --port "$port" --foreground
