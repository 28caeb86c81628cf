#!/usr/bin/env bash
# End-to-end publishing through lighttpd with curl, the way the design tool talks to ZeltoPub:
# an empty server protected by HTTP basic authentication; the bundled Cars sample's files (made
# by scripts/make-sample.sh in a designer's folder) are compared with FileNewer, uploaded one
# request per file, listed with ProjectNames; its data source is checked and created; then
# ZeltoSrv searches the freshly published project.
#   tests/e2e_publish/publish_test.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
# shellcheck source=../support/e2e.sh
source "$top/tests/support/e2e.sh"
# shellcheck source=../support/upload.sh
source "$top/tests/support/upload.sh"
e2e_workdir zelto-publish
base="$work/server"
export TZ=UTC

# --- The designer's side: the sample's files and its database.
"$top/scripts/make-sample.sh" "$build" "$work/designer" >/dev/null
local_dir="$work/designer/projects/Cars"

# --- An empty server: an empty project directory, no data sources, one publisher account.
mkdir -p "$base/projects" "$base/htdocs" "$base/odbc" "$base/auth"
cp "$work/designer/odbc/odbcinst.ini" "$base/odbc/odbcinst.ini"
: > "$base/odbc/odbc.ini"
cat > "$work/zelto.conf" <<CONF
[Directories\\127.0.0.1]
ZLT = $base/projects
WebRootDir = $base/htdocs
ZeltoIcons = /ZeltoIcons/
ZELTOGRAPHICS = /ZeltoGraphics/
GRAPHICS = /graphics/
ServerProjectRootDir = /zprojects
CONF
password='s3cret-Pass word'
printf '%s\n' "$password" | "$build/tools/zelto-account" --config "$work/zelto.conf" designer >/dev/null
printf 'designer:%s\n' "$(sed -n 's/^designer = //p' "$work/zelto.conf")" > "$base/auth/users"
export ODBCSYSINI="$base/odbc" ODBCINI="$base/odbc/user.ini"

e2e_serve "$base" --build "$build" --config "$work/zelto.conf" --publisher-users "$base/auth/users"
pub="http://127.0.0.1:$port/cgi-bin/ZeltoPub.exe"
login=(-u "designer:$password")

# ask COMMAND [CURL-ARGS...]: the answer body of ZeltoPub.
ask() { local command=$1; shift; curl -sS --max-time 30 "${login[@]}" "$@" "$pub?$command"; printf x; }
answer() { local got; got=$(ask "$@"); printf '%s' "${got%x}"; }

# publish TYPE FILE [USER PASSWORD]: one request per file, as the design tool sends it: the
# designer's local path, the size, and the file as one MIME part in base64 with CR LF line ends
# (the web form turns '+' into ' ', which ZeltoPub turns back; ZeltoPub counts the body's bytes
# with every line end as CR LF, so bare line feeds would cut the body short).
publish() {
  local type=$1 file=$2 user=${3:-designer} pass=${4:-$password}
  zelto_publish_body --size "$file" projectname=Cars "username=$user" "password=$pass" \
    "localfile=C:\\Design\\Cars\\$(basename "$file")" "type=$type" |
    curl -sS --max-time 30 "${login[@]}" --data-binary @- "$pub?Publish"
}

# --- The web server's authentication guards every command.
code=$(curl -sS -o /dev/null -w '%{http_code}' "$pub?Version")
expect "no credentials: 401" 401 "$code"
code=$(curl -sS -o /dev/null -w '%{http_code}' -u designer:wrong "$pub?DSNexists&DataSource=x")
expect "wrong credentials: 401" 401 "$code"
expect "credentials: Version" "Version 2.5 (Build 440)" "$(answer Version)"

# --- The conversation of a first publication.
expect "no projects yet" "ERROR1415" "$(answer ProjectNames)"
buffer="project,C:\\Design\\Cars\\Cars.zlt,20010315,93006,valuemap,C:\\Design\\Cars\\colours.zlm,20010315,93006,ROWDETAIL,C:\\Design\\Cars\\detail.htz,20010315,93006"
expect "every file is newer than none" "TRUE,TRUE,TRUE," "$(answer FileNewer --data "projectname=Cars&buffer=$buffer")"
expect "wrong account refused" "ERROR1420" "$(publish project "$local_dir/Cars.zlt" designer wrong)"
[[ ! -e "$base/projects/Cars" ]] && pass "refused upload wrote nothing" || fail "refused upload wrote"
expect "project uploaded" "OK" "$(publish project "$local_dir/Cars.zlt")"
expect "value map uploaded" "OK" "$(publish valuemap "$local_dir/colours.zlm")"
expect "report form uploaded" "OK" "$(publish ROWDETAIL "$local_dir/detail.htz")"
for file in Cars.zlt colours.zlm detail.htz; do
  if cmp -s "$local_dir/$file" "$base/projects/Cars/$file"; then pass "$file stored byte for byte"
  else fail "$file differs on the server"; fi
done
[[ $(ls -A "$base/projects/Cars" | wc -l) -eq 3 ]] && pass "no temporary files" || fail "extra files: $(ls -A "$base/projects/Cars")"
expect "older local files are not newer" "FALSE,FALSE,FALSE," \
  "$(answer FileNewer --data "projectname=Cars&buffer=${buffer//20010315/19990101}")"
expect "later local files are newer" "TRUE,TRUE,TRUE," \
  "$(answer FileNewer --data "projectname=Cars&buffer=${buffer//20010315/20991231}")"
expect "project listed" $'Cars\t' "$(answer ProjectNames)"

# --- The data source.
expect "data source missing" "true" "$(answer DSNexists --data 'DataSource=ZeltoCars')"
expect "unknown driver refused" "ERROR1413" \
  "$(answer CreateDSN --data "Driver=NoSuch&Request=1&DSNline=DSN=ZeltoCars")"
expect "data source created" "ok" \
  "$(answer CreateDSN --data "Driver=SQLite3&Request=1&DSNline=DSN=ZeltoCars;Database=$work/designer/data/cars.db;NoCreat=1;StepAPI=1;")"
expect "data source found" "" "$(answer DSNexists --data 'DataSource=ZeltoCars')"

# --- ZeltoSrv searches the published project at once.
form='Project=Cars%2FCars&Make=Honda&Price=9000&Colour=RED&RI_Make=Very&RI_Price=Most&RI_Colour=Little&ZltHdr2=ZltHdr2'
page=$(curl -sS --max-time 30 --data "$form" "http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?Table")
rows=$(grep -o 'RowDetail&Page=detail.htz&Key=[0-9]*' <<<"$page" | wc -l)
[[ $rows -gt 0 ]] && pass "search answers $rows ranked rows" || fail "no ranked rows: ${page:0:400}"
[[ "$page" == *'<INPUT NAME="Price" size="9" value="9000">'* ]] && pass "search form shown" || fail "search form"

e2e_finish "All publishing checks passed."
