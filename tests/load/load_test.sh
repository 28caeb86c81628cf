#!/usr/bin/env bash
# Load on loopback: the bundled Cars sample served through lighttpd (SQLite), ZeltoPub behind an
# account. A quiet run records the answer of every request of the mix (searches, template pages,
# row details, pictures, publishes of the project's own files and of one page in three versions);
# then wrk sends the mix from several connections at once for a fixed time and every answer must
# equal its quiet answer byte for byte (status, Content-Type, Set-Cookie, body). Afterwards every
# published file is whole and equal to one of its uploaded versions, no temporary file is left,
# every program exited with 0, and the peak memory of each CGI process stays under a bound.
#
#   tests/load/load_test.sh BUILD_DIR [--duration SECONDS] [--threads N] [--postgresql]
#                           [--keep DIR]
#
# --postgresql  the sample's table copied into a throwaway PostgreSQL server
#               (scripts/pg-test-server.sh) and the project designed again on it
# --duration  how long wrk sends (default 15)
# --threads   wrk threads, one connection each (default 8)
# --keep DIR  keep the quiet answers, wrk's results and the memory log in DIR
#
# A publish answer never differs from its quiet one: uploads of the same target each write a
# file of their own and replace the target by one rename, so every one of them answers "OK".
# Only the Date header of an answer changes between runs; it is not compared.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
shift
duration=15 threads=8 keep="" postgresql=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --postgresql) postgresql=1; shift ;;
    --duration) duration=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "load_test.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
[[ "$duration" =~ ^[0-9]+$ && "$threads" =~ ^[0-9]+$ && $threads -gt 0 ]] ||
  { echo "load_test.sh: bad --duration or --threads" >&2; exit 2; }
export TZ=UTC LC_ALL=C
command -v wrk >/dev/null || { echo "load_test.sh: wrk is not installed" >&2; exit 1; }
wrapper="$build/tests/load/zelto-load-peak-rss"
[[ -x "$wrapper" ]] || { echo "load_test.sh: $wrapper is missing (build zelto-load-peak-rss)" >&2; exit 1; }


user=designer
password="load-$(head -c 9 /dev/urandom | base64 | tr '+/' 'xy')"
export ZELTO_PUBLISHER_PASSWORD=$password
# shellcheck source=../e2e_sample/site.sh
source "$here/../e2e_sample/site.sh"
# shellcheck source=../support/upload.sh
source "$top/tests/support/upload.sh"
start_sample_site "$build"
base="$site_dir/site"
work="$site_dir/load"
mkdir -p "$work/requests" "$work/quiet" "$work/again" "$work/wrk" "$work/uploads"
# finish: keeps the work folder when asked, and ends with the verdict.
finish() {
  if [[ -n "$keep" ]]; then
    mkdir -p "$keep"
    cp -r "$work/." "$keep/"
    cp "$base/measured/peak-rss.log" "$base/log/error.log" "$keep/" 2>/dev/null || true
  fi
  e2e_finish "All load checks passed."
  exit 0
}

if [[ $postgresql -eq 1 ]]; then
  # The same table on PostgreSQL, and the project designed on it with the sample's choices.
  pg_state="$site_dir/pg"
  e2e_on_exit "$top/scripts/pg-test-server.sh" stop "$pg_state"
  "$top/scripts/pg-test-server.sh" start "$pg_state" >/dev/null
  # shellcheck disable=SC1091
  source "$pg_state/pg.env"
  # Unquoted names, folded to lower case as the programs' bare names are.
  sqlite3 -csv "$base/data/cars.db" \
    "SELECT Id, Make, Model, Price, Year, Mileage, Colour, ZipCode, ListingDate, Dealer, hex(Photo) FROM Cars" \
    > "$work/cars.csv"
  PGPASSWORD=$ZELTO_PG_PASSWORD psql -q -X -v ON_ERROR_STOP=1 -h "$ZELTO_PG_HOST" -p "$ZELTO_PG_PORT" \
    -U "$ZELTO_PG_USER" -d "$ZELTO_PG_DATABASE" \
    -c 'CREATE TABLE Cars (Id INTEGER PRIMARY KEY, Make VARCHAR(20), Model VARCHAR(40), Price INTEGER,
          Year INTEGER, Mileage INTEGER, Colour VARCHAR(20), ZipCode VARCHAR(5), ListingDate DATE,
          Dealer VARCHAR(40), Photo BYTEA)' \
    -c 'CREATE TEMPORARY TABLE cars_csv (LIKE Cars); ALTER TABLE cars_csv ALTER Photo TYPE TEXT' \
    -c "\\copy cars_csv FROM '$work/cars.csv' WITH (FORMAT csv)" \
    -c "INSERT INTO Cars SELECT Id, Make, Model, Price, Year, Mileage, Colour, ZipCode, ListingDate,
          Dealer, decode(Photo, 'hex') FROM cars_csv" \
    -c 'ANALYZE Cars' >/dev/null
  driver=$(sed -n 's/^Driver = \(.*\)libsqlite3odbc.so$/\1psqlodbca.so/p' "$base/odbc/odbcinst.ini")
  printf '[PostgreSQL]\nDriver = %s\n' "$driver" >> "$base/odbc/odbcinst.ini"
  printf '[ZeltoCarsPG]\nDriver = PostgreSQL\nServername = %s\nPort = %s\nDatabase = %s\n' \
    "$ZELTO_PG_HOST" "$ZELTO_PG_PORT" "$ZELTO_PG_DATABASE" >> "$base/odbc/odbc.ini"
  tool=(env ODBCSYSINI="$base/odbc" ODBCINI="$base/odbc/odbc.ini" "$build/tools/zelto-project")
  "${tool[@]}" init --dsn ZeltoCarsPG --user "$ZELTO_PG_USER" --password "$ZELTO_PG_PASSWORD" \
    --table Cars -o "$work/cars-pg.json" 2> "$work/init-notes.txt"
  "${tool[@]}" apply "$work/cars-pg.json" "$top/sample/cars-design.json" -o "$work/cars-pg.json"
  "${tool[@]}" build "$work/cars-pg.json" -o "$base/projects/Cars/Cars.zlt" > /dev/null
  echo "database: PostgreSQL (port $ZELTO_PG_PORT)"
else
  echo "database: SQLite"
fi

# Every CGI process runs through the stand-in that logs its peak memory and exit status.
mkdir -p "$base/measured"
for program in ZeltoSrv.exe ZeltoPub.exe; do
  mv "$base/cgi-bin/$program" "$base/measured/$program"
  install -m 755 "$wrapper" "$base/cgi-bin/$program"
done
e2e_web_writable "$base/measured"  # the stand-in writes its log there
rss_log="$base/measured/peak-rss.log"

url="http://127.0.0.1:$port"
srv="/cgi-bin/ZeltoSrv.exe"
pub="/cgi-bin/ZeltoPub.exe"
authorization="Basic $(printf '%s:%s' "$user" "$password" | base64 -w0)"
list="$work/requests.txt"
: > "$list"

# add KIND NAME WEIGHT METHOD PATH [BODY-FILE [AUTHORIZATION]]: one request of the mix.
add() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "${6:--}" "${7:--}" >> "$list"
}

# --- Searches: the results table for three posted forms.
search() {
  local name=$1 form=$2
  printf '%s' "Project=Cars%2FCars&$form&ZltHdr2=ZltHdr2" > "$work/requests/$name"
  add search "$name" 2 POST "$srv?Table" "$work/requests/$name"
}
search honda 'Make=Honda&Price=9000&Colour=RED&RI_Make=Very&RI_Price=Most&RI_Colour=Little'
search newer 'Year=2020&Mileage=20000&RI_Year=Most&RI_Mileage=Very'
search cheap 'Price=min&Colour=BLUE&ZipCode=10001&RI_Price=Very&RI_Colour=Some&RI_ZipCode=Little'

# --- Template pages: the sample's page of five ranked cars, two targets and a later page.
add template honda 2 GET "$srv?Template&Page=cars&Project=Cars/Cars&Make=Honda&Price=9000"
add template red 2 GET "$srv?Template&Page=cars&Project=Cars/Cars&Colour=RED&Year=2020&START=6"

# --- Row details and pictures.
for key in 1 17 250; do
  add rowdetail "key$key" 1 GET "$srv?RowDetail&Page=detail.htz&Key=$key&Project=Cars/Cars&KeyColumn=Id"
done
for key in 1 42; do
  add binary "key$key" 1 GET "$srv?Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=$key"
done

# --- Publishes to the same targets: the project file and its value map unchanged (the searches
# read them meanwhile), the template page and the report form in two versions (the template pages
# and row details read them meanwhile: each answer is that of one whole version), and a page in
# three versions of different sizes.
publish_body() {
  local type=$1 file=$2 out=$3
  zelto_publish_body --size "$file" projectname=Cars "username=$user" "password=$password" \
    "localfile=C:\\Design\\Cars\\$(basename "$file")" "type=$type" > "$out"
}
project_dir="$base/projects/Cars"
pages_dir="$base/htdocs/zprojects/Cars"
declare -A published=()   # target path -> the uploaded versions, separated by blanks
for entry in project:Cars.zlt valuemap:colours.zlm; do
  type=${entry%%:*} file=${entry#*:}
  cp "$project_dir/$file" "$work/uploads/$file"
  publish_body "$type" "$work/uploads/$file" "$work/requests/publish-$file"
  add publish "$file" 1 POST "$pub?Publish" "$work/requests/publish-$file" "$authorization"
  published["$project_dir/$file"]="$work/uploads/$file"
done
for entry in ROWDETAIL:detail.htz TEMPLATE:cars.htz; do
  type=${entry%%:*} file=${entry#*:}
  for version in 1 2; do
    dir="$work/uploads/v$version"
    mkdir -p "$dir"
    if [[ $version -eq 1 ]]; then cp "$project_dir/$file" "$dir/$file"
    else
      # A line more after the first and at the end: a page read half old, half new shows.
      awk 'NR == 2 { print "<!-- the second version -->" } { print } END { print "<p>The second version.</p>" }' \
        "$project_dir/$file" > "$dir/$file"
    fi
    publish_body "$type" "$dir/$file" "$work/requests/publish-$file-v$version"
    add publish "$file-v$version" 1 POST "$pub?Publish" "$work/requests/publish-$file-v$version" "$authorization"
    published["$project_dir/$file"]+="$dir/$file "
  done
done
for version in 1 2 3; do
  dir="$work/uploads/v$version"
  mkdir -p "$dir"
  size=$(( version == 1 ? 262144 : version == 2 ? 3000 : 65536 ))
  { printf '<html><body><pre>version %s\n' "$version"
    head -c "$size" /dev/zero | tr '\0' "$(printf '\\%o' $((64 + version)))" | fold -w 100
    printf '</pre></body></html>\n'
  } > "$dir/load.html"
  publish_body HTML "$dir/load.html" "$work/requests/publish-load-v$version"
  add publish "load.html-v$version" 1 POST "$pub?Publish" "$work/requests/publish-load-v$version" "$authorization"
  published["$pages_dir/load.html"]+="$dir/load.html "
done

# ask METHOD PATH BODY AUTHORIZATION OUT: one request with curl; OUT.head, OUT.body, OUT.status.
ask() {
  local method=$1 path=$2 body=$3 auth=$4 out=$5
  # A separate line: the words of one `local` are expanded before any of its names is set.
  local args=(-sS --max-time 60 -X "$method")
  [[ "$body" != - ]] && args+=(-H 'Content-Type: application/x-www-form-urlencoded' --data-binary "@$body")
  [[ "$auth" != - ]] && args+=(-H "Authorization: $auth")
  curl "${args[@]}" -D "$out.head" -o "$out.body" -w '%{http_code}' "$url$path" > "$out.status"
  tr -d '\r' < "$out.head" > "$out.head.lf"
}
header() { sed -n "s/^$1: //Ip" "$2.head.lf" | head -1; }

# quiet KIND NAME METHOD PATH BODY AUTH OUT: asks twice; both answers must be alike and sound.
quiet() {
  local kind=$1 name=$2 out=$7 status type cookie sound=1
  ask "$3" "$4" "$5" "$6" "$out"
  ask "$3" "$4" "$5" "$6" "$out.second"
  status=$(cat "$out.status") type=$(header Content-Type "$out") cookie=$(header Set-Cookie "$out")
  if [[ "$status" != 200 ]]; then fail "quiet $kind $name: status $status"; fi
  if ! cmp -s "$out.body" "$out.second.body" || [[ "$cookie" != "$(header Set-Cookie "$out.second")" ]]; then
    fail "quiet $kind $name: two quiet answers differ"
  fi
  # What makes each answer the real thing rather than an error page.
  case "$kind" in
    search) grep -q 'RowDetail&Page=detail.htz&Key=' "$out.body" || sound=0 ;;
    template) grep -q 'ZeltoSrv.exe?Binary' "$out.body" || sound=0 ;;
    rowdetail) if grep -q 'ERROR' "$out.body"; then sound=0; fi ;;
    binary) [[ "$type" == image/* && -s "$out.body" ]] || sound=0 ;;
    publish) [[ "$(cat "$out.body")" == OK ]] || sound=0 ;;
  esac
  [[ $sound -eq 1 ]] || fail "quiet $kind $name: unexpected answer ($type): $(head -c 300 "$out.body")"
}

# --- The quiet run: each request alone, twice (its answer must not change by itself), in the
# order of the list: the reads on the first versions of the pages, then the publishes, which leave
# the second versions; then the template pages and row details once more on those.
index=0
while IFS=$'\t' read -r kind name weight method path body auth; do
  index=$((index + 1))
  quiet "$kind" "$name" "$method" "$path" "$body" "$auth" "$work/quiet/$index-$kind-$name"
done < "$list"
index=0
while IFS=$'\t' read -r kind name weight method path body auth; do
  index=$((index + 1))
  [[ "$kind" == template || "$kind" == rowdetail ]] || continue
  out="$work/quiet/$index-$kind-$name-second-version"
  quiet "$kind" "$name" "$method" "$path" "$body" "$auth" "$out"
  cmp -s "$out.body" "$work/quiet/$index-$kind-$name.body" &&
    fail "quiet $kind $name: the second version of the page answers as the first"
done < "$list"
# The list wrk reads: each request with its answer, and the answer on the second versions.
expected="$work/expected.txt"
: > "$expected"
index=0
while IFS=$'\t' read -r kind name weight method path body auth; do
  index=$((index + 1))
  out="$work/quiet/$index-$kind-$name"
  second="$out-second-version.body"
  [[ -f "$second" ]] || second=-
  cookie=$(header Set-Cookie "$out")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "$name" "$weight" "$method" \
    "$path" "$body" "$auth" "$(cat "$out.status")" "$(header Content-Type "$out")" "${cookie:--}" \
    "$out.body" "$second" >> "$expected"
done < "$list"
requests=$(wc -l < "$list")
# Peak resident memory allowed to one process, in KiB: four times the largest request body of its
# program plus 16 MiB; ZeltoSrv that more than its smallest peak in the quiet run (the program with
# its database driver loaded, some 5 MiB on SQLite and 13 MiB on PostgreSQL); ZeltoPub, which
# loads no driver, 16 MiB more for the account check (a yescrypt hash works in 16 MiB of its own).
largest_body() {
  awk -F '\t' -v p="$1" '$5 ~ p && $6 != "-" { print $6 }' "$list" | xargs -r stat -c %s |
    sort -n | tail -1
}
srv_loaded_kib=$(awk '$1 == "ZeltoSrv.exe" && (m == "" || $3 < m) { m = $3 } END { print m + 0 }' "$rss_log")
srv_bound_kib=$(( srv_loaded_kib + (4 * $(largest_body ZeltoSrv) + 1023) / 1024 + 16 * 1024 ))
pub_bound_kib=$(( (4 * $(largest_body ZeltoPub) + 1023) / 1024 + 32 * 1024 ))
pass "quiet run: $requests requests, each answered alike twice"
[[ $failures -eq 0 ]] || finish
declare -A files_before=()
for dir in "$project_dir" "$pages_dir"; do files_before[$dir]=$(ls -A "$dir"); done
quiet_processes=$(wc -l < "$rss_log")

# --- The load.
echo "load: wrk, $threads threads with one connection each, $duration s"
wrk -t "$threads" -c "$threads" -d "${duration}s" --timeout 60s -s "$here/mix.lua" "$url/" \
  -- "$expected" "$work/wrk" > "$work/wrk/wrk.txt" 2>&1 || { cat "$work/wrk/wrk.txt"; fail "wrk failed"; }
results="$work/wrk/results.txt"
[[ -s "$results" ]] || { cat "$work/wrk/wrk.txt"; fail "wrk wrote no results"; finish; }
read -r _ _ seconds _ total _ mismatches _ connect _ read_errors _ write_errors _ status_errors \
  _ timeouts _ p50 _ p99 _ max < <(grep '^run ' "$results")
printf '%-10s %8s %9s %10s %8s %9s %9s %9s %9s\n' kind answers req/s mismatches second mean_ms \
  p50_ms p99_ms max_ms
answered=0
while read -r _ kind _ count _ kind_mismatches _ kind_seconds _ mean _ kind_p50 _ kind_p99 _ kind_max; do
  answered=$((answered + count))
  printf '%-10s %8d %9.1f %10d %8d %9s %9s %9s %9s\n' "$kind" "$count" \
    "$(awk -v n="$count" -v s="$seconds" 'BEGIN { print n / s }')" "$kind_mismatches" \
    "$kind_seconds" "$mean" "$kind_p50" "$kind_p99" "$kind_max"
  [[ $count -gt 0 ]] || fail "no $kind answered under load"
done < <(grep '^kind ' "$results")
printf '%-10s %8d %9.1f %10d %8s %9s %9s %9s %9s\n' all "$total" \
  "$(awk -v n="$total" -v s="$seconds" 'BEGIN { print n / s }')" "$mismatches" - - "$p50" "$p99" "$max"
echo "(second: answers of the second version of the page read; both versions are published in turn)"
echo "errors: connect $connect, read $read_errors, write $write_errors, status $status_errors, timeout $timeouts"
[[ $((connect + read_errors + write_errors + status_errors + timeouts)) -eq 0 ]] &&
  pass "no socket or status errors" || fail "socket or status errors under load"
[[ $mismatches -eq 0 ]] && pass "every answer under load equals its quiet answer" || {
  fail "$mismatches answers differ from the quiet ones"
  cat "$work/wrk"/mismatch-*.txt 2>/dev/null | head -20
}
[[ $answered -eq $total ]] && pass "every answer checked ($answered)" ||
  fail "answers checked $answered, requests counted $total"

# Requests that wrk left unanswered at the end still run; the checks below wait for them.
for _ in $(seq 1 600); do
  pgrep -f "^$base/measured/" >/dev/null || break
  sleep 0.1
done
pgrep -f "^$base/measured/" >/dev/null && fail "programs still running a minute after the load"

# --- The published files: whole, one of the uploaded versions, nothing left over.
for target in "${!published[@]}"; do
  match=""
  for version in ${published[$target]}; do
    cmp -s "$target" "$version" && match=$version
  done
  [[ -n "$match" ]] && pass "$(basename "$target") equals an uploaded version" ||
    fail "$target equals none of its uploaded versions (size $(stat -c %s "$target" 2>/dev/null || echo missing))"
done
for dir in "$project_dir" "$pages_dir"; do
  [[ "$(ls -A "$dir")" == "${files_before[$dir]}" ]] && pass "no file left over in $dir" ||
    fail "files in $dir changed: $(ls -A "$dir" | tr '\n' ' ')"
done

# --- The quiet answers once more, after the load.
index=0
while IFS=$'\t' read -r kind name weight method path body auth _ _ cookie answer second; do
  index=$((index + 1))
  out="$work/again/$index-$kind-$name"
  ask "$method" "$path" "$body" "$auth" "$out"
  if [[ "$(cat "$out.status")" != 200 ]] ||
     ! { cmp -s "$out.body" "$answer" || { [[ "$second" != - ]] && cmp -s "$out.body" "$second"; }; } ||
     [[ "$(header Set-Cookie "$out")" != "${cookie#-}" ]]; then
    fail "after the load $kind $name answers otherwise"
  fi
done < "$expected"
pass "after the load every request answers as in the quiet run"

# --- Nothing in the web server's error log but its start (the programs' standard error goes there).
others=$(grep -v ') server started (' "$base/log/error.log" || true)
[[ -z "$others" ]] && pass "the web server logged no error" ||
  fail "the web server's error log: $(head -5 <<<"$others")"

# --- Every process: exit status 0 and its peak memory.
processes=$(wc -l < "$rss_log")
[[ $((processes - quiet_processes)) -ge $total ]] &&
  pass "$((processes - quiet_processes)) processes under load" ||
  fail "only $((processes - quiet_processes)) processes logged for $total answers"
bad_exits=$(awk '$4 != 0' "$rss_log" | wc -l)
[[ $bad_exits -eq 0 ]] && pass "every process exited with 0" ||
  fail "$bad_exits processes exited otherwise: $(awk '$4 != 0' "$rss_log" | sort | uniq -c | head -5)"
echo "peak resident memory per process (KiB): program command processes max"
awk '{ key = $1 " " $2; n[key]++; if ($3 > max[key]) max[key] = $3 }
     END { for (key in n) printf "  %-24s %8d %8d\n", key, n[key], max[key] }' "$rss_log" | sort
for entry in "ZeltoSrv.exe:$srv_bound_kib" "ZeltoPub.exe:$pub_bound_kib"; do
  program=${entry%%:*} bound=${entry#*:}
  peak=$(awk -v p="$program" '$1 == p && $3 > m { m = $3 } END { print m + 0 }' "$rss_log")
  [[ $peak -gt 0 && $peak -le $bound ]] && pass "$program peak $peak KiB (bound $bound KiB)" ||
    fail "$program peak $peak KiB over the bound of $bound KiB"
done

finish
