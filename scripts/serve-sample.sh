#!/usr/bin/env bash
# Serves the bundled Cars sample through lighttpd on 127.0.0.1: generates the sample (database,
# ODBC files, project), a configuration for it and the system's pictures, then starts lighttpd.
#
#   scripts/serve-sample.sh [start] --build DIR --base DIR [--port N] [--fastcgi [--procs N]]
#                           [--foreground | -D]
#   scripts/serve-sample.sh stop --base DIR
#
# --build  build directory with apps/ and tools/ built
# --base   directory that receives everything the site needs (made again on every start):
#            zelto.conf, projects/Cars/ (the project directory is BASE/projects), data/, odbc/,
#            htdocs/ZeltoGraphics/ (the system's pictures), htdocs/ZeltoIcons/ (grade icons),
#            htdocs/zprojects/Cars/cars.css (the template page's style sheet),
#            auth/publishers.htpasswd (who may reach ZeltoPub), and what scripts/serve.sh
#            writes (cgi-bin/, lighttpd.conf, log/, run/, tmp/)
# --port   port on 127.0.0.1 (default 8080)
# --fastcgi, --procs N  the programs as FastCGI processes (scripts/serve.sh)
# -D, --foreground  stay in the foreground until interrupted; otherwise lighttpd runs in the
#          background and `stop` ends it.
# Prints the addresses of the search page and the template page and the publisher's credentials
# on standard output: the account "designer" with the password in ZELTO_PUBLISHER_PASSWORD, or a
# new random one. It is both the web server's login for ZeltoPub.exe and the account that
# "Publish" checks.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

action=start
if [[ $# -gt 0 && ( "$1" == start || "$1" == stop ) ]]; then action=$1; shift; fi
build="" base="" port=8080 foreground=() fastcgi=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --fastcgi) fastcgi+=(--fastcgi); shift ;;
    --procs) fastcgi+=(--procs "$2"); shift 2 ;;
    -D|--foreground) foreground=(--foreground); shift ;;
    -h|--help) usage ;;
    *) echo "serve-sample.sh: unknown argument: $1" >&2; usage ;;
  esac
done
[[ -n "$base" ]] || { echo "serve-sample.sh: --base is required" >&2; usage; }
if [[ "$action" == stop ]]; then exec "$top/scripts/serve.sh" stop --base "$base"; fi
[[ -n "$build" ]] || { echo "serve-sample.sh: --build is required" >&2; usage; }
mkdir -p "$base"
base=$(cd "$base" && pwd)
build=$(cd "$build" && pwd)

"$top/scripts/make-sample.sh" "$build" "$base" >/dev/null
sed "s|@BASE@|$base|g" "$top/config/sample.conf" > "$base/zelto.conf"
# The Cars project draws five grades as /ZeltoIcons/grade1.gif .. grade5.gif.
"$build/tools/zelto-make-graphics" --graphics "$base/htdocs/ZeltoGraphics" \
  --icons "$base/htdocs/ZeltoIcons" --grade-base grade --grade-ext gif --grades 5

# The template page's style sheet, under the web path of the projects' pages.
install -D -m 644 "$top/sample/cars.css" "$base/htdocs/zprojects/Cars/cars.css"

# The publisher account: in [Publishers] for "Publish", and the same name and hash as the web
# server's login for ZeltoPub.exe.
publisher=designer
password=${ZELTO_PUBLISHER_PASSWORD:-$(head -c 12 /dev/urandom | base64 | tr '+/' 'xy')}
printf '%s\n' "$password" | "$build/tools/zelto-account" --config "$base/zelto.conf" "$publisher" >/dev/null
mkdir -p "$base/auth"
hash=$(sed -n "s/^$publisher = //p" "$base/zelto.conf")
(umask 077; printf '%s:%s\n' "$publisher" "$hash" > "$base/auth/publishers.htpasswd")

export ODBCSYSINI="$base/odbc" ODBCINI="$base/odbc/odbc.ini"
echo "Search page: http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?Table&Project=Cars/Cars"
echo "Template page: http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?Template&Page=cars&Project=Cars/Cars&Make=Honda&Price=9000"
echo "Publisher:   http://127.0.0.1:$port/cgi-bin/ZeltoPub.exe, user $publisher, password $password"
exec "$top/scripts/serve.sh" --build "$build" --base "$base" --config "$base/zelto.conf" \
  --port "$port" --graphics "$base/htdocs/ZeltoGraphics" \
  --publisher-users "$base/auth/publishers.htpasswd" "${fastcgi[@]}" "${foreground[@]}"
