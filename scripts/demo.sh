#!/usr/bin/env bash
# The main job: installs what is missing, builds, generates the bundled Cars sample and serves
# its search page with both programs through lighttpd on 127.0.0.1 (port 8080, or the first
# argument) until interrupted.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
port=${1:-8080}
scripts/install-deps.sh
scripts/build.sh build --target zelto_site
echo "About page:  http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?About"
exec scripts/serve-sample.sh --build "$top/build" --base "$top/build/demo" --port "$port" --foreground
