#!/usr/bin/env bash
# The benchmark: holds the search server to figures measured side by side in one run.
#
#   bench/run.sh [--quick] [--build DIR] [--runs N] [--no-pg] [--keep] [--work DIR] [--no-build]
#
# --quick   a seconds-long smoke run: small tables, one run each, 1 s of load, no PostgreSQL
# --build   build tree to use (default BUILD/build-bench, configured Release when missing); the
#           benchmark's programs, ZeltoSrv and zelto-project are built there first
# --runs N  runs per measurement (default 5; the median is reported)
# --no-pg   skip the PostgreSQL full scan
# --keep    keep the work folder (data, projects, answers) after the run
# --work    work folder (default DIR/bench-run; emptied first)
# --no-build  use the programs already built in DIR
# --no-table  skip the table of searches (full scan, narrowing alone, certified narrowing)
# --table-runs N  runs per search of the table (default 1; the median is reported)
#
# It generates the Cars tables (SQLite; PostgreSQL through scripts/pg-test-server.sh), designs
# the projects with zelto-project init, apply, scan and build (value map built from JSON), runs
# ZeltoSrv the way a web server runs it, and prints one table of ratios. Exit code 0 when every
# measurement ran (whether or not the targets hold), 1 when something failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
quick=0 build="" runs="" pg=1 keep=0 work="" nobuild=0 table=1 table_runs=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --no-pg) pg=0; shift ;;
    --keep) keep=1; shift ;;
    --work) work=$2; shift 2 ;;
    --no-build) nobuild=1; shift ;;
    --no-table) table=0; shift ;;
    --table-runs) table_runs=$2; shift 2 ;;
    -h|--help) usage ;;
    *) echo "run.sh: unknown argument: $1" >&2; usage ;;
  esac
done
if [[ $quick -eq 1 ]]; then
  scan_rows=2000 presel_rows=20000 runs=${runs:-1} load_seconds=1 load_runs=1 pg=0
else
  scan_rows=200000 presel_rows=1000000 runs=${runs:-5} load_seconds=5 load_runs=3
fi
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --runs takes a positive number" >&2; exit 2; }

# --- build -------------------------------------------------------------------------------------
build=${build:-$top/build-bench}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
build=$(cd "$build" && pwd)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$build_type" in
  Release|RelWithDebInfo) ;;
  *) echo "run.sh: $build is a '$build_type' build; figures need Release or RelWithDebInfo" >&2
     [[ $quick -eq 1 ]] || exit 1 ;;
esac
if grep -q '^ZELTO_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "run.sh: $build is a sanitizer build" >&2; exit 1
fi
[[ $nobuild -eq 1 ]] || cmake --build "$build" -j "${BENCH_JOBS:-2}" --target ZeltoSrv ZeltoPub zelto-project zelto-bench-data \
  zelto-bench-fetch zelto-bench-measure zelto-bench-sql zelto-bench-figures >/dev/null

srv=$build/apps/ZeltoSrv
tool=$build/tools/zelto-project
gen=$build/bench/zelto-bench-data
fetch=$build/bench/zelto-bench-fetch
measure=$build/bench/zelto-bench-measure
sqlgen=$build/bench/zelto-bench-sql
figures=$build/bench/zelto-bench-figures

# --- work folder, ODBC configuration -----------------------------------------------------------
work=${work:-$build/bench-run}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
mkdir -p "$work"/{data,odbc,json,projects,out}
www=$work/www pgstate=$work/pg
cleanup() {
  [[ -d "$www" ]] && "$top/scripts/serve.sh" stop --base "$www" >/dev/null 2>&1 || true
  [[ -d "$pgstate" ]] && "$top/scripts/pg-test-server.sh" stop "$pgstate" >/dev/null 2>&1 || true
  if [[ $keep -eq 0 ]]; then rm -rf "$work"; fi
}
trap cleanup EXIT

odbcdir=""
for dir in /usr/lib/x86_64-linux-gnu/odbc /usr/lib/aarch64-linux-gnu/odbc /usr/lib/odbc; do
  if [[ -f "$dir/libsqlite3odbc.so" ]]; then odbcdir=$dir; break; fi
done
[[ -n "$odbcdir" ]] || { echo "run.sh: the SQLite ODBC driver is not installed" >&2; exit 1; }
cat > "$work/odbc/odbcinst.ini" <<INI
[SQLite3]
Driver = $odbcdir/libsqlite3odbc.so
[PostgreSQL]
Driver = $odbcdir/psqlodbca.so
INI
# Both SQLite data sources stream rows (StepAPI) as a published project's would.
cat > "$work/odbc/odbc.ini" <<INI
[bench_scan]
Driver = SQLite3
Database = $work/data/scan.db
NoCreat = 1
StepAPI = 1
[bench_presel]
Driver = SQLite3
Database = $work/data/presel.db
NoCreat = 1
StepAPI = 1
INI
export ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini TZ=UTC
cat > "$work/zelto.conf" <<CONF
[Administrator]
Use Localhost = 1
[Directories\\127.0.0.1]
ZLT = $work/projects
CONF
# The environment a web server gives the CGI program (and the plain programs, alike).
cgi_env=(/usr/bin/env -i REQUEST_METHOD=GET SERVER_NAME=127.0.0.1 SERVER_SOFTWARE=lighttpd
         SCRIPT_NAME=/cgi-bin/ZeltoSrv.exe "ZELTO_CONFIG=$work/zelto.conf"
         "ODBCSYSINI=$ODBCSYSINI" "ODBCINI=$ODBCINI" TZ=UTC)

say() { printf '[bench] %s\n' "$*" >&2; }
fail() { printf 'run.sh: %s\n' "$*" >&2; exit 1; }

# --- data and projects ---------------------------------------------------------------------------
say "generating $scan_rows and $presel_rows rows (SQLite; the larger with indexes)"
"$gen" --rows "$scan_rows" --sqlite "$work/data/scan.db"
"$gen" --rows "$presel_rows" --sqlite "$work/data/presel.db" --index
"$gen" --value-map "$work/json/makes.json"

# pg_start: a fresh PostgreSQL server (scripts/pg-test-server.sh); its ZELTO_PG_* settings are
# read into this shell.
pg_start() {
  "$top/scripts/pg-test-server.sh" start "$pgstate" >/dev/null
  # shellcheck disable=SC1091
  source "$pgstate/pg.env"
}
# pg_sql PSQL_ARGUMENTS...: psql on the server of pg_start, stopping at the first failed statement.
pg_sql() {
  PGPASSWORD=$ZELTO_PG_PASSWORD psql -q -X -v ON_ERROR_STOP=1 -h "$ZELTO_PG_HOST" -p "$ZELTO_PG_PORT" \
    -U "$ZELTO_PG_USER" -d "$ZELTO_PG_DATABASE" "$@"
}
# pg_dsn NAME: an ODBC data source NAME for the database of pg_start.
pg_dsn() {
  cat >> "$work/odbc/odbc.ini" <<INI
[$1]
Driver = PostgreSQL
Servername = $ZELTO_PG_HOST
Port = $ZELTO_PG_PORT
Database = $ZELTO_PG_DATABASE
UseDeclareFetch = 1
Fetch = 1000
ConnSettings = SET client_encoding TO 'UTF8'
INI
}
# design JSON DSN [--user U --password P]: init, the designer's choices, scan (histograms for the
# chosen kinds).
# The peak memory of init and scan is kept in $work/out/design_NAME_init.m and _scan.m.
design() {
  local name=$1 dsn=$2 line code; shift 2
  line=$("$measure" -- "$tool" init --dsn "$dsn" --table Cars "$@" -o "$work/json/$name-init.json" \
         2>"$work/json/$name-init.txt") || fail "zelto-project init on $dsn could not run"
  read -r _ _ code _ <<<"$line"
  [[ "$code" == 0 ]] || fail "zelto-project init on $dsn failed: $(cat "$work/json/$name-init.txt")"
  echo "$line" | awk '{print $1, $2, $4}' > "$work/out/design_${name}_init.m"
  "$tool" apply "$work/json/$name-init.json" "$top/bench/cars_design.json" -o "$work/json/$name.json"
  line=$("$measure" -- "$tool" scan "$work/json/$name.json" "$@" 2>"$work/json/$name-scan.txt") ||
    fail "zelto-project scan of $name could not run"
  read -r _ _ code _ <<<"$line"
  [[ "$code" == 0 ]] || fail "zelto-project scan of $name failed: $(cat "$work/json/$name-scan.txt")"
  echo "$line" | awk '{print $1, $2, $4}' > "$work/out/design_${name}_scan.m"
}
# publish PROJECT JSON [OVERLAY]: the project file and its value map in the project directory.
publish() {
  local project=$1 json=$2 overlay=${3:-}
  mkdir -p "$work/projects/$project"
  if [[ -n "$overlay" ]]; then
    "$tool" apply "$json" "$overlay" -o "$work/json/$project.json"
    json=$work/json/$project.json
  fi
  "$tool" build "$json" -o "$work/projects/$project/$project.zlt" >/dev/null
  "$tool" build "$work/json/makes.json" -o "$work/projects/$project/makes.zlm" >/dev/null
}
say "designing the projects with zelto-project init, apply, scan, build"
design scan bench_scan
design presel bench_presel
# Pre-selection is off when the table's rows-to-search number does not exceed the row limit.
no_presel=$top/bench/full_scan_design.json
publish ScanFull "$work/json/scan.json" "$no_presel"
publish Presel "$work/json/presel.json"
publish PreselOff "$work/json/presel.json" "$no_presel"

# The visitor's search: four active columns (number, date, exact text, value-mapped text).
targets="PRICE=15000&RI_PRICE=Very&LISTED=06/30/2023&RI_LISTED=Some&COLOUR=Red&RI_COLOUR=Some&MAKE=AUDI&RI_MAKE=Very"
select_list=" SELECT Id,Price,Listed,Colour,Make,Title FROM Cars"

# --- measuring -----------------------------------------------------------------------------------
# run_one LABEL OUTFILE COMMAND...: one measured run; appends "wall rss cpu" to $work/out/LABEL.
run_one() {
  local label=$1 out=$2; shift 2
  local line
  line=$("$measure" --stdout "$out" -- "$@") || fail "$label: could not run $1"
  read -r wall rss code cpu <<<"$line"
  [[ "$code" == 0 ]] || fail "$label: exit status $code"
  echo "$wall $rss $cpu" >> "$work/out/$label.m"
}
srv_run() {  # srv_run LABEL PROJECT
  run_one "$1" "$work/out/$1.txt" "${cgi_env[@]}" "QUERY_STRING=Data&Project=$2/$2&$targets" "$srv"
  head -c 200 "$work/out/$1.txt" | grep -q '^Content-type: text/html' ||
    fail "$1: unexpected answer: $(head -c 400 "$work/out/$1.txt")"
}
fetch_run() {  # fetch_run LABEL DSN SQLFILE [more fetch arguments]
  local label=$1 dsn=$2 sqlfile=$3; shift 3
  run_one "$label" "$work/out/$label.txt" "${cgi_env[@]}" "$fetch" --dsn "$dsn" --sql-file "$sqlfile" "$@"
}
# median LABEL FIELD (1 wall, 2 rss, 3 cpu)
median() {
  awk -v f="$2" '{print $f}' "$work/out/$1.m" | sort -g |
    awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else printf "%.6f\n", (v[NR/2]+v[NR/2+1])/2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "inf"; else printf "%.2f", a / b }'; }
# Data answer -> the Id of each of the first N rows (Id is the first project column).
# (awk reads the whole answer: a pipe that closes early would end the script under pipefail)
data_ids() { awk -v n="$2" 'NR >= 4 && NR < 4 + n' "$1" | cut -f3; }
fetch_ids() { awk -v n="$2" 'NR >= 2 && NR < 2 + n' "$1" | cut -f1; }
common() { sort "$1" > "$1.s"; sort "$2" > "$2.s"; comm -12 "$1.s" "$2.s" | wc -l | tr -d ' '; }
data_count() { sed -n 3p "$1"; }

printf '%s\n' "$select_list" > "$work/json/select.sql"

say "full scan on SQLite: $scan_rows rows, $runs runs each"
for ((i = 0; i < runs; i++)); do
  srv_run scan_srv ScanFull
  fetch_run scan_fetch bench_scan "$work/json/select.sql"
done
grep -qx "rows $scan_rows" "$work/out/scan_fetch.txt" || fail "plain fetch: $(head -1 "$work/out/scan_fetch.txt")"

say "pre-selection on SQLite: $presel_rows rows with indexes, $runs runs each"
# The ranking statement reads the complete description (init writes the short form).
"$tool" dump "$work/projects/Presel/Presel.zlt" > "$work/json/presel-complete.json"
"$sqlgen" --project "$work/json/presel-complete.json" --price 15000 --listed 06/30/2023 --colour Red \
  --make AUDI --weights 16,8,8,16 > "$work/json/ranking.sql"
for ((i = 0; i < runs; i++)); do
  srv_run presel_on Presel
  srv_run presel_off PreselOff
  fetch_run presel_sql bench_presel "$work/json/ranking.sql" --print 10
done
# Rows fetched by the measured search (certified) and by the narrowing alone, from the Data command
# of zelto-bench-figures.
"${cgi_env[@]}" "QUERY_STRING=Data&Project=Presel/Presel&$targets" "$figures" > "$work/out/presel_on.fig"
cat > "$work/zelto-narrow.conf" <<CONF
[Administrator]
Use Localhost = 1
Certified Preselection = 0
[Directories\\127.0.0.1]
ZLT = $work/projects
CONF
"${cgi_env[@]}" "ZELTO_CONFIG=$work/zelto-narrow.conf" "QUERY_STRING=Data&Project=Presel/Presel&$targets" \
  "$figures" > "$work/out/presel_narrow.fig"
data_ids "$work/out/presel_off.txt" 10 > "$work/out/top_full"
data_ids "$work/out/presel_on.txt" 10 > "$work/out/top_presel"
fetch_ids "$work/out/presel_sql.txt" 10 > "$work/out/top_sql"
[[ $(wc -l < "$work/out/top_full") -eq 10 ]] || fail "full scan answered fewer than 10 rows"
agree_presel=$(common "$work/out/top_presel" "$work/out/top_full")
agree_sql=$(common "$work/out/top_sql" "$work/out/top_full")
presel_count=$(data_count "$work/out/presel_on.txt")

# --- PostgreSQL ----------------------------------------------------------------------------------
pg_done=0
if [[ $pg -eq 1 ]]; then
  say "full scan on PostgreSQL: $scan_rows rows"
  pg_start
  "$gen" --rows "$scan_rows" --csv "$work/data/scan.csv"
  pg_sql \
    -c "CREATE TABLE Cars (Id INTEGER PRIMARY KEY, Price INTEGER, Listed DATE, Colour VARCHAR(20), Make VARCHAR(20), Title VARCHAR(40))" \
    -c "\\copy Cars FROM '$work/data/scan.csv' WITH (FORMAT csv)" -c "ANALYZE Cars" >/dev/null
  pg_dsn bench_pg
  design pg bench_pg --user "$ZELTO_PG_USER" --password "$ZELTO_PG_PASSWORD"
  publish PgFull "$work/json/pg.json" "$no_presel"
  pg_select=$(printf '%s' "$select_list" | tr 'A-Z' 'a-z' | sed 's/select/SELECT/; s/ from / FROM /')
  printf '%s\n' "$pg_select" > "$work/json/pg-select.sql"
  for ((i = 0; i < runs; i++)); do
    srv_run pg_srv PgFull
    fetch_run pg_fetch bench_pg "$work/json/pg-select.sql" --user "$ZELTO_PG_USER" \
      --password "$ZELTO_PG_PASSWORD"
  done
  grep -qx "rows $scan_rows" "$work/out/pg_fetch.txt" || fail "plain fetch on PostgreSQL: $(head -1 "$work/out/pg_fetch.txt")"
  "$top/scripts/pg-test-server.sh" stop "$pgstate" >/dev/null
  pg_done=1
fi

# --- the table of searches: full scan, narrowing alone, certified narrowing ----------------------
# Each search of the table runs as a visitor's Data request on the $presel_rows-row table: with the
# pre-selection off (rowsToSearch at the row limit: the full scan), with the narrowing alone
# ("Certified Preselection = 0") and certified (the default). Agreement is counted against the
# full scan: Ids in common among the first 10 and the first k rows (k = the row limit), and whether
# the ranks of the first k rows are the same. Rows fetched come from zelto-bench-figures.
cert_searches=(
  "4 columns: price, date, colour, make|PRICE=15000&RI_PRICE=Very&LISTED=06/30/2023&RI_LISTED=Some&COLOUR=Red&RI_COLOUR=Some&MAKE=AUDI&RI_MAKE=Very"
  "1 column, many ties: price|PRICE=12000&RI_PRICE=Very"
  "2: sparse price, make|PRICE=40000&RI_PRICE=Most&MAKE=BMW&RI_MAKE=Some"
  "2: date target, price|LISTED=01/01/2010&MM_LISTED=Target&RI_LISTED=Very&PRICE=8000&RI_PRICE=Some"
  "2: less is best price, newest|PRICE=5000&MM_PRICE=Less&RI_PRICE=Very&LISTED=12/31/2023&RI_LISTED=Very"
  "2: more is best price, make|PRICE=90000&MM_PRICE=More&RI_PRICE=Some&MAKE=MERCEDES&RI_MAKE=Most"
  "2: rare colour, price exponent 2|COLOUR=Green&RI_COLOUR=Most&PRICE=20000&RI_PRICE=Little&FF_PRICE=2"
  "3: make, colour, date exponent 0.5|MAKE=FIAT&RI_MAKE=Very&COLOUR=Yellow&RI_COLOUR=Very&LISTED=06/01/2015&MM_LISTED=Target&RI_LISTED=Some&FF_LISTED=0.5"
  "5: price, date, colour, make, id|PRICE=25000&RI_PRICE=Very&LISTED=01/01/2020&RI_LISTED=Little&COLOUR=Blue&RI_COLOUR=Some&MAKE=VOLVO&RI_MAKE=Very&ID=500000&RI_ID=Least"
  "2: flat price exponent 0.3, make|PRICE=15000&RI_PRICE=Very&FF_PRICE=0.3&MAKE=TOYOTA&RI_MAKE=Very"
  "1: date target, exponent 3|LISTED=03/15/2008&MM_LISTED=Target&RI_LISTED=Most&FF_LISTED=3"
  "2: id, price|ID=123456&RI_ID=Very&PRICE=30000&RI_PRICE=Very"
  "3: cheap make, price, common colour|MAKE=DACIA&RI_MAKE=Most&PRICE=3000&RI_PRICE=Very&COLOUR=White&RI_COLOUR=Little"
  "2: part of title, price|TITLE=Cabrio&RI_TITLE=Very&PRICE=50000&RI_PRICE=Some"
)
[[ $quick -eq 1 ]] && cert_searches=("${cert_searches[@]:0:3}")
table_done=0
if [[ $table -eq 1 ]]; then
  # The title is searched by part; the projects share the design and histograms of presel.json.
  printf '%s\n' '{ "grid": { "columns": [ { "name": "Title", "targetKindName": "SUB STRING LOOKUP" } ] } }' \
    > "$work/json/cert-kinds.json"
  "$tool" apply "$work/json/presel.json" "$work/json/cert-kinds.json" -o "$work/json/cert-idx.json"
  cert_dbs=(idx)
  if [[ $quick -eq 0 ]]; then
    say "the table of searches: a copy of the $presel_rows rows without indexes"
    "$gen" --rows "$presel_rows" --sqlite "$work/data/plain.db"
    cat >> "$work/odbc/odbc.ini" <<INI
[bench_plain]
Driver = SQLite3
Database = $work/data/plain.db
NoCreat = 1
StepAPI = 1
INI
    printf '%s\n' '{ "grid": { "connection": { "dataSource": "bench_plain" } } }' > "$work/json/plain-dsn.json"
    "$tool" apply "$work/json/cert-idx.json" "$work/json/plain-dsn.json" -o "$work/json/cert-plain.json"
    cert_dbs+=(plain)
    if [[ $pg -eq 1 ]]; then
      say "the table of searches: the $presel_rows rows on PostgreSQL, with indexes"
      pg_start
      "$gen" --rows "$presel_rows" --csv "$work/data/presel.csv"
      pg_sql \
        -c "DROP TABLE IF EXISTS CarsM" \
        -c "CREATE TABLE CarsM (Id INTEGER PRIMARY KEY, Price INTEGER, Listed DATE, Colour VARCHAR(20), Make VARCHAR(20), Title VARCHAR(40))" \
        -c "\\copy CarsM FROM '$work/data/presel.csv' WITH (FORMAT csv)" \
        -c "CREATE INDEX CarsMPrice ON CarsM (Price)" -c "CREATE INDEX CarsMListed ON CarsM (Listed)" \
        -c "CREATE INDEX CarsMColour ON CarsM (Colour)" -c "CREATE INDEX CarsMMake ON CarsM (Make)" \
        -c "ANALYZE CarsM" >/dev/null
      pg_dsn bench_pgm
      printf '{ "grid": { "connection": { "dataSource": "bench_pgm", "userId": "%s", "password": "%s", "tableName": "CarsM" } } }\n' \
        "$ZELTO_PG_USER" "$ZELTO_PG_PASSWORD" > "$work/json/pg-dsn.json"
      "$tool" apply "$work/json/cert-idx.json" "$work/json/pg-dsn.json" -o "$work/json/cert-pg.json"
      cert_dbs+=(pg)
    fi
  fi
  for db in "${cert_dbs[@]}"; do
    publish "Cert_$db" "$work/json/cert-$db.json"
    publish "CertFull_$db" "$work/json/cert-$db.json" "$no_presel"
  done
  narrow_env=("${cgi_env[@]}" "ZELTO_CONFIG=$work/zelto-narrow.conf")
  cert_run() {  # cert_run LABEL PROJECT QUERY [narrow]
    local env=("${cgi_env[@]}")
    [[ "${4:-}" == narrow ]] && env=("${narrow_env[@]}")
    run_one "$1" "$work/out/$1.txt" "${env[@]}" "QUERY_STRING=Data&Project=$2/$2&$3" "$srv"
    sed -n 3p "$work/out/$1.txt" | grep -q '^[0-9][0-9]*$' ||
      fail "$1: unexpected answer: $(head -c 400 "$work/out/$1.txt")"
    if [[ -n "${4:-}" || "$2" == Cert_* ]]; then
      "${env[@]}" "QUERY_STRING=Data&Project=$2/$2&$3" "$figures" > "$work/out/$1.fig"
    fi
  }
  cert_rows=""
  for db in "${cert_dbs[@]}"; do
    say "the table of searches on $db: ${#cert_searches[@]} searches, full scan, narrowing alone, certified"
    n=0
    for entry in "${cert_searches[@]}"; do
      n=$((n + 1))
      query=${entry#*|}
      for ((i = 0; i < table_runs; i++)); do
        cert_run "t_${db}_${n}_full" "CertFull_$db" "$query"
        cert_run "t_${db}_${n}_narrow" "Cert_$db" "$query" narrow
        cert_run "t_${db}_${n}_cert" "Cert_$db" "$query"
      done
    done
  done
  [[ " ${cert_dbs[*]} " == *" pg "* ]] && "$top/scripts/pg-test-server.sh" stop "$pgstate" >/dev/null
  table_done=1
fi

# --- request overhead through lighttpd ------------------------------------------------------------
say "About through lighttpd under wrk: $load_runs x ${load_seconds}s each"
port=""
for candidate in $(seq 18471 18571); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[[ -n "$port" ]] || fail "no free loopback port"
mkdir -p "$www"
"$top/scripts/serve.sh" start --build "$build" --base "$www" --config "$work/zelto.conf" --port "$port" >/dev/null
# The minimal CGI program writes exactly the bytes ZeltoSrv writes for About.
"${cgi_env[@]}" QUERY_STRING=About "$srv" > "$work/out/about.bin"
mkdir -p "$work/minimal"
{
  echo "static const unsigned char kAnswer[] = {"
  od -An -v -tu1 "$work/out/about.bin" | tr -s ' \n' '\n\n' | grep -v '^$' | paste -sd, -
  echo "};"
  echo "static const unsigned long kAnswerLength = sizeof kAnswer;"
} > "$work/minimal/minimal_cgi_bytes.h"
"${CC:-cc}" -O2 -I "$work/minimal" -o "$www/cgi-bin/Minimal.exe" "$top/bench/minimal_cgi.c"
about_url="http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?About"
minimal_url="http://127.0.0.1:$port/cgi-bin/Minimal.exe?About"
curl -sS -o "$work/out/about.http" "$about_url"
curl -sS -o "$work/out/minimal.http" "$minimal_url"
cmp -s "$work/out/about.http" "$work/out/minimal.http" || fail "the minimal CGI program answers other bytes"
grep -q 'About Zelto Server' "$work/out/about.http" || fail "About: $(head -c 300 "$work/out/about.http")"
wrk_rate() {  # wrk_rate URL -> requests per second; fails on any error or non-2xx answer
  local report
  report=$(wrk -t1 -c4 -d"${load_seconds}s" "$1")
  if grep -q -e 'Non-2xx' -e 'Socket errors' <<<"$report"; then fail "wrk on $1: $report"; fi
  awk '/^Requests\/sec:/ {print $2}' <<<"$report"
}
for ((i = 0; i < load_runs; i++)); do
  wrk_rate "$minimal_url" >> "$work/out/load_minimal.m"
  wrk_rate "$about_url" >> "$work/out/load_about.m"
done
"$top/scripts/serve.sh" stop --base "$www" >/dev/null

# --- the table -------------------------------------------------------------------------------------
m() { median "$1" "$2"; }
kb_mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
secs() { awk -v s="$1" 'BEGIN { if (s < 0.1) printf "%.1f ms", s * 1000; else printf "%.3f s", s }'; }
verdict() {  # verdict RATIO le|ge LIMIT
  awk -v r="$1" -v op="$2" -v l="$3" 'BEGIN { ok = (op == "le") ? (r <= l) : (r >= l); print ok ? "holds" : "MISSED" }'
}
row() { printf '%-44s %-12s %-24s %-12s %7s  %-8s %s\n' "$@"; }

scan_t=$(m scan_srv 1) fetch_t=$(m scan_fetch 1)
scan_r=$(m scan_srv 2) fetch_r=$(m scan_fetch 2)
scan_c=$(m scan_srv 3) fetch_c=$(m scan_fetch 3)
on_t=$(m presel_on 1) off_t=$(m presel_off 1) sql_t=$(m presel_sql 1)
about_rate=$(m load_about 1) minimal_rate=$(m load_minimal 1)

echo
echo "Benchmark ($(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), median of $runs runs; wrk $load_runs x ${load_seconds}s)"
row "case" "ZeltoSrv" "against" "baseline" "ratio" "target" ""
r=$(ratio "$scan_t" "$fetch_t")
row "full scan, SQLite $scan_rows rows: time" "$(secs "$scan_t")" "plain ODBC fetch" "$(secs "$fetch_t")" "${r}x" "<=1.25x" "$(verdict "$r" le 1.25)"
r=$(ratio "$scan_r" "$fetch_r")
row "full scan, SQLite: peak memory" "$(kb_mb "$scan_r")" "plain ODBC fetch" "$(kb_mb "$fetch_r")" "${r}x" "<=1.3x" "$(verdict "$r" le 1.3)"
r=$(ratio "$scan_c" "$fetch_c")
row "full scan, SQLite: CPU time (user+sys)" "$(secs "$scan_c")" "plain ODBC fetch" "$(secs "$fetch_c")" "${r}x" "-" ""
if [[ $pg_done -eq 1 ]]; then
  r=$(ratio "$(m pg_srv 1)" "$(m pg_fetch 1)")
  row "full scan, PostgreSQL $scan_rows rows: time" "$(secs "$(m pg_srv 1)")" "plain ODBC fetch" "$(secs "$(m pg_fetch 1)")" "${r}x" "<=1.25x" "$(verdict "$r" le 1.25)"
  r=$(ratio "$(m pg_srv 2)" "$(m pg_fetch 2)")
  row "full scan, PostgreSQL: peak memory" "$(kb_mb "$(m pg_srv 2)")" "plain ODBC fetch" "$(kb_mb "$(m pg_fetch 2)")" "${r}x" "<=1.3x" "$(verdict "$r" le 1.3)"
fi
r=$(ratio "$off_t" "$on_t")
row "pre-selection, SQLite $presel_rows rows: speed-up" "$(secs "$on_t")" "full scan (no pre-sel.)" "$(secs "$off_t")" "${r}x" ">=10x" "$(verdict "$r" ge 10)"
r=$(ratio "$sql_t" "$on_t")
row "pre-selection: speed-up" "$(secs "$on_t")" "SQL ranking, ORDER BY" "$(secs "$sql_t")" "${r}x" ">=5x" "$(verdict "$r" ge 5)"
row "pre-selection: top-10 rows in full-scan top 10" "$agree_presel/10" "(rows answered: $presel_count)" "" "" "report" ""
presel_fetched=$(sed -n 's/^fetched \([0-9]*\).*/\1/p' "$work/out/presel_on.fig")
narrow_fetched=$(sed -n 's/^fetched \([0-9]*\).*/\1/p' "$work/out/presel_narrow.fig")
r=$(awk -v f="$presel_fetched" -v n="$presel_rows" 'BEGIN { printf "%.2f%%", 100 * f / n }')
row "pre-selection: rows fetched" "$presel_fetched" "narrowing alone" "$narrow_fetched" "$r" "<=2%" \
  "$(verdict "$(awk -v f="$presel_fetched" -v n="$presel_rows" 'BEGIN { print 100 * f / n }')" le 2)"
row "SQL ranking: top-10 rows in full-scan top 10" "$agree_sql/10" "(check of the SQL text)" "" "" "-" ""
r=$(ratio "$about_rate" "$minimal_rate")
for step in init scan; do
  kb=$(m "design_presel_$step" 2)
  row "zelto-project $step, SQLite $presel_rows rows: memory" "$(kb_mb "$kb")" "" "" "" "<64 MB" \
    "$(awk -v k="$kb" 'BEGIN { print (k < 64 * 1024) ? "holds" : "MISSED" }')"
done
row "About via lighttpd, wrk: requests/s" "$(printf '%.0f/s' "$about_rate")" "minimal CGI program" "$(printf '%.0f/s' "$minimal_rate")" "${r}x" ">=0.8x" "$(verdict "$r" ge 0.8)"
echo "Full scan: project rowsToSearch set to its row limit (100), so pre-selection does not run."

if [[ $table_done -eq 1 ]]; then
  # ids FILE N: the Ids of the first N rows; ranks FILE N: their integer ranks.
  ids() { data_ids "$1" "$2"; }
  ranks() { awk -v n="$2" 'NR >= 4 && NR < 4 + n' "$1" | cut -f1; }
  fig() { sed -n "s/.* $2 \([^ ]*\).*/\1/p; s/^$2 \([^ ]*\).*/\1/p" "$1" | head -1; }
  agree() {  # agree MODEFILE FULLFILE K -> "t10/10 tk/k same|DIFF"
    local k=$3 a b
    ids "$1" 10 > "$work/out/a10"; ids "$2" 10 > "$work/out/b10"
    ids "$1" "$k" > "$work/out/ak"; ids "$2" "$k" > "$work/out/bk"
    a=$(common "$work/out/a10" "$work/out/b10"); b=$(common "$work/out/ak" "$work/out/bk")
    if [[ "$(ranks "$1" "$k")" == "$(ranks "$2" "$k")" ]]; then echo "$a/10 $b/$k same"; else echo "$a/10 $b/$k DIFF"; fi
  }
  echo
  echo "Searches over $presel_rows rows (median of $table_runs runs): full scan, the narrowing alone, certified narrowing"
  printf '%-6s %-40s %9s | %9s %6s %-16s %8s | %9s %6s %-16s %8s %6s %5s %s\n' db search "full" "narrow" "x" "agree t10 tk" fetched \
    "certified" "x" "agree t10 tk" fetched "share" "stmts" "rest"
  for db in "${cert_dbs[@]}"; do
    n=0
    : > "$work/out/speed_$db"; : > "$work/out/full_$db"; : > "$work/out/worst_$db"; : > "$work/out/nspeed_$db"
    : > "$work/out/share_$db"; : > "$work/out/same_$db"
    for entry in "${cert_searches[@]}"; do
      n=$((n + 1))
      label=${entry%%|*}
      b="t_${db}_${n}"
      ft=$(m "${b}_full" 1) nt=$(m "${b}_narrow" 1) ct=$(m "${b}_cert" 1)
      k=$(data_count "$work/out/${b}_full.txt")
      echo "$ft" >> "$work/out/full_$db"
      ratio "$ft" "$ct" >> "$work/out/speed_$db"; echo >> "$work/out/speed_$db"
      ratio "$ct" "$ft" >> "$work/out/worst_$db"; echo >> "$work/out/worst_$db"
      ratio "$ft" "$nt" >> "$work/out/nspeed_$db"; echo >> "$work/out/nspeed_$db"
      cf=$(fig "$work/out/${b}_cert.fig" fetched)
      share=$(awk -v f="$cf" -v n="$presel_rows" 'BEGIN { printf "%.2f", 100 * f / n }')
      echo "$share" >> "$work/out/share_$db"
      cagree=$(agree "$work/out/${b}_cert.txt" "$work/out/${b}_full.txt" "$k")
      [[ "$cagree" == *" same" ]] && echo 1 >> "$work/out/same_$db"
      printf '%-6s %-40s %9s | %9s %6s %-16s %8s | %9s %6s %-16s %8s %5s%% %5s %s\n' "$db" "${label:0:40}" "$(secs "$ft")" \
        "$(secs "$nt")" "$(ratio "$ft" "$nt")x" "$(agree "$work/out/${b}_narrow.txt" "$work/out/${b}_full.txt" "$k")" \
        "$(fig "$work/out/${b}_narrow.fig" fetched)" \
        "$(secs "$ct")" "$(ratio "$ft" "$ct")x" "$cagree" \
        "$cf" "$share" "$(fig "$work/out/${b}_cert.fig" statements)" "$(fig "$work/out/${b}_cert.fig" rest)"
    done
  done
  med() { grep -v '^$' "$1" | sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else printf "%.2f\n", (v[NR/2]+v[NR/2+1])/2}'; }
  for db in "${cert_dbs[@]}"; do
    fm=$(med "$work/out/full_$db")
    fmax=$(sort -g "$work/out/full_$db" | tail -1)
    printf '%s: certified median speed-up %sx, slowest certified/full %sx, narrowing alone median %sx, slowest full scan %s (%sx the median %s)\n' \
      "$db" "$(med "$work/out/speed_$db")" "$(grep -v '^$' "$work/out/worst_$db" | sort -g | tail -1)" \
      "$(med "$work/out/nspeed_$db")" "$(secs "$fmax")" "$(ratio "$fmax" "$fm")" "$(secs "$fm")"
    printf '%s: certified searches with the full scan'"'"'s ranks %s of %s, most rows fetched %s%% of the table\n' \
      "$db" "$(grep -c . "$work/out/same_$db" || true)" "${#cert_searches[@]}" "$(sort -g "$work/out/share_$db" | tail -1)"
  done
  echo "idx: SQLite with indexes; plain: SQLite without; pg: PostgreSQL with indexes. fetched: rows fetched; share: the certified search's rows fetched in % of the table; stmts: its searching statements; rest 1: the rest of the table was ranked."
fi
