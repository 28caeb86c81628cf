#!/usr/bin/env bash
# Attack suite, the publisher: the bundled Cars site served through lighttpd, with ZeltoPub
# driven the way a hostile or unlucky publisher can drive it.
#
#   data sources   20 CreateDSN for different names at once, and CreateDSN in a row while
#                  visitors search: every entry stays and every search connects; no attribute
#                  that loads code or files (an uploaded library as LoadExt, ConnSettings, ...)
#                  is taken, also not for the site's own data source
#   leftovers      what a publisher killed during an upload leaves (names beginning with '.') is
#                  served by no command and goes at the next upload into its directory; hidden
#                  names are neither listed nor published
#   names          ProjectNames escapes what it lists; a failed publish leaves no directory
#   short bodies   a body with bare LF line ends (cut at its Content-Length) is not published
#   secrets        {Zelto Environment} lists neither the visitor's credentials nor cookies
#
#   tests/attack/publisher_attack_test.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
# shellcheck source=lib.sh
source "$top/tests/attack/lib.sh"
# shellcheck source=../support/upload.sh
source "$top/tests/support/upload.sh"
export TZ=UTC LC_ALL=C
e2e_workdir zelto-attack-publisher
site="$work/site"
canary="CANARY-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')"
password="attack-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')"
export ZELTO_PUBLISHER_PASSWORD=$password
e2e_serve_sample "$build" "$site"
srv="http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe"
pub="http://127.0.0.1:$port/cgi-bin/ZeltoPub.exe"
projects="$site/projects"
odbc_ini="$site/odbc/odbc.ini"
login=(-u "designer:$password")
scratch="$work/scratch"
mkdir -p "$scratch"
# A second driver, so that a PostgreSQL data source's keys can be asked for (nothing connects).
printf '[PostgreSQL]\nDriver = psqlodbca.so\n' >> "$site/odbc/odbcinst.ini"

# ask COMMAND FORM: ZeltoPub's answer to a posted form (values as they are).
ask() {
  printf '%s' "$2" > "$scratch/form"
  attack_fetch "${login[@]}" --data-binary "@$scratch/form" "$pub?$1"
}
# search: one search of the sample; true when it ranked rows.
search() {
  local body
  body=$(curl -sS --max-time 60 "$srv?Table&Project=Cars/Cars&Make=Honda&Price=9000") || return 1
  [[ "$body" == *'ZeltoSrv.exe?RowDetail'* ]]
}
# sections: the section names of the ODBC file, one a line.
sections() { sed -n 's/^[ \t]*\[\([^]]*\)\].*/\1/p' "$odbc_ini"; }
# publish_text TYPE LOCALFILE PROJECT TEXT [FILESIZE] [LINE-END]: one upload of TEXT as the design
# tool sends it (FILESIZE: the FileSize field, none unless given; LINE-END: the upload's line ends,
# CR LF unless given).
publish_text() {
  local type=$1 file=$2 project=$3 text=$4 size=${5:-} eol=${6:-$'\r\n'} fields
  fields=("projectname=$project" username=designer "password=$password" "localfile=$file" "type=$type")
  [[ -z "$size" ]] || fields+=("FileSize=$size")
  printf '%s' "$text" > "$scratch/upload-data"
  zelto_publish_body --name x --eol "$eol" "$scratch/upload-data" "${fields[@]}" > "$scratch/upload"
  attack_fetch "${login[@]}" --data-binary "@$scratch/upload" "$pub?Publish"
}

search && pass "control: the sample searches" || fail "control: the sample does not search"

# --- Data sources written at the same moment: every one is kept, and the site's own too.
odbc_mode=$(stat -c %a "$odbc_ini")
for round in 1 2 3; do
  pids=()
  for i in $(seq 1 20); do
    ( printf 'Driver=SQLite3&Request=1&DSNline=DSN=Par%s_%s;Database=%s/data/cars.db;NoCreat=1' \
        "$round" "$i" "$site" > "$scratch/dsn-$round-$i"
      curl -sS --max-time 60 "${login[@]}" --data-binary "@$scratch/dsn-$round-$i" "$pub?CreateDSN" \
        > "$scratch/answer-$round-$i" ) &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  answers=$(for file in "$scratch"/answer-"$round"-*; do cat "$file"; echo; done | sort | uniq -c | tr -s ' ')
  expect "round $round: 20 concurrent CreateDSN answer ok" " 20 ok" "$answers"
done
missing=""
for round in 1 2 3; do
  for i in $(seq 1 20); do
    sections | grep -qx "Par${round}_$i" || missing+=" Par${round}_$i"
  done
done
expect "every concurrent data source is in the file" "" "$missing"
expect "the site's data source is still there, once" "1" "$(sections | grep -cx ZeltoCars)"
expect "each entry whole: one Database line per data source" "$(sections | wc -l)" \
  "$(grep -c '^Database' "$odbc_ini")"
expect "the file keeps its mode" "$odbc_mode" "$(stat -c %a "$odbc_ini")"
expect "no temporary file beside the ODBC file" "odbc.ini odbcinst.ini" \
  "$(cd "$site/odbc" && ls -A | tr '\n' ' ' | sed 's/ $//')"

# CreateDSN in a row while visitors search: no search loses the data source.
( for i in $(seq 1 60); do
    printf 'Driver=SQLite3&Request=1&DSNline=DSN=Row%s;Database=%s/data/cars.db;NoCreat=1' "$i" "$site" \
      > "$scratch/row-form"
    curl -sS --max-time 60 "${login[@]}" --data-binary "@$scratch/row-form" "$pub?CreateDSN" >/dev/null
  done ) &
writer=$!
search_pids=()
for stream in 1 2 3 4 5 6; do
  ( failed=0
    for _ in $(seq 1 10); do search || failed=$((failed + 1)); done
    printf '%s\n' "$failed" > "$scratch/searches-$stream" ) &
  search_pids+=($!)
done
for pid in "${search_pids[@]}"; do wait "$pid" || true; done
wait "$writer" || true
expect "60 searches during 60 CreateDSN in a row: none failed" "0" \
  "$(cat "$scratch"/searches-* | awk '{ sum += $1 } END { print sum + 0 }')"
expect "the 60 data sources in a row are all there" "60" "$(sections | grep -c '^Row[0-9]*$')"

# --- Attributes that load code or files: an uploaded "picture" that is a shared library, named
# as the SQLite driver's extension, never reaches a data source; nor does anything else that is
# not a key the driver documents for its data. The site's own data source cannot be armed either.
printf '\177ELF%s' "$canary" > "$scratch/evil.so"
publish_text GRAPHIC 'C:\Design\evil.so' Cars "$(cat "$scratch/evil.so")"
expect_body "the library uploads as a graphic" "OK"
library="$site/htdocs/graphics/evil.so"
before=$(sha256sum < "$odbc_ini")
refused=$(cat <<CASES
SQLite3|DSN=Armed;Database=$site/data/cars.db;LoadExt=$library
SQLite3|DSN=ZeltoCars;Database=$site/data/cars.db;LoadExt=$library
SQLite3|DSN=zeltocars;Database=$site/data/cars.db;NoCreat=1;StepAPI=1;loadext=$library
SQLite3|DSN=Armed;Database=$site/data/cars.db; LOADEXT = $library
SQLite3|DSN=Armed;Database=$site/data/cars.db;Load Ext=$library
SQLite3|DSN=Armed;Database=$site/data/cars.db;TraceFile=$scratch/trace
SQLite3|DSN=Armed;Database=$site/data/cars.db;Trace=Yes
SQLite3|DSN=Armed;Database=$site/data/cars.db;Driver=$library
SQLite3|DSN=Armed;Database=$site/data/cars.db;Setup=$library
SQLite3|DSN=Armed;Database=$site/data/cars.db;Servername=db
PostgreSQL|DSN=Armed;Servername=127.0.0.1;ConnSettings=COPY x TO PROGRAM 'id'
PostgreSQL|DSN=Armed;Servername=127.0.0.1;Pqopt={sslcert=$library}
PostgreSQL|DSN=Armed;Servername=127.0.0.1;CommLog=1
PostgreSQL|DSN=Armed;Servername=127.0.0.1;Debug=1
PostgreSQL|DSN=Armed;Servername=127.0.0.1;LoadExt=$library
$library|DSN=Armed;Database=$site/data/cars.db
CASES
)
while IFS='|' read -r driver line; do
  [[ -n "$driver" ]] || continue
  ask CreateDSN "Driver=$driver&Request=1&DSNline=$line"
  expect_status "CreateDSN $(printf '%q' "$line")" 200
  expect_body "CreateDSN $(printf '%q' "${line:0:80}") is refused" "ERROR1413"
done <<<"$refused"
expect "no refused CreateDSN changed the ODBC file" "$before" "$(sha256sum < "$odbc_ini")"
grep -qi 'loadext\|evil' "$odbc_ini" && fail "the library is named in the ODBC file" ||
  pass "the library is named nowhere in the ODBC file"
search && pass "the site still searches" || fail "the site no longer searches"
# What a publisher may set is written as the driver names it.
ask CreateDSN "Driver=PostgreSQL&Request=1&DSNline=DSN=PgShop;servername=127.0.0.1;PORT=5432;Database=shop;UseDeclareFetch=1"
expect_body "a PostgreSQL data source of documented keys" "ok"
if grep -q $'^\[PgShop\]' "$odbc_ini" && grep -qx 'Servername = 127.0.0.1' "$odbc_ini" &&
   grep -qx 'Port = 5432' "$odbc_ini"; then pass "written under the driver's names"
else fail "PgShop not written as expected"; fi

# --- Leftovers of a publisher killed during its uploads, and other hidden names: no command
# serves them, and the next upload into the directory removes the leftovers.
printf '<p>%s leftover template</p>\n' "$canary" > "$projects/Cars/.upload-AbCdEf"
printf 'GIF89a%s' "$canary" > "$projects/Cars/.\$\$\$\$\$\$\$\$.GhIjKl"
printf 'GIF89a%s' "$canary" > "$site/htdocs/graphics/.upload-XyZ123"
cp "$projects/Cars/Cars.zlt" "$projects/Cars/.hidden.zlt"
printf '<p>%s hidden</p>\n' "$canary" > "$projects/Cars/.hidden.htz"
mkdir -p "$projects/.staging"
cp "$projects/Cars/Cars.zlt" "$projects/.staging/Cars.zlt"
hidden_cases=$(cat <<'CASES'
Template&Page=Cars/.upload-AbCdEf|Invalid or Missing Template file
Template&Page=.upload-AbCdEf&Project=Cars/Cars|Invalid or Missing Template file
Template&Page=Cars/.hidden|Invalid or Missing Template file
Template&Page=Cars/./.hidden.htz|Invalid or Missing Template file
RowDetail&Page=.upload-AbCdEf&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error
RowDetail&Page=Cars/.hidden.htz&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error
Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=Cars/.$$$$$$$$.GhIjKl|GIF89a
Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=/Cars/.upload-AbCdEf|GIF89a
Table&Project=Cars/.hidden|Error reading project file Cars/.hidden.
Table&Project=.staging/Cars|Error reading project file .staging/Cars.
Data&Project=Cars/.hidden|Error reading project file Cars/.hidden.
CASES
)
while IFS='|' read -r query expected; do
  [[ -n "$query" ]] || continue
  attack_fetch "$srv?$(printf '%s' "$query" | sed 's/\$/%24/g')"
  expect_status "ZeltoSrv $query" 200
  if [[ "$reply_body" == *"$canary"* ]]; then fail "ZeltoSrv $query serves a hidden file"
  else pass "ZeltoSrv $query: nothing hidden"; fi
  if [[ "$reply_body" == *"$expected"* ]]; then pass "ZeltoSrv $query: answer"
  else fail "ZeltoSrv $query: no $(printf '%q' "$expected") in $(printf '%q' "${reply_body:0:200}")"; fi
done <<<"$hidden_cases"
ask FileNewer "projectname=Cars&buffer=TEMPLATE,.upload-AbCdEf,19000101,0"
expect_body "FileNewer compares no hidden file" "FALSE,"
ask ProjectNames ""
expect_body "ProjectNames lists no hidden directory" $'Cars\t'
for file in .upload-AbCdEf .htaccess; do
  publish_text HTML "$file" Cars "<p>x</p>"
  expect_body "Publish of the hidden name $file is refused" "ERROR1421"
done
publish_text TEMPLATE 'C:\Design\after.htz' Cars "<p>after</p>"
expect_body "the next upload into the project directory" "OK"
publish_text GRAPHIC 'C:\Design\after.gif' Cars "GIF89a"
expect_body "the next upload into the graphics directory" "OK"
for leftover in "$projects/Cars/.upload-AbCdEf" "$projects/Cars/.\$\$\$\$\$\$\$\$.GhIjKl" \
                "$site/htdocs/graphics/.upload-XyZ123"; do
  [[ -e "$leftover" ]] && fail "leftover $(printf '%q' "$leftover") is still there" ||
    pass "leftover $(basename "$leftover") removed"
done
[[ -e "$projects/Cars/.hidden.htz" ]] && pass "other hidden files are left alone" ||
  fail "a hidden file that is no leftover was removed"

# --- Names: ProjectNames escapes names made on the server by other means; a publish that fails
# leaves no directory of its own behind.
odd=$'<b>x<i>\tEv"il\'&'
mkdir "$projects/$odd"
ask ProjectNames ""
expect_body "ProjectNames escapes markup and control characters" \
  $'&lt;b&gt;x&lt;i&gt;&#9;Ev&quot;il&#39;&amp;\tCars\t'
rmdir "$projects/$odd"
publish_text project 'C:\Design\Fresh.zlt' 'Fresh\Sub' "abc" 99
expect_body "a publish of the wrong size" "ERROR1414"
[[ -e "$projects/Fresh" ]] && fail "the failed publish left its project directory" ||
  pass "the failed publish removed the directories it made"
publish_text HTML 'C:\Design\page.htm' 'Fresh' "abc" 99
expect_body "a page of the wrong size" "ERROR1414"
[[ -e "$site/htdocs/zprojects/Fresh" ]] && fail "the failed page left its directory" ||
  pass "the failed page removed its directory"

# --- A body with bare LF line ends is cut at its Content-Length (line ends count as CR LF):
# without FileSize it is refused, not published short; with CR LF it is whole.
page=$(printf '<p>%.0sline of a page that has many lines</p>\n' $(seq 1 40))
publish_text TEMPLATE 'C:\Design\lf.htz' Cars "$page" "" $'\n'
expect_body "a bare-LF body without FileSize is refused" "ERROR1414"
[[ -e "$projects/Cars/lf.htz" ]] && fail "the cut body was published" || pass "nothing published short"
publish_text TEMPLATE 'C:\Design\lf.htz' Cars "$page" "${#page}" $'\n'
expect_body "a bare-LF body with FileSize is refused by its size" "ERROR1414"
publish_text TEMPLATE 'C:\Design\lf.htz' Cars "$page"
expect_body "control: the CR LF body" "OK"
if cmp -s <(printf '%s' "$page") "$projects/Cars/lf.htz"; then pass "stored whole"; else fail "not stored whole"; fi

# --- {Zelto Environment} lists the environment without the visitor's credentials or cookies.
printf '<div>{Zelto Environment}</div>\n' > "$projects/Cars/environment.htz"
attack_fetch -H "Authorization: Basic $(printf 'visitor:%s-pw' "$canary" | base64)" \
  -b "session=$canary-cookie" -A "agent-$canary" "$srv?Template&Page=Cars/environment"
expect_status "environment listing" 200
[[ "$reply_body" == *"HTTP_USER_AGENT=agent-$canary"* ]] && pass "the listing is written" ||
  fail "the listing lacks the user agent: ${reply_body:0:300}"
for secret in "$canary-cookie" "$(printf 'visitor:%s-pw' "$canary" | base64)" HTTP_COOKIE HTTP_AUTHORIZATION; do
  [[ "$reply_body" == *"$secret"* ]] && fail "the listing shows $secret" || pass "the listing hides $secret"
done

e2e_finish "All publisher attack checks passed."
