#!/usr/bin/env bash
# The main job: installs what is missing, builds, and serves both programs through lighttpd on
# 127.0.0.1 (port 8080, or the first argument) until interrupted.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
port=${1:-8080}
scripts/install-deps.sh
scripts/build.sh build
base="$top/build/demo"
mkdir -p "$base"
sed "s|@BASE@|$base|g" config/sample.conf > "$base/zelto.conf"
echo "About page: http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?About"
# The bundled sample project Cars (data source ZeltoCars) in the project directory BASE/projects.
scripts/make-sample.sh "$top/build" "$base"
export ODBCSYSINI="$base/odbc" ODBCINI="$base/odbc/odbc.ini"
echo "Sample search: http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?Table&Project=Cars/Cars"
exec scripts/serve.sh --build "$top/build" --base "$base" --config "$base/zelto.conf" --port "$port" --foreground
