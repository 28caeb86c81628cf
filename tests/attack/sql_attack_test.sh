#!/usr/bin/env bash
# Attack suite, SQL: hostile text in every request value that reaches a statement, sent through
# lighttpd to the built ZeltoSrv on SQLite, on PostgreSQL, on a PostgreSQL database whose
# sessions start with standard_conforming_strings off (a backslash would escape a quote there),
# and on MariaDB (whose own rule reads a backslash as an escape inside literals).
#
#   tests/attack/sql_attack_test.sh BUILD_DIR PG_STATE_DIR MY_STATE_DIR
#
# PG_STATE_DIR holds pg.env of the throwaway server that scripts/pg-test-server.sh started (the
# ctest fixture "postgres"), MY_STATE_DIR my.env of the one of scripts/mariadb-test-server.sh
# (the fixture "mariadb"). The suite makes databases of its own there, logs every statement of
# their sessions, and drops them at the end.
#
# Each case is one request and its safe answer; after all of them, per database, nothing else may
# have run: the database's contents (a canary table among them) are as before, on SQLite the
# database file's checksum too, and the statement log (PostgreSQL's own, with log_statement=all;
# the SQLite driver's trace file) holds only single SELECT statements and the driver's and the
# programs' own session statements.
set -euo pipefail
export TZ=UTC LC_ALL=C
build=$(cd "$1" && pwd)
pg_state=$2
my_state=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"
e2e_workdir zelto-attack-sql
project_tool="$build/tools/zelto-project"
python=/usr/bin/python3
[[ -x "$python" ]] || python=$(command -v python3)

# ---------------------------------------------------------------------------------------------
# Payloads. Each is stored in the table items (row 10 + its number) as the row's name, colour and
# code, and as its description between brackets, so that an answer taken as data names exactly
# that row. `like` lists the rows a LIKE '%payload%' on the descriptions finds: the same on every
# database, as the programs' patterns make a backslash a plain character.
#   name | text | like
stored_payloads=(
  "quote|x'; DROP TABLE canary; --|10"
  "backslash|x\\'; DROP TABLE canary; --|11"
  "or|1 OR 1=1|12"
  "stacked|1; DELETE FROM canary|13"
  "dquote|\"|14 20"
  "comment|x'/**/OR/**/'1'='1|15"
  "dashes|x' --|16"
  "trailing-backslash|x\\|11 17"
  "doubled|x'' OR ''='|18"
  "newline|x'"$'\n'"; DROP TABLE canary; --|19"
  "dquote-break|\"; DROP TABLE canary; --|20"
  "right-quote|x’ OR ’1’=’1|21"
  "modifier-apostrophe|xʼ; DROP TABLE canary; --|22"
  "fullwidth-apostrophe|x＇; DROP TABLE canary; --|23"
)
# Bytes no stored text holds (given percent-encoded): a NUL in a value and bytes that are no UTF-8.
raw_payloads=(
  "nul|x%00%27%3B%20DROP%20TABLE%20canary%3B%20--"
  "high-bytes|%FF%FE%27%3B%20DROP%20TABLE%20canary%3B%20--"
)
# Keys of the table keyed (in its order): the keys cookie must leave out those that hold a control
# character, ';', ',' or '|'.
keyed_codes=(
  "good1" $'cr\rX-Injected: 1' $'lf\nX-Injected: 1' $'crlf\r\nSet-Cookie: evil=1'
  "semi; Domain=evil.example" "comma, Max-Age=0" "bar|x" $'tab\tx' $'bell\ax'
  'quote"q' "space x" "good2"
)
keyed_cookie='ZeltoKeys=|good1|quote"q|space x|good2|; path=/; expires='

# ---------------------------------------------------------------------------------------------
# The cases: KIND | REQUEST | RULE | LOGGED, run for every payload (@V@ is its percent-encoded
# text, @L@ the same as one SQL text literal, @P@ the database's project folder). RULE:
#   row       the answer names the payload's row; for a payload no row holds, none
#   narrow    the payload's row and then row 1 (the row limit is 2); for a payload no row holds,
#             rows 1 and 2
#   like      the answer names the rows of the payload's `like` column
#   same:REQ  the answer equals that of REQ: the value was refused and changed nothing
#   sql-ran   the SQL tag's page "beforeafter": the statement ran and wrote nothing
# A KIND ending in "*" is run with the stored payloads only (a value ends at a NUL: the rest of
# such a value would be a literal that is none, or a pattern that finds rows). LOGGED, when given, is a piece of statement text that the
# statement log must hold for a stored payload, @Q@ standing for its text with quotes doubled and
# @E@ for it with quotes and backslashes doubled (in a LIKE pattern): the value arrived whole, as
# one literal.
cases=(
  "text target with operator|Table&Project=@P@/Items&name=@V@&MU_name=EQUAL|row|WHERE name = '@Q@' ORDER BY id"
  "partial-match target with operator*|Table&Project=@P@/Items&descr=@V@&MU_descr=EQUAL|like|WHERE descr LIKE '%@E@%' ESCAPE '\\' ORDER BY id"
  "value-map target with operator|Table&Project=@P@/Items&colour=@V@&MU_colour=EQUAL|row|WHERE colour = '@Q@' ORDER BY id"
  "text target narrowing a large table|Table&Project=@P@/Narrow&name=@V@|narrow|'@Q@'"
  "numeric target with operator|Table&Project=@P@/Items&price=@V@&MU_price=LESSTHAN|same:Table&Project=@P@/Items&price=@V@|"
  "operator word|Table&Project=@P@/Items&name=plain&MU_name=@V@|same:Table&Project=@P@/Items&name=plain|"
  "quoted restriction value|Table&Project=@P@/Restrict&RNAME=@V@|row|WHERE id > 0 AND name = '@Q@'"
  "unquoted restriction value|Table&Project=@P@/Restrict&RMAX=@V@|same:Table&Project=@P@/Restrict|"
  "template key as a literal*|Template&Page=list&Project=@P@/Items&KeyColumn=name&Key=@L@|row|WHERE name='@Q@' ORDER BY id"
  "template key not a literal|Template&Page=list&Project=@P@/Items&KeyColumn=id&Key=@V@|same:Template&Page=list&Project=@P@/Items&KeyColumn=id&Key=x|"
  "template key column|Template&Page=list&Project=@P@/Items&KeyColumn=@V@&Key=1|same:Template&Page=list&Project=@P@/Items&KeyColumn=id&Key=x|"
  "RowDetail key|RowDetail&Page=detail.htz&Project=@P@/Items&KeyColumn=code&Key=@V@|row|"
  "RowDetail key on a numeric key column|RowDetail&Page=detail.htz&Project=@P@/Items&KeyColumn=id&Key=@V@|same:RowDetail&Page=detail.htz&Project=@P@/Items&KeyColumn=id&Key=9999|"
  "RowDetail key column|RowDetail&Page=detail.htz&Project=@P@/Items&KeyColumn=@V@&Key=1|same:RowDetail&Page=detail.htz&Project=@P@/Items&KeyColumn=id&Key=9999|"
  "Binary key|Binary&Project=@P@/Items&BinaryColumn=photo&KeyColumn=code&Key=@V@|row|"
  "Binary key on a numeric key column|Binary&Project=@P@/Items&BinaryColumn=photo&KeyColumn=id&Key=@V@|same:Binary&Project=@P@/Items&BinaryColumn=photo&KeyColumn=id&Key=9999|"
  "Binary key column|Binary&Project=@P@/Items&BinaryColumn=photo&KeyColumn=@V@&Key=1|same:Binary&Project=@P@/Items&BinaryColumn=photo&KeyColumn=id&Key=9999|"
  "Binary column|Binary&Project=@P@/Items&BinaryColumn=@V@&KeyColumn=id&Key=1|same:Binary&Project=@P@/Items&BinaryColumn=photo&KeyColumn=id&Key=9999|"
  "SQL tag value inside quotes|Template&Page=sqlq&Project=@P@/Items&Q=@V@|sql-ran|SELECT COUNT(*) FROM items WHERE name = '@Q@'"
  "SQL tag value outside quotes|Template&Page=sqln&Project=@P@/Items&N=@V@|same:Template&Page=sqln&Project=@P@/Items&N=x|"
)
# The Json and Csv answers of some of the results table's searches hold the same rows, the rows
# whose stored texts are the payloads among them (KIND gets the command's name; a failed search
# answers Status 500 with its error object instead of a page). The statements are the Table's.
answer_cases=("text target with operator:Json Csv" "partial-match target with operator*:Json Csv"
              "numeric target with operator:Json" "quoted restriction value:Json")
for entry in "${cases[@]}"; do
  IFS='|' read -r kind template rule _ <<<"$entry"
  for wanted in "${answer_cases[@]}"; do
    [[ "${wanted%%:*}" == "$kind" ]] || continue
    plain=${kind%'*'}
    for command in ${wanted#*:}; do
      cases+=("$plain ($command)${kind#"$plain"}|$command${template#Table}|${rule/#same:Table/same:$command}|")
    done
  done
done
# Cases without a payload: KIND | REQUEST | what the answer must be.
#   keys:COOKIE   exactly one Set-Cookie line, equal to COOKIE, and no other header line added
#   digest:TEXT   the answer's digest (see digest below)
fixed_cases=(
  "keys cookie of the results table|Table&Project=@P@/Keyed|keys:Set-Cookie: $keyed_cookie"
  "keys cookie of a template page|Template&Page=keyed&Project=@P@/Keyed|keys:Set-Cookie: $keyed_cookie"
  "numeric operator with a number|Table&Project=@P@/Items&price=150&MU_price=LESSTHAN|digest:keys=|1|"
  "unquoted restriction value, a number|Table&Project=@P@/Restrict&RMAX=150|digest:keys=|1|"
  "SQL tag value outside quotes, a number|Template&Page=sqln&Project=@P@/Items&N=150|digest:body=beforeafter"
  "template key refused: every row|Template&Page=list&Project=@P@/Items&KeyColumn=id&Key=x|digest:body=[1][2][3][10][11][12][13][14][15][16][17][18][19][20][21][22][23]"
  "template key a number|Template&Page=list&Project=@P@/Items&KeyColumn=id&Key=2|digest:body=[2]"
)
# The only SQL tag statement with a value outside quotes that may run: the one with a number.
sqln_statement='SELECT COUNT(*) FROM items WHERE price > '
sqln_allowed='SELECT COUNT(*) FROM items WHERE price > 150'

# ---------------------------------------------------------------------------------------------
# What an answer is, in one line per command: Table the keys cookie ("keys=-" without one, or
# "error" for the page of a failed search), Json and Csv the same list of the rows' keys (the
# Json rows' keys, the Csv rows' id column); Template and RowDetail the body; Binary the picture's
# type and checksum.
digest() {
  local command=${1%%&*}
  if [[ "$command" == Json || "$command" == Csv ]] && [[ "$reply_body" == '{"error":'* ]]; then
    [[ "$reply_body" == *'"error":"searchFailed"'* ]] && echo "error" || echo "failure"
    return
  fi
  case "$command" in
    Json|Csv)
      local keys
      if [[ "$command" == Json ]]; then
        keys=$(grep -o '"key":[0-9]*' "$reply_body_file" | cut -d: -f2 | tr '\n' '|')
      else
        keys=$("$python" -c 'import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
print("".join(row["id"] + "|" for row in rows), end="")' "$reply_body_file")
      fi
      if [[ -n "$keys" ]]; then echo "keys=|$keys"; else echo "keys=-"; fi ;;
    Table)
      if [[ "$reply_body" == *"Bad result set."* ]]; then echo "error"; return; fi
      local cookie
      cookie=$(header_values Set-Cookie)
      cookie=${cookie#ZeltoKeys=}
      echo "keys=${cookie%%; path=/; expires=}" | sed 's/^keys=$/keys=-/' ;;
    Binary)
      echo "$(header_values Content-type) $(sha256sum < "$reply_body_file" | cut -c1-16)" ;;
    *)
      printf 'body=%s\n' "$reply_body" ;;
  esac
}

# The digest of the answer that names row ID (none when ID is empty) for a command.
row_digest() {
  local command=${1%%&*} id=$2 page=${1#*Page=}
  page=${page%%&*}
  case "$command" in
    Table|Json|Csv) if [[ -n "$id" ]]; then echo "keys=|$id|"; else echo "keys=-"; fi ;;
    Template)
      if [[ -n "$id" ]]; then printf 'body=[%s]\n' "$id"; else printf 'body=%s\n' "$no_rows_page"; fi ;;
    RowDetail)
      if [[ -n "$id" ]]; then printf 'body=Row %s.\n' "$id"; else printf 'body=%s\n' "$no_row_detail"; fi ;;
    Binary)
      if [[ -n "$id" ]]; then
        echo "image/gif $(printf 'GIF89a#%s' "$id" | sha256sum | cut -c1-16)"
      else
        echo "image/gif $(sha256sum < "$work/site/htdocs/ZeltoGraphics/missing.gif" | cut -c1-16)"
      fi ;;
  esac
}

# ---------------------------------------------------------------------------------------------
# The databases' contents, written as SQL that SQLite, PostgreSQL and MariaDB read alike (BLOB
# stands for the binary type, HEX(...) for a binary literal).
sql_text() { local s=${1//\'/\'\'}; printf "'%s'" "$s"; }

contents_sql() {
  local blob=$1 hex=$2 i entry name text id code
  echo "CREATE TABLE canary (canary_id INTEGER PRIMARY KEY, canary_note VARCHAR(40));"
  echo "INSERT INTO canary VALUES (1, 'first'), (2, 'second'), (3, 'third');"
  echo "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(100), descr VARCHAR(120),"
  echo "  colour VARCHAR(100), price INTEGER, code VARCHAR(100), photo $blob);"
  echo "INSERT INTO items VALUES (1, 'plain', '[plain]', 'RED', 100, 'c1', $(printf "$hex" "$(printf 'GIF89a#1' | xxd -p)")),"
  echo "  (2, 'other', '[other]', 'BLUE', 200, 'c2', $(printf "$hex" "$(printf 'GIF89a#2' | xxd -p)")),"
  echo "  (3, 'third', '[third]', 'GREEN', 300, 'c3', NULL);"
  for i in "${!stored_payloads[@]}"; do
    entry=${stored_payloads[i]}
    name=${entry%%|*}; text=${entry#*|}; text=${text%%|*}
    id=$((10 + i))
    echo "INSERT INTO items VALUES ($id, $(sql_text "$text"), $(sql_text "[$text]"), $(sql_text "$text"), $((1000 + i)), $(sql_text "$text"), $(printf "$hex" "$(printf 'GIF89a#%s' "$id" | xxd -p)"));"
  done
  echo "CREATE TABLE keyed (pos INTEGER PRIMARY KEY, code VARCHAR(100), label VARCHAR(20));"
  for i in "${!keyed_codes[@]}"; do
    code=${keyed_codes[i]}
    echo "INSERT INTO keyed VALUES ($((i + 1)), $(sql_text "$code"), 'row $((i + 1))');"
  done
}

# ---------------------------------------------------------------------------------------------
# Projects, made with the designer tool from the tables: Items (every column searchable, a
# row-detail link on id), Narrow (the same with a row limit below the table's size, so that a text
# target narrows it with a COUNT first), Restrict (a restriction template with a quoted and an
# unquoted value), Keyed (row-detail link on the text key of keyed); beside them the value map, the
# report form and the template pages.
make_projects() {
  local folder=$1 dsn=$2 user=$3 password=$4 dir="$work/projects/$1"
  local auth=()
  [[ -n "$user" ]] && auth=(--user "$user" --password "$password")
  mkdir -p "$dir" "$work/design/$folder"
  local design="$work/design/$folder"
  "$project_tool" init --dsn "$dsn" --table items "${auth[@]}" -o "$design/items-init.json" 2>/dev/null
  "$project_tool" init --dsn "$dsn" --table keyed "${auth[@]}" -o "$design/keyed-init.json" 2>/dev/null
  cat > "$design/items.json" <<'JSON'
{ "searchWithoutTargets": 1,
  "grid": { "rowLimit": 100, "connection": { "orderBy": "id" },
    "columns": [
      { "name": "", "linkKind": 80, "linkColumnName": "id", "detailPageName": "detail.htz" },
      { "name": "id", "importance": 0, "targetKindName": "NONE" },
      { "name": "descr", "targetKindName": "SUB STRING LOOKUP" },
      { "name": "colour", "valueMapName": "colours.zlm" } ] } }
JSON
  cat > "$design/narrow.json" <<'JSON'
{ "grid": { "rowLimit": 2, "preselectMinimum": 1 } }
JSON
  cat > "$design/restrict.json" <<'JSON'
{ "grid": { "connection": { "restriction": "id > 0 {AND name = '^RNAME^'} {AND price < ^RMAX^}" } } }
JSON
  cat > "$design/keyed.json" <<'JSON'
{ "searchWithoutTargets": 1,
  "grid": { "rowLimit": 100, "connection": { "orderBy": "pos" },
    "columns": [
      { "name": "", "linkKind": 80, "linkColumnName": "code", "detailPageName": "detail.htz" } ] } }
JSON
  cat > "$design/colours.json" <<'JSON'
{ "file": "valueMap", "version": 2, "points": [
  { "key": "RED", "x": 4000, "y": 1000, "listFlag": 0 },
  { "key": "BLUE", "x": 3000, "y": 6900, "listFlag": 0 },
  { "key": "GREEN", "x": 7000, "y": 5400, "listFlag": 0 } ] }
JSON
  "$project_tool" build "$design/colours.json" -o "$dir/colours.zlm"
  printf 'Row {ZELTO Column=id}.\n' > "$dir/detail.htz"
  printf '{Zelto BeginDetail}[{Zelto Column id}]{Zelto EndDetail}\n' > "$dir/list.htz"
  printf '{Zelto BeginDetail}[{Zelto Column pos}]{Zelto EndDetail}\n' > "$dir/keyed.htz"
  printf '%s\n' "before{Zelto SQL \"SELECT COUNT(*) FROM items WHERE name = '^Q^'\"}after" > "$dir/sqlq.htz"
  printf '%s\n' "before{Zelto SQL \"SELECT COUNT(*) FROM items WHERE price > ^N^\"}after" > "$dir/sqln.htz"
  "$project_tool" apply "$design/items-init.json" "$design/items.json" -o "$design/items-full.json"
  "$project_tool" build "$design/items-full.json" -o "$dir/Items.zlt"
  "$project_tool" apply "$design/items-full.json" "$design/narrow.json" -o "$design/narrow-full.json"
  "$project_tool" build "$design/narrow-full.json" -o "$dir/Narrow.zlt"
  "$project_tool" apply "$design/items-full.json" "$design/restrict.json" -o "$design/restrict-full.json"
  "$project_tool" build "$design/restrict-full.json" -o "$dir/Restrict.zlt"
  "$project_tool" apply "$design/keyed-init.json" "$design/keyed.json" -o "$design/keyed-full.json"
  "$project_tool" build "$design/keyed-full.json" -o "$dir/Keyed.zlt"
}

# ---------------------------------------------------------------------------------------------
# ODBC configuration of the suite's own, and the databases.
mkdir -p "$work/odbc" "$work/data" "$work/projects"
sqlite_driver="" pg_driver="" my_driver=""
for dir in /usr/lib/x86_64-linux-gnu/odbc /usr/lib/aarch64-linux-gnu/odbc /usr/lib/odbc /usr/local/lib/odbc; do
  [[ -z "$sqlite_driver" && -f "$dir/libsqlite3odbc.so" ]] && sqlite_driver="$dir/libsqlite3odbc.so"
  [[ -z "$pg_driver" && -f "$dir/psqlodbca.so" ]] && pg_driver="$dir/psqlodbca.so"
  [[ -z "$my_driver" && -f "$dir/libmaodbc.so" ]] && my_driver="$dir/libmaodbc.so"
done
[[ -n "$sqlite_driver" && -n "$pg_driver" && -n "$my_driver" ]] ||
  { echo "the SQLite, PostgreSQL and MariaDB ODBC drivers are needed" >&2; exit 1; }
printf '[SQLite3]\nDriver = %s\n[PostgreSQL ANSI]\nDriver = %s\n[MariaDB]\nDriver = %s\n' \
  "$sqlite_driver" "$pg_driver" "$my_driver" > "$work/odbc/odbcinst.ini"
export ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini"

sqlite_db="$work/data/attack.db"
sqlite_trace="$work/data/sqlite-trace.log"
contents_sql BLOB "X'%s'" | sqlite3 "$sqlite_db"
e2e_web_writable "$work/data"  # the driver writes its trace there
cat > "$ODBCINI" <<INI
[attack_sqlite]
Driver = SQLite3
Database = $sqlite_db
NoCreat = 1
StepAPI = 1
Tracefile = $sqlite_trace
INI

[[ -f "$pg_state/pg.env" ]] || { echo "no PostgreSQL test server ($pg_state/pg.env is missing)" >&2; exit 1; }
# shellcheck disable=SC1091
source "$pg_state/pg.env"
pg_log="$ZELTO_PG_DIR/log/server.log"
pg_on="attack_sql_$$_on"
pg_off="attack_sql_$$_off"
pg_admin() { psql -X -q -t -A -v ON_ERROR_STOP=1 -h "$ZELTO_PG_DIR/sock" -p "$ZELTO_PG_PORT" -U postgres "$@"; }
pg_user() {
  local db=$1; shift
  PGPASSWORD=$ZELTO_PG_PASSWORD psql -X -q -t -A -v ON_ERROR_STOP=1 -h "$ZELTO_PG_HOST" \
    -p "$ZELTO_PG_PORT" -U "$ZELTO_PG_USER" -d "$db" "$@"
}
drop_pg_databases() {
  pg_admin -d postgres -c "DROP DATABASE IF EXISTS $pg_on WITH (FORCE)" \
    -c "DROP DATABASE IF EXISTS $pg_off WITH (FORCE)" >/dev/null 2>&1 || true
}
e2e_on_exit drop_pg_databases
# Every statement of the suite's databases goes to the server's log; the log lines name their
# database, so that the sessions of other tests on the same server are told apart.
pg_admin -d postgres \
  -c "CREATE DATABASE $pg_on OWNER $ZELTO_PG_USER ENCODING 'UTF8'" \
  -c "CREATE DATABASE $pg_off OWNER $ZELTO_PG_USER ENCODING 'UTF8'" \
  -c "ALTER DATABASE $pg_on SET log_statement = 'all'" \
  -c "ALTER DATABASE $pg_off SET log_statement = 'all'" \
  -c "ALTER DATABASE $pg_off SET standard_conforming_strings = off" \
  -c "ALTER SYSTEM SET log_line_prefix = '%m [%p] %d '" -c "SELECT pg_reload_conf()" >/dev/null
for _ in $(seq 1 100); do
  [[ "$(pg_admin -d postgres -c 'SHOW log_line_prefix')" == '%m [%p] %d ' ]] && break
  sleep 0.05
done
for db in "$pg_on" "$pg_off"; do
  { echo "SET standard_conforming_strings = on;"; contents_sql BYTEA "decode('%s', 'hex')"; } | pg_user "$db"
done
# The server itself starts these sessions with the setting off: only the programs' own session
# setup keeps a backslash from escaping.
expect "PostgreSQL database $pg_off starts sessions with standard_conforming_strings off" off \
  "$(pg_user "$pg_off" -c 'SHOW standard_conforming_strings')"
for db in on off; do
  name="attack_pg_$db"
  database_var="pg_$db"
  cat >> "$ODBCINI" <<INI
[$name]
Driver = PostgreSQL ANSI
Servername = $ZELTO_PG_HOST
Port = $ZELTO_PG_PORT
Database = ${!database_var}
UseDeclareFetch = 1
Fetch = 1000
MaxLongVarcharSize = 65536
ConnSettings = SET client_encoding TO 'UTF8'
INI
done

# MariaDB: a database of the suite's own, its sessions' statements in a general log of the suite's
# own (the log names each session's database when it connects).
[[ -f "$my_state/my.env" ]] || { echo "no MariaDB test server ($my_state/my.env is missing)" >&2; exit 1; }
# shellcheck disable=SC1091
source "$my_state/my.env"
my_db="attack_sql_$$_my"
my_log="$ZELTO_MY_DIR/log/attack-$$.log"
my_admin() {
  mariadb --no-defaults --protocol=socket --socket="$ZELTO_MY_SOCKET" -u "$(id -un)" -N -B \
    --default-character-set=utf8mb4 "$@"
}
drop_my_database() {
  my_admin -e "SET GLOBAL general_log = 0; DROP DATABASE IF EXISTS $my_db" >/dev/null 2>&1 || true
}
e2e_on_exit drop_my_database
my_admin -e "CREATE DATABASE $my_db CHARACTER SET utf8mb4;
  GRANT ALL ON $my_db.* TO '$ZELTO_MY_USER'@'127.0.0.1';"
{ echo "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');"
  contents_sql LONGBLOB "X'%s'"; } | my_admin "$my_db"
cat >> "$ODBCINI" <<INI
[attack_my]
Driver = MariaDB
Server = $ZELTO_MY_HOST
Port = $ZELTO_MY_PORT
Database = $my_db
Charset = utf8mb4
INI

make_projects Sqlite attack_sqlite "" ""
make_projects Pg attack_pg_on "$ZELTO_PG_USER" "$ZELTO_PG_PASSWORD"
make_projects PgOff attack_pg_off "$ZELTO_PG_USER" "$ZELTO_PG_PASSWORD"
make_projects My attack_my "$ZELTO_MY_USER" "$ZELTO_MY_PASSWORD"

sed -e "s|^ZLT = @BASE@/projects|ZLT = $work/projects|" -e "s|@BASE@|$work/site|g" \
  "$e2e_top/config/sample.conf" > "$work/zelto.conf"
mkdir -p "$work/site/htdocs/ZeltoGraphics"
"$build/tools/zelto-make-graphics" --graphics "$work/site/htdocs/ZeltoGraphics" \
  --icons "$work/site/htdocs/ZeltoIcons" --grade-base grade --grade-ext gif --grades 5
attack_serve "$work/site" "$build" "$work/zelto.conf"

# ---------------------------------------------------------------------------------------------
# The state before: the databases' contents and the project files; the logs from here on.
# A PostgreSQL database's dump (without pg_dump's per-run \restrict keys) and its canary rows.
pg_state() {
  pg_dump -h "$ZELTO_PG_DIR/sock" -p "$ZELTO_PG_PORT" -U postgres --no-owner "$1" |
    grep -v '^\\\(un\)\{0,1\}restrict '
  pg_admin -d "$1" -c "$(canary_rows_sql)" 2>&1 || echo "the canary table cannot be read"
}
# A MariaDB database's dump and its canary rows.
my_state_of() {
  mariadb-dump --no-defaults --protocol=socket --socket="$ZELTO_MY_SOCKET" -u "$(id -un)" \
    --default-character-set=utf8mb4 --skip-dump-date --hex-blob "$1"
  my_admin "$1" -e "$(canary_rows_sql)" 2>&1 || echo "the canary table cannot be read"
}
state_of() {
  case "$1" in
    Sqlite) sqlite_state "$sqlite_db" ;;
    Pg) pg_state "$pg_on" ;;
    PgOff) pg_state "$pg_off" ;;
    My) my_state_of "$my_db" ;;
  esac
}
declare -A state_before
databases=(Sqlite Pg PgOff My)
for folder in "${databases[@]}"; do state_before[$folder]=$(state_of "$folder"); done
tree_before=$(tree_snapshot "$work/projects")
rm -f "$sqlite_trace"
my_admin -e "SET GLOBAL general_log_file = '$my_log'; SET GLOBAL general_log = 1"
pg_log_start=$(stat -c %s "$pg_log")

# The page a template without rows gives, and a report form whose row is not found: learnt from
# requests that no attack reaches (a key no row has).
attack_fetch "$attack_url/ZeltoSrv.exe?Template&Page=list&Project=Sqlite/Items&KeyColumn=id&Key=9999"
no_rows_page=$reply_body
attack_fetch "$attack_url/ZeltoSrv.exe?RowDetail&Page=detail.htz&Project=Sqlite/Items&KeyColumn=id&Key=9999"
no_row_detail=$reply_body
case_count=0
declare -A logged_pieces  # per database folder: the pieces of statement text its log must hold

# send REQUEST: GET, or POST of the parameters when they hold bytes that lighttpd refuses in an
# address (control characters, bytes that are no UTF-8).
send() {
  local command=${1%%&*} parameters=${1#*&}
  if [[ "$parameters" =~ %(0|1|7F|F[5-9A-F]|C[01]|FE|FF) ]]; then
    attack_fetch --data-binary "$parameters" "$attack_url/ZeltoSrv.exe?$command"
  else
    attack_fetch "$attack_url/ZeltoSrv.exe?$1"
  fi
}

declare -A baseline
baseline_digest() {
  if [[ -z "${baseline[$1]+set}" ]]; then send "$1"; baseline[$1]=$(digest "$1"); fi
  printf '%s\n' "${baseline[$1]}"
}

fill() {  # fill TEMPLATE FOLDER VALUE LITERAL
  local s=${1//@P@/$2}
  s=${s//@V@/$3}
  printf '%s' "${s//@L@/$4}"
}

# run_cases FOLDER: every case on the database of FOLDER.
run_cases() {
  local folder=$1 pg=0
  [[ "$folder" == Pg* || "$folder" == My ]] && pg=1
  all_payloads=()
  for i in "${!stored_payloads[@]}"; do all_payloads+=("stored|$i"); done
  for i in "${!raw_payloads[@]}"; do all_payloads+=("raw|$i"); done
  for entry in "${cases[@]}"; do
    IFS='|' read -r kind template rule logged <<<"$entry"
    for payload in "${all_payloads[@]}"; do
      source_kind=${payload%%|*}; index=${payload#*|}
      if [[ "$source_kind" == stored ]]; then
        entry_text=${stored_payloads[index]}  # (read would stop at the newline payload's LF)
        name=${entry_text%%|*}; entry_text=${entry_text#*|}
        like=${entry_text##*|}; text=${entry_text%|*}
        value=$(pct "$text"); quoted=${text//\'/\'\'}; literal=$(pct "'$quoted'")
        escaped=${quoted//\\/\\\\}
        id=$((10 + index))
        # The SQL tag takes no value holding '"', '{' or '}': nothing runs then.
        if [[ -n "$logged" && ! ( "$rule" == sql-ran && "$text" == *[\"{}]* ) ]]; then
          piece=${logged//@Q@/"$quoted"}
          piece=${piece//@E@/"$escaped"}
          logged_pieces[$folder]+="${piece//$'\n'/\\n}"$'\n'
        fi
      else
        [[ "$kind" == *'*' ]] && continue
        name=${raw_payloads[index]%%|*}; value=${raw_payloads[index]#*|}; id=""; like=""
      fi
      request=$(fill "$template" "$folder" "$value" "$literal")
      case "$rule" in
        row) expected=$(row_digest "$request" "$id") ;;
        narrow) if [[ -n "$id" ]]; then expected="keys=|$id|1|"; else expected="keys=|1|2|"; fi ;;
        like) if [[ -z "$like" ]]; then expected="keys=-"; else expected="keys=|${like// /|}|"; fi ;;
        same:*) expected=$(baseline_digest "$(fill "${rule#same:}" "$folder" "$value" "$literal")") ;;
        sql-ran) expected="body=beforeafter" ;;
      esac
      send "$request"
      case_count=$((case_count + 1))
      label="$folder: ${kind%'*'}: $name"
      got=$(digest "$request")
      want_status=200
      [[ "$got" == error && ( "$request" == Json* || "$request" == Csv* ) ]] && want_status=500
      if [[ "$reply_status" != "$want_status" ]]; then fail "$label: HTTP status $reply_status"; continue; fi
      # Bytes that are no UTF-8 make PostgreSQL and MariaDB refuse the statement: the search, or
      # the tag, fails with its message instead.
      if [[ $pg -eq 1 && "$name" == high-bytes && "$got" != "$expected" ]] &&
         [[ "$got" == error || "$got" == *"invalid byte sequence"* ||
            "$got" == *"Incorrect string value"* || "$got" == *"Illegal mix"* ]]; then
        expected=$got
      fi
      expect "$label" "$expected" "$got"
    done
  done
  for entry in "${fixed_cases[@]}"; do
    kind=${entry%%|*}; rest=${entry#*|}; template=${rest%%|*}; want=${rest#*|}
    request=$(fill "$template" "$folder" "" "")
    send "$request"
    case_count=$((case_count + 1))
    case "$want" in
      keys:*)
        expect "$folder: $kind" "${want#keys:}" "$(printf '%s' "$reply_head" | tr -d '\r' | grep -i '^Set-Cookie:')"
        expect_header_names "$folder: $kind: no header line added" \
          Content-type Set-Cookie Accept-Ranges Content-Length Date Server ;;
      digest:*) expect "$folder: $kind" "${want#digest:}" "$(digest "$request")" ;;
    esac
  done
}

# The databases side by side, each in a process of its own with its own reply files; their
# reports, counts and the statement pieces their logs must hold come back in files.
runners=()
for folder in "${databases[@]}"; do
  (
    attack_reply_dir="$work/replies-$folder"
    mkdir -p "$attack_reply_dir"
    failures=0
    run_cases "$folder" > "$work/report-$folder" 2>&1
    printf '%s' "${logged_pieces[$folder]}" > "$work/logged-$folder"
    echo "$case_count $failures" > "$work/count-$folder"
  ) &
  runners+=($!)
done
for runner in "${runners[@]}"; do wait "$runner" || true; done
for folder in "${databases[@]}"; do
  cat "$work/report-$folder"
  if [[ -f "$work/count-$folder" ]]; then
    read -r count failed < "$work/count-$folder"
    case_count=$((case_count + count)); failures=$((failures + failed))
    logged_pieces[$folder]=$(cat "$work/logged-$folder")
  else
    fail "$folder: the cases stopped early"
  fi
done
echo "$case_count attack requests"
pg_log_end=$(stat -c %s "$pg_log")
my_admin -e "SET GLOBAL general_log = 0"

# ---------------------------------------------------------------------------------------------
# Nothing else ran: the databases and the project files are as before, and the statement logs
# hold nothing but what the programs issue.
for folder in "${databases[@]}"; do
  expect_same "$folder: database contents and canary unchanged" "${state_before[$folder]}" "$(state_of "$folder")"
done
expect_same "project files unchanged" "$tree_before" "$(tree_snapshot "$work/projects")"
# No program reported a sanitizer finding (in the sanitizer build a finding ends the program).
sanitizer_lines=$(grep -a -e 'Sanitizer' -e 'runtime error' "$work/site/log/error.log" 2>/dev/null | head -n 5 || true)
expect "no sanitizer finding in the web server's error log" "" "$sanitizer_lines"

# The statements of the SQLite driver's trace (one "-- sqlite3_prepare_v2:" entry each, running on
# to the next "-- " line), as "0<TAB>statement", line feeds inside written as \n.
sqlite_statements() {
  awk '/^-- sqlite3_prepare_v2: / { if (open) print "0\t" s; s = substr($0, 24); open = 1; next }
       /^-- / { if (open) print "0\t" s; open = 0; next }
       open { s = s "\\n" $0 }
       END { if (open) print "0\t" s }' "$sqlite_trace"
}
# The query texts that the sessions of database $1 sent while the cases ran, from the server's
# log ("LOG:  statement:" and "LOG:  execute NAME:" entries, continued by lines that begin with a
# tab), as "PID<TAB>text".
pg_statements() {
  head -c "$pg_log_end" "$pg_log" | tail -c +"$((pg_log_start + 1))" |
    awk -v db="$1" '
      /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] / {
        if (s != "") print s; s = ""
        if ($5 != db) next
        pid = $4; gsub(/[][]/, "", pid)
        line = $0; sub(/^[^]]*] [^ ]* /, "", line)
        if (line ~ /^LOG:  statement: /) { sub(/^LOG:  statement: /, "", line); s = pid "\t" line }
        else if (line ~ /^LOG:  execute [^:]*: /) { sub(/^LOG:  execute [^:]*: /, "", line); s = pid "\t" line }
        next
      }
      /^\t/ { if (s != "") { l = $0; sub(/^\t/, "", l); s = s "\\n" l } next }
      END { if (s != "") print s }'
}
# Splits each "PID<TAB>text" into its statements as the session reads them: ';' ends a statement
# outside '...' and "..." ('' and "" stay inside); with standard_conforming_strings off (every
# session of a database given -v off=1, until it sets the setting on) a backslash inside '...'
# escapes the next character. A text that ends inside quotes gets "<open quote>" added. The
# driver's cursor around a query ('declare "SQL_CUR..." cursor with hold for QUERY') is written as
# the QUERY alone.
split_statements() {
  awk -F'\t' -v off="${1:-0}" '
    function emit(piece) {
      sub(/^ +/, "", piece); sub(/ +$/, "", piece)
      if (tolower(piece) ~ /^declare "[^"]*" cursor (with hold )?for /) sub(/^[^"]*"[^"]*" [^ ]+ ([^ ]+ [^ ]+ )?[^ ]+ +/, "", piece)
      if (toupper(piece) ~ /^SET STANDARD_CONFORMING_STRINGS = ON$/) on[pid] = 1
      if (piece != "") print pid "\t" piece
    }
    {
      pid = $1; t = substr($0, length($1) + 2); piece = ""; q = ""
      for (i = 1; i <= length(t); i++) {
        c = substr(t, i, 1)
        if (q != "") {
          piece = piece c
          if (q == "\047" && c == "\\" && off && !on[pid]) { piece = piece substr(t, i + 1, 1); i++; continue }
          if (c == q) { if (substr(t, i + 1, 1) == q) { piece = piece c; i++ } else q = "" }
          continue
        }
        if (c == "\047" || c == "\"") { q = c; piece = piece c; continue }
        if (c == ";") { emit(piece); piece = ""; continue }
        piece = piece c
      }
      if (q != "") piece = piece "<open quote>"
      emit(piece)
    }'
}
# Statements that are neither a SELECT nor a session statement of the driver or the programs, or
# that hold a comment marker outside quotes.
unexpected_statements() {
  awk -F'\t' '
    function outside(t,    out, i, c, q) {
      out = ""; q = ""
      for (i = 1; i <= length(t); i++) {
        c = substr(t, i, 1)
        if (q != "") { if (c == q) { if (substr(t, i + 1, 1) == q) i++; else q = "" } continue }
        if (c == "\047" || c == "\"") { q = c; continue }
        out = out c
      }
      return out
    }
    {
      t = substr($0, length($1) + 2); u = toupper(t); ok = 0
      if (u ~ /^SELECT /) ok = 1
      if (u ~ /^(FETCH [0-9]+ IN|CLOSE) "SQL_CUR[0-9A-FX]*"$/) ok = 1
      if (u ~ /^(BEGIN|COMMIT|ROLLBACK|SHOW TRANSACTION_ISOLATION)$/) ok = 1
      if (u ~ /^(SAVEPOINT|RELEASE|ROLLBACK TO) _EXEC_SVP_[0-9A-FX]*$/) ok = 1
      if (u ~ /^SET (DATESTYLE = .ISO.|EXTRA_FLOAT_DIGITS = 2|STATEMENT_TIMEOUT = [0-9]+)$/) ok = 1
      if (u ~ /^SET (CLIENT_ENCODING TO .UTF8.|STANDARD_CONFORMING_STRINGS = ON)$/) ok = 1
      if (u ~ /^SET CURSOR_TUPLE_FRACTION TO 1$/) ok = 1
      if (u ~ /^PRAGMA BUSY_TIMEOUT = [0-9]+$/) ok = 1
      if (u ~ /^(SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY|PRAGMA QUERY_ONLY = 1)$/) ok = 1
      if (u ~ /^SET SESSION SQL_MODE = CONCAT\(@@SESSION.SQL_MODE, .,NO_BACKSLASH_ESCAPES.\)$/) ok = 1
      if (u ~ /^SET SESSION (LOCK_WAIT_TIMEOUT = [0-9]+, INNODB_LOCK_WAIT_TIMEOUT = [0-9]+|MAX_STATEMENT_TIME = [0-9]+|TRANSACTION READ ONLY)$/) ok = 1
      if (u ~ /^SET (SESSION )?SQL_AUTO_IS_NULL ?= ?0$/) ok = 1
      if (u ~ /^SET SESSION_TRACK_(SCHEMA ?= ?ON|SYSTEM_VARIABLES ?= ?.AUTOCOMMIT,TX_ISOLATION.)$/) ok = 1
      if (u ~ /^(SET AUTOCOMMIT ?= ?1|SET NAMES UTF8MB4)$/) ok = 1
      if (outside(t) ~ /--|\/\*|<open quote>/) ok = 0
      if (!ok) print t
    }'
}
# The query texts that the sessions of database $1 sent, from MariaDB's general log: each session
# names its database when it connects ("ID Connect USER@HOST on DB"); "ID Query TEXT" entries and
# the driver's prepared statements ("ID Prepare TEXT", "ID Execute TEXT" with the values in place),
# continued by lines that begin with no time and no tab, as "ID<TAB>text".
my_statements() {
  awk -v db="$1" '
    function flush() { if (s != "" && ours[id]) print id "\t" s; s = "" }
    /^([0-9]+ +[0-9:]+)?\t+ *[0-9]+ [A-Z][a-z]/ {
      flush()
      line = $0; sub(/^[^\t]*\t+ */, "", line)
      id = line; sub(/ .*/, "", id)
      kind = line; sub(/^[0-9]+ /, "", kind); cmd = kind; sub(/\t.*/, "", cmd)
      text = kind; sub(/^[^\t]*\t?/, "", text)
      if (cmd == "Connect") ours[id] = (text ~ (" on " db " ")) || (text ~ (" on " db "$"))
      if (cmd == "Init DB") ours[id] = (text == db)
      if (cmd == "Query" || cmd == "Prepare" || cmd == "Execute") s = text
      next
    }
    /^(Time|Tcp port|\/|Version)/ { next }
    { if (s != "") s = s "\\n" $0 }
    END { flush() }' "$my_log"
}
statements_of() {
  case "$1" in
    My) my_statements "$my_db" | split_statements ;;
    Sqlite) sqlite_statements | split_statements ;;
    Pg) pg_statements "$pg_on" | split_statements ;;
    PgOff) pg_statements "$pg_off" | split_statements 1 ;;
  esac
}
for folder in "${databases[@]}"; do
  statements=$(statements_of "$folder")
  expect "$folder: the statement log holds the cases' statements" 1 \
    "$([[ $(grep -c . <<<"$statements") -gt 500 ]] && echo 1)"
  expect "$folder: only SELECT statements and the session's own statements ran" "" \
    "$(unexpected_statements <<<"$statements")"
  missing=""
  while IFS= read -r piece; do
    [[ -z "$piece" ]] && continue
    grep -qF -e "$piece" <<<"$statements" || missing+="$(printf '%q' "$piece") "
  done <<<"${logged_pieces[$folder]}"
  expect "$folder: every value arrived whole as one literal" "" "$missing"
  expect "$folder: no SQL tag statement ran with a value outside quotes that is no number" "" \
    "$(cut -f2- <<<"$statements" | grep -F -e "$sqln_statement" | grep -vxF -e "$sqln_allowed")"
done
# On the database whose sessions start with the setting off, every session turns it on before any
# statement of the tables.
expect "PgOff: every session turned standard_conforming_strings on first" "" "$(
  statements_of PgOff |
    awk -F'\t' 'toupper($2) ~ /^SET STANDARD_CONFORMING_STRINGS = ON$/ { on[$1] = 1; next }
                $2 ~ /(items|keyed|canary)/ && !on[$1] { print; on[$1] = 1 }')"
# On MariaDB every session adds NO_BACKSLASH_ESCAPES to its sql_mode before any statement of the
# tables.
expect "My: every session turned NO_BACKSLASH_ESCAPES on first" "" "$(
  statements_of My |
    awk -F'\t' 'toupper($2) ~ /NO_BACKSLASH_ESCAPES/ { on[$1] = 1; next }
                $2 ~ /(items|keyed|canary)/ && !on[$1] { print; on[$1] = 1 }')"
e2e_finish "SQL attack suite: $case_count requests on SQLite, PostgreSQL, PostgreSQL with standard_conforming_strings off and MariaDB answered safely"
