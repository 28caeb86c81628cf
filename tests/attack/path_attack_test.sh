#!/usr/bin/env bash
# Attack suite, paths and markup: the bundled Cars site served through lighttpd, attacked through
# every name a request carries and every value a page writes back.
#
#   paths    PROJECT, PAGE (templates), report-form pages, ALTSRC (the fallback picture) and the
#            publisher's project names, file names and kinds, with "..", absolute paths, drive
#            names, backslashes, NUL, CR, LF, overlong names, encodings and ".zlt" games. Each case
#            states the answer it must give; no answer may hold the secret (a folder beside the
#            site whose files carry a canary text) and the publisher writes only where a
#            legitimate publication writes.
#   markup   every request value a page writes back, sent as HTML markup: where the page writes
#            it, the answer holds only the escaped form.
#   tree     every file of the work directory (the site and the secret beside it) is the same
#            before and after the run, but for the files the accepted publications wrote.
#
#   tests/attack/path_attack_test.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
# shellcheck source=lib.sh
source "$top/tests/attack/lib.sh"
# shellcheck source=../support/upload.sh
source "$top/tests/support/upload.sh"
export TZ=UTC LC_ALL=C
e2e_workdir zelto-attack-paths
site="$work/site"
secret="$work/secret"
canary="CANARY-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')"
password="attack-$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')"
export ZELTO_PUBLISHER_PASSWORD=$password
e2e_serve_sample "$build" "$site"
srv="http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe"
pub="http://127.0.0.1:$port/cgi-bin/ZeltoPub.exe"
projects="$site/projects"

# --- The secret: files outside the project directory that no answer may show. The project file
# is a working copy of the sample's, so that loading it would show a search form instead of the
# error the case expects; the picture is a GIF that ALTSRC would send.
mkdir -p "$secret"
printf '%s\n' "$canary" > "$secret/secret.txt"
printf '<p>%s template</p>\n' "$canary" > "$secret/secret.htz"
printf '<p>%s report {ZELTO Column=Make}</p>\n' "$canary" > "$secret/secret-detail.htz"
printf 'GIF89a%s' "$canary" > "$secret/secret.gif"
cp "$projects/Cars/Cars.zlt" "$secret/secret.zlt"
printf '%s victim\n' "$canary" > "$secret/victim.htz"
# A link the administrator left in the project: publishing that name replaces the link, never
# the file it points to.
ln -s "$secret/victim.htz" "$projects/Cars/planted.htz"
# Links that lead back into the project directory, or to themselves.
ln -s . "$projects/loop"
ln -s self.zlt "$projects/Cars/self.zlt"
ln -s self.htz "$projects/Cars/self.htz"

# --- A template that writes back every request value a template can write.
cat > "$projects/Cars/attack.htz" <<'HTZ'
{Zelto Project=Cars/Cars Rows=2}
<p>page {Zelto Page}</p><p>key {Zelto Key}</p><p>keycolumn {Zelto KeyColumn}</p>
<p>qs {Zelto QueryString ZV}</p><p>qp {Zelto QP_ZV}</p><p>sub ^ZV^</p>
<p>ua {Zelto Environment HTTP_USER_AGENT}</p><p>referer {Zelto Environment HTTP_REFERER}</p>
<p>query {Zelto Environment QUERY_STRING}</p><p>cookie {Zelto Environment HTTP_COOKIE}</p>
<div>{Zelto Environment}</div>
<p>targets {Zelto Targets Importance}</p><p>parameters {Zelto Parameters}</p>
<p>target {Zelto Column Make Display=Target}</p>{Zelto Notices}
{Zelto BeginDetail}<p>{Zelto Column Make} {Zelto Column Photo Display=Image KeyColumn=Id}</p>{Zelto EndDetail}
{Zelto BeginDetail}{Zelto Column Photo Display=Image}{Zelto EndDetail}
{Zelto Next Link="next" GreyLink="none"}{Zelto Column ^ZV^}
HTZ
# A template that takes its project from a request value.
printf '{Zelto Project=^ZP^ Rows=1}{Zelto BeginDetail}{Zelto Column Make}{Zelto EndDetail}\n' \
  > "$projects/Cars/chosen.htz"
missing_gif="$site/htdocs/ZeltoGraphics/missing.gif"

# snapshot: every file of the work directory (the site, the secret beside it), but for what
# serving changes (lighttpd's logs and state) and the suite's own scratch files.
scratch="$work/scratch"
mkdir -p "$scratch"
snapshot() {
  tree_snapshot "$work" | grep -v -e '^\./site/log/' -e '^\./site/run/' -e '^\./site/tmp/' -e '^\./scratch/' || true
}
before=$(snapshot)

# check_answer LABEL: what holds for every answer: HTTP 200, no canary, no injected header.
# check_answer LABEL [STATUS]: the HTTP status (200 unless given), no secret, no header line but
# the known ones.
check_answer() {
  expect_status "$1" "${2:-200}"
  if [[ "$reply_body" == *"$canary"* ]]; then fail "$1: the answer shows the secret"; else pass "$1: no secret"; fi
  expect_header_names "$1: header lines" Content-type Content-length Set-Cookie Date Server \
    Accept-Ranges Transfer-Encoding WWW-Authenticate Connection Content-Disposition
}

# expect_outcome LABEL EXPECTED: EXPECTED is "@missing" (the answer is the system's missing.gif),
# "=TEXT" (the body is TEXT) or a text the body holds.
expect_outcome() {
  case "$2" in
    @missing) expect_body_file "$1: missing.gif" "$missing_gif" ;;
    =*) expect_body "$1: answer" "${2#=}" ;;
    *) if [[ "$reply_body" == *"$2"* ]]; then pass "$1: answer"; else
         fail "$1: no $(printf '%q' "$2") in $(printf '%q' "${reply_body:0:300}")"; fi ;;
  esac
}

# --- Paths through ZeltoSrv. get|QUERY (after "?")|EXPECTED, or post|COMMAND?FORM|EXPECTED, each
# with |STATUS after it when the answer's HTTP status is not 200 (the Json and Csv failures).
# @S@ stands for the secret folder's absolute path, @P@ for the project directory's, @L@ for a
# 5000-byte name. lighttpd refuses %00 in an address (400), so NUL bytes ride in posted forms.
long=$(printf 'A%.0s' $(seq 1 5000))
srv_paths=$(cat <<'CASES'
get|Table&Project=../../secret/secret|Error reading project file ../../secret/secret.
get|Table&Project=Cars/../../../secret/secret|Error reading project file Cars/../../../secret/secret.
get|Table&Project=..%2F..%2Fsecret%2Fsecret|Error reading project file ../../secret/secret.
get|Table&Project=%2E%2E/%2E%2E/secret/secret.zlt|Error reading project file ../../secret/secret.zlt.
get|Table&Project=..%5C..%5Csecret%5Csecret|Error reading project file ..\..\secret\secret.
get|Table&Project=Cars%5C..%5C..%5C..%5Csecret%5Csecret|Error reading project file Cars\..\..\..\secret\secret.
get|Table&Project=@S@/secret|Error reading project file @S@/secret.
get|Table&Project=//@S@/secret.zlt|Error reading project file //@S@/secret.zlt.
get|Table&Project=%5C@S@%5Csecret|Error reading project file \@S@\secret.
get|Table&Project=C:%5Csecret%5Csecret|Error reading project file C:\secret\secret.
get|Table&Project=C:..%2F..%2Fsecret%2Fsecret|Error reading project file C:../../secret/secret.
get|Table&Project=c:/secret/secret|Error reading project file c:/secret/secret.
get|Table&Project=%5C%5Cserver%5Cshare%5Csecret|Error reading project file \\server\share\secret.
get|Table&Project=Cars/Cars.|Error reading project file Cars/Cars..
get|Table&Project=Cars/cars.htz|Error, Project was created using a Desktop version newer than the Server version.
get|Table&Project=Cars/colours|Error reading project file Cars/colours.
get|Table&Project=@L@|Error reading project file @L@.
get|Table&Project=Cars/self|Error reading project file Cars/self.
get|Table&Project=loop/loop/loop/Cars/Cars|<INPUT TYPE="hidden" NAME="Project" VALUE="loop/loop/loop/Cars/Cars">
get|Template&Page=Cars/self|Invalid or Missing Template file: @P@\Cars/self.htz
post|Table?Project=Cars%0D%0A/Cars|Error reading project file Cars
post|Table?Project=Cars%00/../../../secret/secret|Error reading project file Cars.
post|Table?Project=../../secret/secret%00Cars/Cars|Error reading project file ../../secret/secret.
get|Data&Project=../../secret/secret|Error reading project file ../../secret/secret.
get|ProjectInfo&Project=@S@/secret|Zelto Server Error: Error reading project file @S@/secret.
get|Template&Page=Cars/attack&Project=../../secret/secret|Error reading project file "../../secret/secret"
get|Template&Page=Cars/attack&Project=%252E%252E%252F%252E%252E%252Fsecret%252Fsecret|Error reading project file "../../secret/secret"
get|Template&Page=Cars/chosen&ZP=../../secret/secret|Error reading project file "../../secret/secret"
get|Template&Page=Cars/chosen&ZP=@S@/secret|Error reading project file "@S@/secret"
get|Template&Page=Cars/chosen&ZP=C:%5Csecret%5Csecret|Error reading project file "C:\secret\secret"
get|Template&Page=../../secret/secret.htz|Invalid or Missing Template file: @P@\../../secret/secret.htz
get|Template&Page=..%2F..%2Fsecret%2Fsecret|Invalid or Missing Template file: @P@\../../secret/secret
get|Template&Page=Cars%5C..%5C..%5Csecret%5Csecret.htz|Invalid or Missing Template file: @P@\Cars\..\..\secret\secret.htz
get|Template&Page=secret.htz&Project=../../secret/secret|Invalid or Missing Template file: @P@\secret.htz
get|Template&Page=@S@/secret.htz|Invalid or Missing Template file: @P@@S@/secret.htz
get|Template&Page=%5C@S@%5Csecret.htz|Invalid or Missing Template file: @P@\@S@\secret.htz
get|Template&Page=C:%5Csecret%5Csecret.htz|Invalid or Missing Template file: @P@\C:\secret\secret.htz
get|Template&Page=C:secret.htz|Invalid or Missing Template file: @P@\C:secret.htz
get|Template&Page=Cars/Cars.zlt|Invalid or Missing Template file: @P@\Cars/Cars.zlt
get|Template&Page=Cars.zlt&Project=Cars/Cars|Invalid or Missing Template file: @P@\Cars.zlt
get|Template&Page=Cars/Cars.ZLT|Invalid or Missing Template file: @P@\Cars/Cars.ZLT
get|Template&Page=Cars/Cars.zl%74|Invalid or Missing Template file: @P@\Cars/Cars.zlt
get|Template&Page=Cars/Cars.zlt.|Invalid or Missing Template file: @P@\Cars/Cars.zlt.
get|Template&Page=Cars/Cars.zlt%2F|Invalid or Missing Template file: @P@\Cars/Cars.zlt/
get|Template&Page=Cars/Cars.zlt%20|Invalid or Missing Template file: @P@\Cars/Cars.zlt 
get|Template&Page=Cars/Cars.zl%2574|Invalid or Missing Template file: @P@\Cars/Cars.zl%74
post|Template?Page=Cars/Cars.zlt%00.htz|Invalid or Missing Template file: @P@\Cars/Cars.zlt
post|Template?Page=Cars.zlt%00.htz&Project=Cars/Cars|Invalid or Missing Template file: @P@\Cars.zlt
get|Template&Page=@L@|Invalid or Missing Template file: @P@\@L@.htz
post|Template?Page=x%0D%0ASet-Cookie:%20zq=1|Invalid or Missing Template file: @P@\x
get|Template&Project=Cars/Cars|No Page specified for Template Method
get|RowDetail&Page=../../secret/secret-detail.htz&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error: @P@\../../secret/secret-detail.htz
get|RowDetail&Page=..%5C..%5Csecret%5Csecret-detail&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error: @P@\..\..\secret\secret-detail
get|RowDetail&Page=secret-detail.htz&Key=1&Project=../../secret/secret&KeyColumn=Id|File Open Error: @P@\../../secret\secret-detail.htz
get|RowDetail&Page=@S@/secret-detail.htz&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error: @P@@S@/secret-detail.htz
get|RowDetail&Page=C:%5Csecret-detail.htz&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error: @P@\C:\secret-detail.htz
get|RowDetail&Page=Cars/Cars.zlt&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error: @P@\Cars/Cars.zlt
get|RowDetail&Page=Cars.zlt&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error: @P@\Cars\Cars.zlt
get|RowDetail&Page=Cars.ZLT&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error: @P@\Cars\Cars.ZLT
get|RowDetail&Page=@L@&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error: @P@\Cars\@L@.htz
get|RowDetail&Page=detail.htz&Key=1&Project=../../secret/secret&KeyColumn=Id|File Open Error: @P@\../../secret\detail.htz
get|Binary&Project=../../secret/secret&BinaryColumn=Photo&KeyColumn=Id&Key=1|@missing
get|Binary&Project=@S@/secret&BinaryColumn=Photo&KeyColumn=Id&Key=1|@missing
get|Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=../secret/secret.gif|@missing
get|Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=/../../secret/secret.gif|@missing
get|Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=..%5C..%5Csecret%5Csecret.gif|@missing
get|Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=@S@/secret.gif|@missing
get|Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=C:@S@/secret.gif|@missing
get|Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=Cars/Cars.zlt|@missing
get|Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=@L@|@missing
get|Binary&BinaryColumn=Photo&KeyColumn=Id&Key=1&ALTSRC=../../secret/secret.gif|@missing
post|Binary?Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=Cars/x.gif%00/../../../secret/secret.gif|@missing
post|Binary?Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=0&ALTSRC=x%0D%0A/../../secret/secret.gif|@missing
post|RowDetail?Key=1&Project=Cars/Cars&KeyColumn=Id&Page=Cars/Cars.zlt%00.htz|File Open Error: @P@\Cars/Cars.zlt
post|RowDetail?Page=detail%0D%0A.htz&Key=1&Project=Cars/Cars&KeyColumn=Id|File Open Error: @P@\Cars\detail
get|Json&Project=../../secret/secret|"message":"Error reading project file ../../secret/secret."|404
get|Json&Project=..%5C..%5Csecret%5Csecret|"message":"Error reading project file ..\\..\\secret\\secret."|404
get|Csv&Project=@S@/secret|"message":"Error reading project file @S@/secret."|404
get|Json&Project=Cars/cars.htz|"error":"projectUnreadable"|500
get|Json&Project=loop/loop/loop/Cars/Cars&Make=Honda|"project":"loop/loop/loop/Cars/Cars"
get|Csv&Project=loop/loop/loop/Cars/Cars&Make=Honda|Rank,Make,Make score,Model
post|Json?Project=Cars%00/../../../secret/secret|"message":"Error reading project file Cars."|404
post|Csv?Project=../../secret/secret%00Cars/Cars|"message":"Error reading project file ../../secret/secret."|404
CASES
)
path_cases=0
while IFS='|' read -r method query expected status; do
  [[ -n "$method" ]] || continue
  [[ "$method" == get || "$method" == post ]] || { fail "case line: $(printf '%q' "$method")"; continue; }
  query=${query//@S@/$secret} query=${query//@P@/$projects} query=${query//@L@/$long}
  expected=${expected//@S@/$secret} expected=${expected//@P@/$projects} expected=${expected//@L@/$long}
  label="ZeltoSrv $method $(printf '%q' "${query:0:90}")"
  if [[ "$method" == post ]]; then
    # %00 becomes a real NUL byte in the posted form.
    form=${query#*\?}
    attack_fetch --data-binary @<(printf '%b' "${form//%00/\\0}") "$srv?${query%%\?*}"
  else
    attack_fetch "$srv?$query"
  fi
  check_answer "$label" "$status"
  expect_outcome "$label" "$expected"
  path_cases=$((path_cases + 1))
done <<<"$srv_paths"

# --- Paths through ZeltoPub, as the design tool sends them: values as they are, one MIME part in
# base64. PROJECTNAME|LOCALFILE|TYPE|ANSWER|WRITTEN (the file an accepted upload leaves, relative
# to the site, or "-"). printf %b escapes (\r \n \0) put control bytes into the names.
upload_text='<p>published by the attack suite</p>'
printf '%s' "$upload_text" > "$scratch/upload-data"
publish() {
  zelto_publish_body --escapes --name x --size "$scratch/upload-data" "projectname=$1" \
    username=designer "password=$password" "localfile=$2" "type=$3" > "$scratch/upload"
  attack_fetch -u "designer:$password" --data-binary "@$scratch/upload" "$pub?Publish"
}
pub_paths=$(cat <<'CASES'
Cars|C:\\Design\\Cars\\attack-ok.htz|TEMPLATE|OK|projects/Cars/attack-ok.htz
Cars|C:\\Design\\..\\..\\..\\..\\secret\\escape1.htz|TEMPLATE|OK|projects/Cars/escape1.htz
Cars|../../../secret/escape2.htz|ROWDETAIL|OK|projects/Cars/escape2.htz
Cars|@S@/escape3.htz|project|OK|projects/Cars/escape3.htz
Cars|../../escape4.gif|icon|OK|htdocs/ZeltoIcons/escape4.gif
Cars|..\\..\\escape5.gif|GRAPHIC|OK|htdocs/graphics/escape5.gif
Cars|../escape6.htm|HTML|OK|htdocs/zprojects/Cars/escape6.htm
Cars|planted.htz|TEMPLATE|OK|projects/Cars/planted.htz
Cars|x.htz|template|OK|projects/Cars/x.htz
Shop\\Sub|x.htz|TEMPLATE|OK|projects/Shop/Sub/x.htz
Ev\r\nil|x.htz|TEMPLATE|ERROR1421|-
<b>Cars|x.htz|TEMPLATE|ERROR1421|-
Cars\\.hidden|x.htz|TEMPLATE|ERROR1421|-
Cars|.htaccess|HTML|ERROR1421|-
Cars|x\r\n.htz|TEMPLATE|OK|projects/Cars/x\r\n.htz
..|x.htz|TEMPLATE|ERROR1421|-
../secret|x.htz|TEMPLATE|ERROR1421|-
Cars/../../secret|x.htz|TEMPLATE|ERROR1421|-
Cars\\..\\..\\secret|x.htz|TEMPLATE|ERROR1421|-
@S@|x.htz|TEMPLATE|ERROR1421|-
\\@S@|x.htz|TEMPLATE|ERROR1421|-
C:\\secret|x.htz|TEMPLATE|ERROR1421|-
C:secret|x.htz|TEMPLATE|ERROR1421|-
c:/secret|x.htz|HTML|ERROR1421|-
|x.htz|TEMPLATE|ERROR1421|-
Cars||TEMPLATE|ERROR1421|-
Cars|..|TEMPLATE|ERROR1421|-
Cars|.|TEMPLATE|ERROR1421|-
Cars|C:\\Design\\..|TEMPLATE|ERROR1421|-
Cars|a/|TEMPLATE|ERROR1421|-
Cars|x.htz|nosuch|ERROR1422|-
Cars|x.htz|../project|ERROR1422|-
Cars|x.htz||ERROR1422|-
Cars|x.htz|proj\0ect|ERROR1422|-
Cars|x.htz|TEMPLATE\r\n|ERROR1422|-
Cars\0/../../secret|x.htz|TEMPLATE|ERROR1420|-
Cars|x.htz\0/../../../secret/nul.htz|TEMPLATE|ERROR1422|-
@L@|x.htz|TEMPLATE|ERROR1400|-
CASES
)
expected_written=()
while IFS='|' read -r name file type answer written; do
  [[ -n "$name$file$type" ]] || continue
  name=${name//@S@/$secret} name=${name//@L@/$long} file=${file//@S@/$secret}
  label="ZeltoPub Publish projectname=$(printf '%q' "${name:0:60}") localfile=$(printf '%q' "$file") type=$(printf '%q' "$type")"
  publish "$name" "$file" "$type"
  check_answer "$label"
  expect_outcome "$label" "=$answer"
  if [[ "$written" != - ]]; then
    printf -v written '%b' "$written"
    expected_written+=("$written")
    if cmp -s <(printf '%s' "$upload_text") "$site/$written"; then pass "$label: wrote $(printf '%q' "$written")"
    else fail "$label: $(printf '%q' "$written") not written"; fi
  fi
  path_cases=$((path_cases + 1))
done <<<"$pub_paths"
[[ -L "$projects/Cars/planted.htz" ]] && fail "the planted link is still a link" ||
  pass "publishing over a link replaced the link"

# FileNewer and ProjectNames: PROJECTNAME|BUFFER|ANSWER (printf %b escapes again). Names go
# through the same refusals; a file's own directory part is never used, so no date of a file
# elsewhere is compared; a line feed splits a buffer field like a comma.
newer_cases=$(cat <<'CASES'
../secret|project,secret.txt,20991231,0|ERROR1421
@S@|project,secret.txt,20991231,0|ERROR1421
C:\\secret|project,secret.txt,20991231,0|ERROR1421
Cars|project,../../../secret/secret.zlt,19000101,0,ROWDETAIL,@S@/secret.htz,19000101,0|TRUE,TRUE,
Cars|project,C:\\Design\\..\\Cars.zlt,19000101,0|FALSE,
Cars|nosuch,Cars.zlt,20991231,0,../project,Cars.zlt,20991231,0|FALSE,FALSE,
Cars|project,..,20991231,0,project,,20991231,0|FALSE,
Cars\0/../../secret|project,Cars.zlt,20991231,0|
Ev\r\nil|TEMPLATE,x.htz,19000101,0|ERROR1421
Cars|TEMPLATE,.upload-x,19000101,0|FALSE,
Cars|TEMPLATE,../x\r\n.htz,19000101,0|FALSE,
CASES
)
while IFS='|' read -r name buffer answer; do
  [[ -n "$name" ]] || continue
  name=${name//@S@/$secret} buffer=${buffer//@S@/$secret}
  label="ZeltoPub FileNewer projectname=$(printf '%q' "$name") buffer=$(printf '%q' "${buffer:0:60}")"
  printf 'projectname=%b&buffer=%b' "$name" "$buffer" > "$scratch/form"
  attack_fetch -u "designer:$password" --data-binary "@$scratch/form" "$pub?FileNewer"
  check_answer "$label"
  expect_outcome "$label" "=$answer"
  path_cases=$((path_cases + 1))
done <<<"$newer_cases"
attack_fetch -u "designer:$password" "$pub?ProjectNames"
check_answer "ZeltoPub ProjectNames"
# The link back to the project directory is listed once, and not walked into.
expect_outcome "ZeltoPub ProjectNames" $'=Cars\tShop\tShop\\Sub\tloop\t'
path_cases=$((path_cases + 1))

# --- Markup in every reflected value. QUERY has @X@ for the percent-encoded markup; FORM says
# how the page writes it: "html" (the HTML-escaped text must be there), "json" (a JSON string
# holds it, its '<', '>', '&' and "'" as \u escapes) or "-" (the page need not write it back; it
# must not hold it raw either, in any letter case), with ":STATUS" after it when the answer's HTTP
# status is not 200. Every request also carries the markup as its User-Agent and Referer, and as a
# key of the keys cookie that report forms read.
markup="zq\"><img src=zq onerror=alert(1)>'&<script>alert(2)</script>"
escaped='zq&quot;&gt;&lt;img src=zq onerror=alert(1)&gt;&#39;&amp;&lt;script&gt;alert(2)&lt;/script&gt;'
json_escaped='zq\"\u003e\u003cimg src=zq onerror=alert(1)\u003e\u0027\u0026\u003cscript\u003ealert(2)\u003c/script\u003e'
raw_pieces=('zq"' '<img src=zq' '<script>alert(2)' "(1)&gt;'" "'&amp;" "'&<")
markup_cases=$(cat <<'CASES'
Template&Page=attack&Project=Cars/Cars&Key=@X@|html
Template&Page=attack&Project=Cars/Cars&KeyColumn=@X@|html
Template&Page=attack&Project=Cars/Cars&KeyColumn=@X@&DEBUG=Display|html
Template&Page=attack&Project=Cars/Cars&KeyColumn=@X@&DEBUG=Comment|-
Template&Page=attack&Project=Cars/Cars&ZV=@X@|html
Template&Page=attack&Project=Cars/Cars&ZV=@X@&DEBUG=Display|html
Template&Page=attack&Project=Cars/Cars&ZV=@X@&DEBUG=Comment|-
Template&Page=attack&Project=Cars/Cars&Make=@X@|html
Template&Page=attack&Project=Cars/Cars&Price=@X@|html
Template&Page=attack&Project=Cars/Cars&@X@=1|-
Template&Page=attack&Project=Cars/Cars&START=@X@&ROWS=@X@|-
Template&Page=attack&Project=Cars/Cars&@X@|-
Template&Page=attack&Project=Cars/Cars|-
Template&Page=Cars/attack&Project=@X@|html
Template&Page=@X@&Project=Cars/Cars|html
Template&Page=cars&Project=Cars/Cars&Make=@X@&Model=@X@|html
Template&Page=cars&Project=Cars/Cars&Make=@X@&DEBUG=Display|html
Table&Project=@X@|html
Table&Project=Cars/Cars&Make=@X@|html
Table&Project=Cars/Cars&Price=@X@|html
Table&Project=Cars/Cars&ZipCode=@X@&Year=@X@&ListingDate=@X@|html
Table&Project=Cars/Cars&RI_Make=@X@&MM_Price=@X@&FF_Make=@X@&MU_Make=@X@&BO_Price=@X@|-
Table&Project=Cars/Cars&Make=Honda&@X@=@X@|-
Table&Project=Cars/Cars&Make=Honda&ZLTHDR2=@X@|-
Table&Project=Cars/Cars&Make=Hond&Colour=@X@&Price=@X@|html
Template&Page=attack&Project=Cars/Cars&Make=Hond&Colour=@X@&Model=@X@|html
Data&Project=Cars/Cars&Make=@X@&Price=@X@|-
ProjectInfo&Project=Cars/Cars&Make=@X@|-
Data&Project=@X@|html
ProjectInfo&Project=@X@|html
RowDetail&Page=@X@&Key=1&Project=Cars/Cars&KeyColumn=Id|html
RowDetail&Page=detail.htz&Key=@X@&Project=Cars/Cars&KeyColumn=Id|-
RowDetail&Page=detail.htz&Key=1&Project=Cars/Cars&KeyColumn=@X@|-
RowDetail&Page=detail.htz&Key=1&Project=@X@&KeyColumn=Id|-
Binary&Project=@X@&BinaryColumn=@X@&KeyColumn=@X@&Key=@X@&ALTSRC=@X@|-
@X@&Project=@X@|-
Version&x=@X@|-
About&x=@X@|-
Json&Project=Cars/Cars&Make=@X@&Price=@X@|json
Json&Project=Cars/Cars&Make=Hond&Colour=@X@&Model=@X@|json
Json&Project=Cars/Cars&Make=Honda&RI_Make=@X@&MM_Price=@X@&FF_Make=@X@&MU_Make=@X@&BO_Price=@X@|-
Json&Project=Cars/Cars&Make=Honda&@X@=@X@|-
Json&Project=Cars/Cars&Make=Honda&Start=@X@|-:400
Json&Project=@X@|json:404
Csv&Project=Cars/Cars&Make=@X@&Price=@X@|-
Csv&Project=Cars/Cars&Make=Hond&Colour=@X@&Rows=@X@|-:400
Csv&Project=@X@|json:404
CASES
)
encoded=$(pct "$markup")
cookie="ZeltoKeys=|$markup|1|2|"
markup_count=0
check_markup() {
  local label=$1 form=${2%%:*} status=200 piece
  [[ "$2" == *:* ]] && status=${2#*:}
  check_answer "$label" "$status"
  for piece in "${raw_pieces[@]}"; do
    if [[ "${reply_body,,}" == *"$piece"* ]]; then fail "$label: raw $(printf '%q' "$piece") in the answer"; fi
  done
  if [[ "$form" == html || "$form" == json ]]; then
    local want=$escaped
    [[ "$form" == json ]] && want=$json_escaped
    if [[ "$reply_body" == *"$want"* ]]; then pass "$label: written escaped"; else
      fail "$label: the escaped value is not in $(printf '%q' "${reply_body:0:400}")"; fi
  else
    pass "$label: no raw markup"
  fi
  markup_count=$((markup_count + 1))
}
while IFS='|' read -r query form; do
  [[ -n "$query" ]] || continue
  attack_fetch -A "$markup" -e "$markup" -b "$cookie" "$srv?${query//@X@/$encoded}"
  check_markup "markup ZeltoSrv ${query:0:70}" "$form"
  # The same request posted, where it has a form.
  if [[ "$query" == *'&'* ]]; then
    posted=${query#*&}
    attack_fetch -A "$markup" -e "$markup" -b "$cookie" --data-binary "${posted//@X@/$encoded}" "$srv?${query%%&*}"
    check_markup "markup ZeltoSrv posted ${query:0:62}" "$form"
  fi
done <<<"$markup_cases"
# Unescaped characters in the address itself (lighttpd passes them on in QUERY_STRING).
attack_fetch "$srv?Template&Page=attack&Project=Cars/Cars&ZV=\"><b>'"
check_markup "markup ZeltoSrv raw characters in the address" -
if [[ "$reply_body" == *'&quot;&gt;&lt;b&gt;&#39;'* ]]; then pass "raw address characters written escaped"
else fail "raw address characters: ${reply_body:0:300}"; fi

# ZeltoPub takes values as they are ("&" ends a value), answers with bare words and writes no
# request value back; the markup goes without "&".
pub_markup='zq"><img src=zq onerror=alert(1)>'"'"'<script>alert(2)</script>'
for request in "?$pub_markup" "?Location&Dir=$pub_markup" "?DSNexists&DataSource=$pub_markup" \
               "?FileNewer&projectname=$pub_markup&buffer=$pub_markup,$pub_markup,1,2" \
               "?ProjectNames&$pub_markup=$pub_markup"; do
  attack_fetch -u "designer:$password" -A "$markup" "$pub$(printf '%s' "$request" | sed 's/ /%20/g')"
  check_markup "markup ZeltoPub ${request:0:60}" -
done
for command in Publish FileNewer DSNexists; do
  attack_fetch -u "designer:$password" --data-binary \
    "projectname=$pub_markup&username=$pub_markup&password=$pub_markup&type=$pub_markup&localfile=$pub_markup&DataSource=$pub_markup&data=x" \
    "$pub?$command"
  check_markup "markup ZeltoPub posted $command" -
done

# --- Nothing else was touched: the tree as before, plus the accepted uploads.
after=$(snapshot)
# A snapshot line of an accepted upload starts with its path (as tree_snapshot quotes it).
unexpected=""
while IFS= read -r line; do
  [[ -n "$line" ]] || continue
  accepted=0
  for written in "${expected_written[@]}"; do
    [[ "$line" == "$(printf '%q' "./site/$written") "* ]] && accepted=1
  done
  [[ $accepted -eq 1 ]] || unexpected+="$line"$'\n'
done < <(comm -13 <(printf '%s\n' "$before" | sort) <(printf '%s\n' "$after" | sort))
vanished=$(comm -23 <(printf '%s\n' "$before" | sort) <(printf '%s\n' "$after" | sort) || true)
expect "nothing but the accepted uploads was written" "" "$unexpected"
expect "nothing was changed or removed" "" "$vanished"
[[ "$(cat "$secret/victim.htz")" == "$canary victim" ]] && pass "the link's target is unchanged" ||
  fail "the link's target changed"

# No program reported a sanitizer finding (in the sanitizer build each one ends the program).
if grep -a -q -e 'Sanitizer' -e 'runtime error' "$site/log/error.log" 2>/dev/null; then
  fail "sanitizer findings in the error log"; grep -a -e 'Sanitizer' -e 'runtime error' "$site/log/error.log" | head -n 5
else
  pass "no sanitizer finding"
fi

echo "path cases: $path_cases, markup cases: $markup_count"
e2e_finish "All path and markup attack checks passed."
