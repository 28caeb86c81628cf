#!/usr/bin/env bash
# End-to-end: both programs answer through lighttpd started by scripts/serve.sh on a free
# loopback port. GET with a command and parameters, POST with a form body, a cookie, the
# information pages of both programs, and Location with and without a configuration file.
#   tests/e2e/lighttpd_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
# shellcheck source=../support/e2e.sh
source "$(dirname "$0")/../support/e2e.sh"
e2e_workdir zelto-e2e
base="$work/serve"

# Starts lighttpd on a free port with configuration file $1; sets $port.
start() { e2e_serve "$base" --build "$build" --config "$1"; }

about() {
  printf '%s' "<html>
<title>About $1</title><body background=\"/ZeltoGraphics/r7rback.gif\" bgcolor=\"#FFFFFF\" \
text=\"#000000\" link=\"#0000FF\" vlink=\"#C000C0\" alink=\"#FF0000\"><p align=center>\
<img src=\"/ZeltoGraphics/generic.gif\" align=bottom><br><font size=5><b>$1</b></font><br>\
<font size=4><font color = #0000ff><b>Version 2.5 (Build 440)</b></font></font><br><br>\
<font size=-1>Copyright &copy; Tamb. All rights reserved.</font></html>"
}
# message and error_page leave their page in $page (command substitution would drop the page's
# closing line feeds).
message() {
  printf -v page '<html><head>\n<title>%s</title>\n</head>\n<body>\n<BR><B>%s</B><BR>%s\n</body>\n</html>\n\n' "$1" "$1" "$2"
}
error_page() {
  printf -v page '<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<b>Zelto Server error</b>:<br>\n%s\n</body>\n</html>\n\n' "$1"
}
version="Version 2.5 (Build 440)"

mkdir -p "$base"
cat > "$work/zelto.conf" <<CONF
[Directories\\127.0.0.1]
ZLT = $work\\projects
WebRootDir = $base/htdocs
ZeltoIcons = /ZeltoIcons/
ZELTOGRAPHICS = /ZeltoGraphics/
GRAPHICS = /graphics/
ServerProjectRootDir = /zprojects
CONF
start "$work/zelto.conf"
url="http://127.0.0.1:$port/cgi-bin"
printf 'GIF89a-test' > "$base/htdocs/ZeltoGraphics/test.gif"

# Started as root, the web server and the programs it starts run as an unprivileged user.
if [[ $(id -u) -eq 0 ]]; then
  web_user=$(zelto_web_user)
  expect "lighttpd's user" "$web_user" "$(ps -o user= -p "$(cat "$base/run/lighttpd.pid")" | tr -d ' ')"
  printf '#!/bin/sh
printf "Content-type: text/plain\n\n%%s" "$(/usr/bin/id -un)"
' \
    > "$base/cgi-bin/user.exe"
  chmod 755 "$base/cgi-bin/user.exe"
  check_body "a CGI program's user" "$web_user" "$url/user.exe"
fi

check_body "server About" "$(about 'Zelto Server')" "$url/ZeltoSrv.exe?About"
check_body "server version with parameters" "$version" "$url/ZeltoSrv.exe?version&Project=Cars&X=1"
message Zelto 'No Command Specified.'
check_body "server unknown command" "$page" "$url/ZeltoSrv.exe?Nothing&a=%zz"
message Zelto 'Error reading project file Cars.'
check_body "server missing project" "$page" "$url/ZeltoSrv.exe?Table&Project=Cars"
# The health command's status reaches the balancer as the HTTP status.
e2e_fetch "$url/ZeltoSrv.exe?Health&Project=Cars"
expect "health of a missing project: status" "HTTP/1.1 503 Service Unavailable" "$status"
expect "health of a missing project: body" $'FAILED: project: the project was not found\n' "$body"
check_body "server POST form" "$version" --data 'Project=Trucks&Name=a+b%21' "$url/ZeltoSrv.exe?Version&Project=Cars"
check_body "server cookie" "$version" --cookie 'ZeltoKeys=1,2,3' "$url/ZeltoSrv.exe?Version"
error_page 'No Command Request specified'
check_body "server empty command" "$page" "$url/ZeltoSrv.exe?&Project=x"
check_body "server no query" "$page" "$url/ZeltoSrv.exe"
check_body "publisher About" "$(about 'Zelto Publisher Server')" "$url/ZeltoPub.exe?About"
check_body "publisher Version" "$version" "$url/ZeltoPub.exe?Version"
check_body "publisher Location all" "$work\\projects,$base/htdocs,/ZeltoIcons/,/ZeltoGraphics/,/graphics/,/zprojects" \
  "$url/ZeltoPub.exe?Location&Dir=all"
check_body "publisher POST Location" "$work\\projects" --data 'Dir=ZLT' "$url/ZeltoPub.exe?location"
check_body "publisher cookie ignored" "$version" --cookie 'a=b' "$url/ZeltoPub.exe?Version"
message 'Zelto Publisher' 'No Command Specified.'
check_body "publisher unknown command" "$page" "$url/ZeltoPub.exe?Nothing"
check_body "graphics directory" "GIF89a-test" "http://127.0.0.1:$port/ZeltoGraphics/test.gif"
headers=$(curl -sS -D - -o /dev/null "$url/ZeltoSrv.exe?Version" | tr -d '\r')
if grep -qx 'Content-type: text/html' <<<"$headers"; then pass "version header"; else
  fail "version header"; echo "$headers"; fi

e2e_stop "$base"
start "$work/missing.conf"
url="http://127.0.0.1:$port/cgi-bin"
check_body "publisher Location without configuration" ",,,,," "$url/ZeltoPub.exe?Location&Dir=all"
check_body "server About without configuration" "$(about 'Zelto Server')" "$url/ZeltoSrv.exe?about"

e2e_finish "all end-to-end checks passed"
