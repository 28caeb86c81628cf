#!/usr/bin/env bash
# End-to-end: both programs answer through lighttpd started by scripts/serve.sh on a free
# loopback port. GET with a command and parameters, POST with a form body, a cookie, the
# information pages of both programs, and Location with and without a configuration file.
#   tests/e2e/lighttpd_test.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/zelto-e2e-XXXXXX)
base="$work/serve"
failures=0

cleanup() {
  "$top/scripts/serve.sh" stop --base "$base" || true
  rm -rf "$work"
}
trap cleanup EXIT

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Starts lighttpd on a free port with configuration file $1; sets $port.
start() {
  for _ in $(seq 1 20); do
    port=$(( 20000 + RANDOM % 40000 ))
    port_is_free "$port" || continue
    if "$top/scripts/serve.sh" --build "$build" --base "$base" --config "$1" --port "$port"; then
      for _ in $(seq 1 100); do port_is_free "$port" || return 0; sleep 0.05; done
    fi
    "$top/scripts/serve.sh" stop --base "$base" || true
  done
  echo "could not start lighttpd" >&2
  exit 1
}

# check LABEL EXPECTED CURL-ARGS...: the body must equal EXPECTED byte for byte.
check() {
  local label=$1 expected=$2; shift 2
  local got
  got=$(curl -sS --max-time 20 "$@"; printf x)
  got=${got%x}
  if [[ "$got" == "$expected" ]]; then
    echo "ok: $label"
  else
    echo "FAILED: $label"
    echo "  expected: $(printf '%q' "$expected")"
    echo "  got:      $(printf '%q' "$got")"
    failures=$((failures + 1))
  fi
}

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

check "server About" "$(about 'Zelto Server')" "$url/ZeltoSrv.exe?About"
check "server version with parameters" "$version" "$url/ZeltoSrv.exe?version&Project=Cars&X=1"
message Zelto 'No Command Specified.'
check "server unknown command" "$page" "$url/ZeltoSrv.exe?Nothing&a=%zz"
message Zelto 'Error reading project file Cars.'
check "server missing project" "$page" "$url/ZeltoSrv.exe?Table&Project=Cars"
check "server POST form" "$version" --data 'Project=Trucks&Name=a+b%21' "$url/ZeltoSrv.exe?Version&Project=Cars"
check "server cookie" "$version" --cookie 'ZeltoKeys=1,2,3' "$url/ZeltoSrv.exe?Version"
error_page 'No Command Request specified'
check "server empty command" "$page" "$url/ZeltoSrv.exe?&Project=x"
check "server no query" "$page" "$url/ZeltoSrv.exe"
check "publisher About" "$(about 'Zelto Publisher Server')" "$url/ZeltoPub.exe?About"
check "publisher Version" "$version" "$url/ZeltoPub.exe?Version"
check "publisher Location all" "$work\\projects,$base/htdocs,/ZeltoIcons/,/ZeltoGraphics/,/graphics/,/zprojects" \
  "$url/ZeltoPub.exe?Location&Dir=all"
check "publisher POST Location" "$work\\projects" --data 'Dir=ZLT' "$url/ZeltoPub.exe?location"
check "publisher cookie ignored" "$version" --cookie 'a=b' "$url/ZeltoPub.exe?Version"
message 'Zelto Publisher' 'No Command Specified.'
check "publisher unknown command" "$page" "$url/ZeltoPub.exe?Nothing"
check "graphics directory" "GIF89a-test" "http://127.0.0.1:$port/ZeltoGraphics/test.gif"
headers=$(curl -sS -D - -o /dev/null "$url/ZeltoSrv.exe?Version" | tr -d '\r')
if grep -qx 'Content-type: text/html' <<<"$headers"; then echo "ok: version header"; else
  echo "FAILED: version header"; echo "$headers"; failures=$((failures + 1)); fi

"$top/scripts/serve.sh" stop --base "$base"
start "$work/missing.conf"
url="http://127.0.0.1:$port/cgi-bin"
check "publisher Location without configuration" ",,,,," "$url/ZeltoPub.exe?Location&Dir=all"
check "server About without configuration" "$(about 'Zelto Server')" "$url/ZeltoSrv.exe?about"

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all end-to-end checks passed"
