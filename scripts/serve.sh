#!/usr/bin/env bash
# Serves ZeltoSrv and ZeltoPub through lighttpd on 127.0.0.1 as /cgi-bin/ZeltoSrv.exe and
# /cgi-bin/ZeltoPub.exe, and /ZeltoGraphics/ from a directory.
#
#   scripts/serve.sh [start] --build DIR --base DIR (--config FILE | --projects DIR) [--port N]
#                    [--graphics DIR] [--publisher-users FILE] [--fastcgi [--procs N]]
#                    [--foreground | -D]
#   scripts/serve.sh stop --base DIR
#
# --build     build directory that holds apps/ZeltoSrv and apps/ZeltoPub
# --base      directory for the generated lighttpd.conf, htdocs/, cgi-bin/, log/, run/, tmp/
# --config    Zelto configuration file, passed to the programs as ZELTO_CONFIG
# --projects  instead of --config: the project directory to serve (one subdirectory per project);
#             writes BASE/zelto.conf for it and draws the system's pictures and the grade icons
#             grade1.gif .. grade5.gif into BASE/htdocs (needs tools/zelto-make-graphics built)
# --port      port on 127.0.0.1 (default 8080)
# --graphics  directory served as /ZeltoGraphics/ (default BASE/htdocs/ZeltoGraphics)
# --publisher-users  htpasswd file (NAME:CRYPT-HASH lines): ZeltoPub.exe then answers only
#             requests with HTTP basic credentials of one of its users (lighttpd mod_auth)
# --fastcgi   the two programs run as FastCGI processes that lighttpd starts (mod_fastcgi) and
#             keeps, under the same addresses, instead of one CGI process per request: N of
#             ZeltoSrv (--procs, default 4) and one of ZeltoPub, on sockets in BASE/run
# -D, --foreground  stay in the foreground until interrupted; otherwise lighttpd runs in the
#             background, writes BASE/run/lighttpd.pid, and `stop` ends it.
# The programs also receive ODBCSYSINI, ODBCINI and TZ when they are set here.
# Started as root, lighttpd (and so both programs) runs as the unprivileged user www-data (else
# nobody): BASE is then made readable to that user's group, its data folders (everything but
# cgi-bin/ and auth/) become the user's, and everything else the programs read must be readable
# to it already, or serve.sh stops and says which path is not. ZeltoPub publishes only where that
# user may write.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=web-user.sh
source "$top/scripts/web-user.sh"

usage() { sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

action=start
if [[ $# -gt 0 && ( "$1" == start || "$1" == stop ) ]]; then action=$1; shift; fi
build="" base="" config="" projects="" port=8080 graphics="" users="" foreground=0 fastcgi=0
procs=4
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --config) config=$2; shift 2 ;;
    --projects) projects=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --graphics) graphics=$2; shift 2 ;;
    --publisher-users) users=$2; shift 2 ;;
    --fastcgi) fastcgi=1; shift ;;
    --procs) procs=$2; shift 2 ;;
    -D|--foreground) foreground=1; shift ;;
    -h|--help) usage ;;
    *) echo "serve.sh: unknown argument: $1" >&2; usage ;;
  esac
done
[[ -n "$base" ]] || { echo "serve.sh: --base is required" >&2; usage; }
mkdir -p "$base"
base=$(cd "$base" && pwd)
pidfile="$base/run/lighttpd.pid"

if [[ "$action" == stop ]]; then
  if [[ -f "$pidfile" ]]; then
    pid=$(cat "$pidfile")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
    rm -f "$pidfile"
  fi
  exit 0
fi

[[ -n "$config" && -n "$projects" ]] && { echo "serve.sh: give --config or --projects, not both" >&2; usage; }
[[ -n "$build" && -n "$config$projects" ]] || { echo "serve.sh: --build and --config (or --projects) are required" >&2; usage; }
[[ "$port" =~ ^[0-9]+$ ]] || { echo "serve.sh: bad port: $port" >&2; exit 2; }
[[ "$procs" =~ ^[1-9][0-9]*$ ]] || { echo "serve.sh: bad --procs: $procs" >&2; exit 2; }
build=$(cd "$build" && pwd)
graphics=${graphics:-$base/htdocs/ZeltoGraphics}
escape_sed() { printf '%s' "$1" | sed 's/[&|\\]/\\&/g'; }
if [[ -n "$projects" ]]; then
  [[ -d "$projects" ]] || { echo "serve.sh: $projects is not a directory" >&2; exit 1; }
  projects=$(cd "$projects" && pwd)
  config="$base/zelto.conf"
  sed -e "s|^ZLT = @BASE@/projects|ZLT = $(escape_sed "$projects")|" \
      -e "s|@BASE@|$(escape_sed "$base")|g" "$top/config/sample.conf" > "$config"
  "$build/tools/zelto-make-graphics" --graphics "$graphics" --icons "$base/htdocs/ZeltoIcons" \
    --grade-base grade --grade-ext gif --grades 5
fi
case "$config" in /*) ;; *) config="$PWD/$config" ;; esac
lighttpd_bin=$(command -v lighttpd || echo /usr/sbin/lighttpd)
[[ -x "$lighttpd_bin" ]] || { echo "serve.sh: lighttpd is not installed" >&2; exit 1; }
for program in ZeltoSrv ZeltoPub; do
  [[ -x "$build/apps/$program" ]] || { echo "serve.sh: $build/apps/$program is missing" >&2; exit 1; }
done

mkdir -p "$base/htdocs" "$base/cgi-bin" "$base/log" "$base/run" "$base/tmp" "$graphics"
# Copies rather than links, so that a rebuild during a run never serves half-written programs.
install -m 755 "$build/apps/ZeltoSrv" "$base/cgi-bin/ZeltoSrv.exe"
install -m 755 "$build/apps/ZeltoPub" "$base/cgi-bin/ZeltoPub.exe"

quote() { local s=${1//\\/\\\\}; printf '"%s"' "${s//\"/\\\"}"; }
setenv="\"ZELTO_CONFIG\" => $(quote "$config")"
for name in ODBCSYSINI ODBCINI TZ; do
  if [[ -n "${!name:-}" ]]; then setenv+=", \"$name\" => $(quote "${!name}")"; fi
done
sed -e "s|@BASE@|$(escape_sed "$base")|g" -e "s|@PORT@|$port|g" \
    -e "s|@GRAPHICS@|$(escape_sed "$graphics")|g" -e "s|@SETENV@|$(escape_sed "$setenv")|g" \
    "$top/scripts/lighttpd.conf.in" > "$base/lighttpd.conf"
if [[ $fastcgi -eq 1 ]]; then
  # fastcgi_program NAME PROCESSES: the FastCGI entry of one program (before mod_cgi's mapping,
  # which still serves any other program in cgi-bin/).
  fastcgi_program() {
    printf '  "/cgi-bin/%s.exe" => (( "socket" => %s, "bin-path" => %s, "check-local" => "disable",\n' \
      "$1" "$(quote "$base/run/$1.socket")" "$(quote "$base/cgi-bin/$1.exe")"
    printf '    "max-procs" => %s, "bin-environment" => ( %s ) ))' "$2" "$setenv"
  }
  {
    echo "# The programs as FastCGI processes that lighttpd starts and keeps."
    echo 'server.modules += ( "mod_fastcgi" )'
    echo "fastcgi.server = ("
    fastcgi_program ZeltoSrv "$procs"; echo ","
    fastcgi_program ZeltoPub 1; echo
    echo ")"
  } >> "$base/lighttpd.conf"
fi
if [[ -n "$users" ]]; then
  [[ -f "$users" ]] || { echo "serve.sh: $users is missing" >&2; exit 1; }
  case "$users" in /*) ;; *) users="$PWD/$users" ;; esac
  cat >> "$base/lighttpd.conf" <<AUTH
# ZeltoPub only with the credentials of a publisher user (HTTP basic authentication).
auth.backend = "htpasswd"
auth.backend.htpasswd.userfile = $(quote "$users")
\$HTTP["url"] =~ "/ZeltoPub\\.exe" {
  # lighttpd checks a password hash in its one event loop, and no other request moves meanwhile
  # (tens of milliseconds for a yescrypt hash): a login it has checked is kept for a minute.
  auth.cache = ( "max-age" => "60" )
  auth.require = ( "" => ( "method" => "basic", "realm" => "Zelto Publisher", "require" => "valid-user" ) )
}
AUTH
fi
if [[ $(id -u) -eq 0 ]]; then
  web_user=$(zelto_web_user)
  web_group=$(id -gn "$web_user")
  # BASE: readable to the web server's group; its data folders the web server's own.
  chgrp -R "$web_group" "$base"
  chmod -R g+rX "$base"
  for dir in "$base"/*/; do
    case "$dir" in "$base/cgi-bin/" | "$base/auth/") continue ;; esac
    chown -R "$web_user:$web_group" "$dir"
  done
  # What the programs read and lighttpd serves must be within the user's reach.
  unreachable=()
  for path in "$base/cgi-bin/ZeltoSrv.exe" "$base/lighttpd.conf" "$config" "$graphics" \
              ${projects:+"$projects"} ${users:+"$users"} ${ODBCINI:+"$ODBCINI"} \
              ${ODBCSYSINI:+"$ODBCSYSINI/odbcinst.ini"}; do
    [[ -e "$path" ]] || continue
    zelto_web_can "$web_user" -r "$path" || unreachable+=("$path")
  done
  if [[ ${#unreachable[@]} -gt 0 ]]; then
    echo "serve.sh: started as root, the web server runs as $web_user, which cannot read:" >&2
    printf '  %s\n' "${unreachable[@]}" >&2
    echo "serve.sh: let $web_user reach them (every folder above them searchable: chmod o+x)," \
         "or choose a --base it can reach" >&2
    exit 1
  fi
  cat >> "$base/lighttpd.conf" <<USER
# Started as root: the web server and its programs run as an unprivileged user.
server.username = $(quote "$web_user")
server.groupname = $(quote "$web_group")
USER
fi
"$lighttpd_bin" -tt -f "$base/lighttpd.conf" >/dev/null

if [[ $foreground -eq 1 ]]; then
  exec "$lighttpd_bin" -D -f "$base/lighttpd.conf"
fi
rm -f "$pidfile"
"$lighttpd_bin" -f "$base/lighttpd.conf"
for _ in $(seq 1 100); do
  [[ -s "$pidfile" ]] && exit 0
  sleep 0.05
done
echo "serve.sh: lighttpd did not start; see $base/log/error.log" >&2
exit 1
