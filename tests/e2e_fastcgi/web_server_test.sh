#!/usr/bin/env bash
# End-to-end through a web server's FastCGI: the bundled Cars sample served by lighttpd
# (mod_fastcgi starts the programs), nginx (fastcgi_pass to a ZeltoSrv pool started the way the
# package's systemd units start it, with systemd-socket-activate, and a ZeltoPub started by
# spawn-fcgi) or Apache (mod_fcgid starts them), each configured with the package's own snippet
# (packaging/etc, the @...@ fields filled with this test's folders) and started by this test on a
# free loopback port with a configuration and folders of its own. Every request of a list
# (searches, template pages, row details with the keys cookie, pictures, exports, information
# pages, failures, the publisher's commands behind its login) must answer as the same sample
# served as CGI by lighttpd: the same status, Content-Type, Set-Cookie and body, byte for byte
# (links that the template pages build from SCRIPT_NAME name the FastCGI address, /cgi-bin/zelto/).
# The programs' processes are the same before and after (they were kept, not restarted).
#
#   tests/e2e_fastcgi/web_server_test.sh BUILD_DIR lighttpd|nginx|apache
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
server=$2
case "$server" in lighttpd | nginx | apache) ;; *) echo "unknown web server: $server" >&2; exit 2 ;; esac
export TZ=UTC LC_ALL=C
# shellcheck source=../e2e_sample/site.sh
source "$top/tests/e2e_sample/site.sh"
# shellcheck source=../../scripts/web-user.sh
source "$top/scripts/web-user.sh"
password="fcgi-$(head -c 9 /dev/urandom | base64 | tr '+/' 'xy')"
export ZELTO_PUBLISHER_PASSWORD=$password
start_sample_site "$build"
base="$site_dir/site"
reference="http://127.0.0.1:$port"

# The package's layout inside the test's folder: the programs in cgi-bin/zelto/, the
# configuration and the publishers' logins in etc/, the data (odbc/, htdocs/) in the sample site.
fcgi="$site_dir/fcgi"
mkdir -p "$fcgi"/{cgi-bin/zelto,etc,conf/snippets,run,log,tmp}
install -m 755 "$build/apps/ZeltoSrv" "$fcgi/cgi-bin/zelto/ZeltoSrv.exe"
install -m 755 "$build/apps/ZeltoPub" "$fcgi/cgi-bin/zelto/ZeltoPub.exe"
ln -s "$base/zelto.conf" "$fcgi/etc/zelto.conf"
ln -s "$base/auth/publishers.htpasswd" "$fcgi/etc/publishers.htpasswd"
as_web=()
if [[ $(id -u) -eq 0 ]]; then
  web_user=$(zelto_web_user)
  web_group=$(id -gn "$web_user")
  chgrp -R "$web_group" "$fcgi"
  chmod -R g+rX "$fcgi"
  chown -R "$web_user:$web_group" "$fcgi/run" "$fcgi/log" "$fcgi/tmp"
  as_web=(runuser -u "$web_user" --)
fi
# fill SOURCE OUT: a file of packaging/ with its @ZELTO_PKG_...@ fields set to the test's folders.
fill() {
  sed -e "s|@ZELTO_PKG_CGI_DIR@|$fcgi/cgi-bin/zelto|g" -e "s|@ZELTO_PKG_CONFIG_DIR@|$fcgi/etc|g" \
      -e "s|@ZELTO_PKG_STATE_DIR@|$base|g" -e "s|@ZELTO_PKG_SHARE_DIR@|$base/htdocs|g" \
      -e "s|@ZELTO_PKG_RUN_DIR@|$fcgi/run|g" -e "s|@ZELTO_PKG_LIGHTTPD_RUN_DIR@|$fcgi/run|g" \
      -e "s|@ZELTO_PKG_WEB_USER@|${web_user:-$(id -un)}|g" "$top/packaging/$1" > "$2"
  if grep -q '@ZELTO_PKG_' "$2"; then fail "$1 has a field this test does not fill"; fi
}

start_lighttpd() {
  fill etc/lighttpd-fastcgi.conf.in "$fcgi/conf/51-zelto-fastcgi.conf"
  cat > "$fcgi/conf/lighttpd.conf" <<CONF
server.bind = "127.0.0.1"
server.port = $port
server.document-root = "$base/htdocs"
server.pid-file = "$fcgi/run/lighttpd.pid"
server.errorlog = "$fcgi/log/error.log"
server.upload-dirs = ( "$fcgi/tmp" )
server.modules = ( "mod_access", "mod_alias", "mod_auth", "mod_authn_file", "mod_setenv",
                   "mod_fastcgi" )
mimetype.assign = ( ".gif" => "image/gif", ".css" => "text/css", ".html" => "text/html" )
include "$fcgi/conf/51-zelto-fastcgi.conf"
CONF
  if [[ -n "${web_user:-}" ]]; then
    printf 'server.username = "%s"\nserver.groupname = "%s"\n' "$web_user" "$web_group" \
      >> "$fcgi/conf/lighttpd.conf"
  fi
  lighttpd -f "$fcgi/conf/lighttpd.conf"
}
stop_lighttpd() { [[ -s "$fcgi/run/lighttpd.pid" ]] && kill "$(cat "$fcgi/run/lighttpd.pid")" || true; }

# The unit's Environment= lines and its program, for systemd-socket-activate.
unit_environment() {
  fill systemd/zelto-fastcgi@.service.in "$fcgi/conf/zelto-fastcgi@.service"
  sed -n 's/^Environment=/-E /p' "$fcgi/conf/zelto-fastcgi@.service" | tr '\n' ' '
}
start_nginx() {
  fill etc/nginx.conf.in "$fcgi/conf/snippets/zelto-fastcgi.conf"
  fill etc/nginx-params.conf.in "$fcgi/conf/snippets/zelto-fastcgi-params.conf"
  local environment program
  # shellcheck disable=SC2207
  environment=($(unit_environment))
  program=$(sed -n 's/^ExecStart=//p' "$fcgi/conf/zelto-fastcgi@.service" | sed 's/%i/ZeltoSrv/')
  local spawn_user=()
  [[ -n "${web_user:-}" ]] && spawn_user=(-u "$web_user" -g "$web_group" -U "$web_user" -G "$web_group")
  # The search server: the socket unit's socket, the service's environment and program (where
  # systemd's tool is missing, spawn-fcgi with the same environment).
  if command -v systemd-socket-activate >/dev/null; then
    "${as_web[@]}" systemd-socket-activate -l "$fcgi/run/ZeltoSrv.socket" "${environment[@]}" \
      "$program" > "$fcgi/log/socket-activate.log" 2>&1 &
    echo $! > "$fcgi/run/socket-activate.pid"
  else
    env -i $(printf '%s\n' "${environment[@]}" | grep -v '^-E$') \
      spawn-fcgi -s "$fcgi/run/ZeltoSrv.socket" -M 0660 "${spawn_user[@]}" \
      -P "$fcgi/run/socket-activate.pid" -- "$program" > "$fcgi/log/spawn-fcgi.log" 2>&1
  fi
  # The publisher: spawn-fcgi.
  env -i ZELTO_CONFIG="$fcgi/etc/zelto.conf" ODBCSYSINI="$base/odbc" ODBCINI="$base/odbc/odbc.ini" \
    spawn-fcgi -s "$fcgi/run/ZeltoPub.socket" -M 0660 "${spawn_user[@]}" -P "$fcgi/run/spawn-fcgi.pid" \
    -- "$fcgi/cgi-bin/zelto/ZeltoPub.exe" > "$fcgi/log/spawn-fcgi.log" 2>&1
  cat > "$fcgi/conf/nginx.conf" <<CONF
worker_processes 2;
pid $fcgi/run/nginx.pid;
error_log $fcgi/log/error.log;
${web_user:+user $web_user $web_group;}
events { worker_connections 256; }
http {
  access_log $fcgi/log/access.log;
  client_body_temp_path $fcgi/tmp/body;
  fastcgi_temp_path $fcgi/tmp/fastcgi;
  proxy_temp_path $fcgi/tmp/proxy;
  scgi_temp_path $fcgi/tmp/scgi;
  uwsgi_temp_path $fcgi/tmp/uwsgi;
  include /etc/nginx/mime.types;
  server {
    listen 127.0.0.1:$port;
    server_name localhost;
    root $base/htdocs;
    include snippets/zelto-fastcgi.conf;
  }
}
CONF
  nginx -p "$fcgi/" -e "$fcgi/log/error.log" -c "$fcgi/conf/nginx.conf"
}
stop_nginx() {
  [[ -s "$fcgi/run/nginx.pid" ]] && kill "$(cat "$fcgi/run/nginx.pid")" || true
}
stop_pools() {
  local pid
  for pid in $(cat "$fcgi/run/socket-activate.pid" "$fcgi/run/spawn-fcgi.pid" 2>/dev/null); do
    kill "$pid" 2>/dev/null || true
  done
}

start_apache() {
  fill etc/apache2-fcgid.conf.in "$fcgi/conf/zelto-fcgid.conf"
  local modules=/usr/lib/apache2/modules
  mkdir -p "$fcgi/run/fcgid"
  [[ -n "${web_user:-}" ]] && chown "$web_user:$web_group" "$fcgi/run/fcgid"
  cat > "$fcgi/conf/apache2.conf" <<CONF
ServerRoot "$fcgi"
ServerName localhost
Listen 127.0.0.1:$port
PidFile "$fcgi/run/apache2.pid"
ErrorLog "$fcgi/log/error.log"
LogLevel warn
LoadModule mpm_event_module $modules/mod_mpm_event.so
LoadModule authz_core_module $modules/mod_authz_core.so
LoadModule authz_user_module $modules/mod_authz_user.so
LoadModule authn_core_module $modules/mod_authn_core.so
LoadModule authn_file_module $modules/mod_authn_file.so
LoadModule auth_basic_module $modules/mod_auth_basic.so
LoadModule alias_module $modules/mod_alias.so
LoadModule mime_module $modules/mod_mime.so
LoadModule env_module $modules/mod_env.so
LoadModule fcgid_module $modules/mod_fcgid.so
${web_user:+User $web_user}
${web_user:+Group $web_group}
TypesConfig /etc/mime.types
DocumentRoot "$base/htdocs"
<Directory "$base/htdocs">
    Require all granted
</Directory>
FcgidIPCDir "$fcgi/run/fcgid"
FcgidProcessTableFile "$fcgi/run/fcgid/shm"
# As Debian's serve-cgi-bin.conf maps /cgi-bin/.
ScriptAlias /cgi-bin/ "$fcgi/cgi-bin/"
Include "$fcgi/conf/zelto-fcgid.conf"
CONF
  apache2 -f "$fcgi/conf/apache2.conf" -k start
}
stop_apache() { apache2 -f "$fcgi/conf/apache2.conf" -k stop 2>/dev/null || true; }

reference_port=$port
case "$server" in
  lighttpd) e2e_listen start_lighttpd stop_lighttpd || { fail "lighttpd did not start"; e2e_finish ""; }
            e2e_on_exit stop_lighttpd ;;
  nginx) e2e_listen start_nginx stop_nginx || { fail "nginx did not start"; e2e_finish ""; }
         e2e_on_exit stop_pools
         e2e_on_exit stop_nginx ;;
  apache) e2e_listen start_apache stop_apache || { fail "Apache did not start"; e2e_finish ""; }
          e2e_on_exit stop_apache ;;
esac
fastcgi="http://127.0.0.1:$port"
echo "$server (FastCGI) on port $port; the CGI reference on port $reference_port"

work="$site_dir/compare"
mkdir -p "$work"
authorization="Basic $(printf 'designer:%s' "$password" | base64 -w0)"
# fetch URL OUT [curl arguments]: OUT.head (without CRs), OUT.body.
fetch() {
  local url=$1 out=$2; shift 2
  curl -sS --max-time 60 -D "$out.raw-head" -o "$out.body" "$@" "$url" || true
  tr -d '\r' < "$out.raw-head" > "$out.head"
}
header() { sed -n "s/^$1: //Ip" "$2.head" | head -1; }
# compare LABEL QUERY-OF-ZeltoSrv-OR-ZeltoPub [curl arguments]: the same answer from both.
compare() {
  local label=$1 path=$2; shift 2
  local name
  name=$(printf '%s' "$label" | tr -c 'A-Za-z0-9' '_')
  fetch "$reference/cgi-bin/$path" "$work/$name.cgi" "$@"
  fetch "$fastcgi/cgi-bin/zelto/$path" "$work/$name.fcgi" "$@"
  # Links built from SCRIPT_NAME name the FastCGI address.
  sed 's|/cgi-bin/zelto/|/cgi-bin/|g' "$work/$name.fcgi.body" > "$work/$name.fcgi.links"
  local same=1 what
  for what in Content-Type Set-Cookie; do
    if [[ "$(header "$what" "$work/$name.cgi")" != "$(header "$what" "$work/$name.fcgi")" ]]; then
      same=0
      echo "  $what: $(header "$what" "$work/$name.cgi") / $(header "$what" "$work/$name.fcgi")"
    fi
  done
  if [[ "$(head -1 "$work/$name.cgi.head" | cut -d' ' -f2)" != "$(head -1 "$work/$name.fcgi.head" | cut -d' ' -f2)" ]]; then
    same=0
    echo "  status: $(head -1 "$work/$name.cgi.head") / $(head -1 "$work/$name.fcgi.head")"
  fi
  if ! cmp -s "$work/$name.cgi.body" "$work/$name.fcgi.links"; then
    same=0
    diff <(head -c 3000 "$work/$name.cgi.body") <(head -c 3000 "$work/$name.fcgi.links") | head -8
  fi
  if [[ ! -s "$work/$name.cgi.head" ]]; then same=0; echo "  no answer"; fi
  [[ $same -eq 1 ]] && pass "$label" || fail "$label: the answers differ"
}

srv=ZeltoSrv.exe pub=ZeltoPub.exe
form='Project=Cars%2FCars&Make=Honda&Model=&Price=9000&Year=&Mileage=&Colour=RED&ZipCode=&ListingDate='
form+='&RI_Make=Very&RI_Model=Some&RI_Price=Most&RI_Year=Some&RI_Mileage=Some&RI_Colour=Little'
form+='&RI_ZipCode=Little&RI_ListingDate=Least&ZltHdr2=ZltHdr2'
# The keys cookie of the search, for the row details.
fetch "$reference/cgi-bin/$srv?Table" "$work/keys" --data "$form"
cookie=$(header Set-Cookie "$work/keys" | cut -d';' -f1)
[[ "$cookie" == ZeltoKeys=* ]] && pass "the search sets the keys cookie" || fail "no keys cookie: $cookie"

program_pids() { pgrep -f "^$fcgi/cgi-bin/zelto/Zelto" | sort | tr '\n' ' '; }
compare "first visit" "$srv?Table&Project=Cars/Cars"
compare "publisher: location" "$pub?Location&Dir=all" -H "Authorization: $authorization"
pids_before=$(program_pids)
compare "search" "$srv?Table" --data "$form"
compare "search, other targets" "$srv?Table" --data 'Project=Cars%2FCars&Year=2020&Mileage=20000&RI_Year=Most&ZltHdr2=ZltHdr2'
compare "template page" "$srv?Template&Page=cars&Project=Cars/Cars&Make=Honda&Price=9000"
compare "template, later page" "$srv?Template&Page=cars&Project=Cars/Cars&Colour=RED&Year=2020&START=6"
compare "row detail with the keys" "$srv?RowDetail&Page=detail.htz&Key=17&Project=Cars/Cars&KeyColumn=Id" -b "$cookie"
compare "row detail, last car" "$srv?RowDetail&Page=detail.htz&Key=250&Project=Cars/Cars&KeyColumn=Id"
compare "picture" "$srv?Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=42"
compare "data export" "$srv?Data&Project=Cars/Cars&Make=Honda&Price=9000"
compare "project info" "$srv?ProjectInfo&Project=Cars/Cars"
compare "json" "$srv?Json&Project=Cars/Cars&Colour=BLUE&Rows=4"
compare "health" "$srv?Health&Project=Cars/Cars"
compare "about" "$srv?About"
compare "version" "$srv?Version"
compare "missing project" "$srv?Table&Project=Nothing"
compare "missing template" "$srv?Template&Page=nothing&Project=Cars/Cars"
compare "empty command word" "$srv?&Project=Cars/Cars"
compare "publisher: project names" "$pub?ProjectNames" -H "Authorization: $authorization"
compare "publisher: file newer" "$pub?FileNewer" -H "Authorization: $authorization" \
  --data 'projectname=Cars&buffer=project,Cars.zlt,20010315,93006'
compare "publisher: data source" "$pub?DSNexists" -H "Authorization: $authorization" --data 'DataSource=ZeltoCars'
page='<html><body>published through FastCGI</body></html>'
{ printf 'projectname=Cars&username=designer&password=%s&localfile=C:\\Design\\fcgi.html&type=HTML&FileSize=%s&data=' \
    "$password" "${#page}"
  printf 'Content-transfer-encoding: base64\r\n\r\n%s\r\n' "$(printf '%s' "$page" | base64 -w0)"
} > "$work/publish.body"
compare "publisher: publish a page" "$pub?Publish" -H "Authorization: $authorization" \
  -H 'Content-Type: application/x-www-form-urlencoded' --data-binary "@$work/publish.body"
expect "the published page" "$page" "$(cat "$base/htdocs/zprojects/Cars/fcgi.html" 2>/dev/null)"
fetch "$fastcgi/cgi-bin/zelto/$pub?Version" "$work/no-login"
expect "the publisher without a login" 401 "$(head -1 "$work/no-login.head" | cut -d' ' -f2)"

pids_after=$(program_pids)
[[ -n "$pids_before" && "$pids_before" == "$pids_after" ]] &&
  pass "the same program processes answered throughout ($pids_after)" ||
  fail "the program processes changed: '$pids_before' / '$pids_after'"
# The programs' error-log lines reach the web server's log through the FastCGI error stream; no
# program died or was restarted.
grep -q 'ZeltoSrv: command="Table" project="Nothing"' "$fcgi/log/error.log" &&
  pass "the failure's line is in the web server's error log" ||
  fail "no line of the failure in $fcgi/log/error.log"
troubles=$(grep -Ei 'died|exited|signal|segfault|disabl|terminat|restart' "$fcgi/log/error.log" || true)
[[ -z "$troubles" ]] && pass "no program ended meanwhile" || fail "the error log: $troubles"
e2e_finish "All $server FastCGI checks passed."
