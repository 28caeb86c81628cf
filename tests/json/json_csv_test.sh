#!/usr/bin/env bash
# The Json and Csv answers on the bundled Cars sample served through lighttpd, on SQLite and on
# copies of its table in PostgreSQL and MariaDB: for a table of searches they hold the results
# table's rows
# (same keys, order, ranks, grades, cell grades and texts, notices), validate against the JSON
# Schema pages/search_answer.schema.json, give every rank again from their exact scores and the
# targets' weights, and the CSV reads back to the same rows; every failure kind answers its status
# and code through the web server (tests/json/check_answers.py does the checking).
#
#   tests/json/json_csv_test.sh BUILD_DIR PG_STATE_DIR MY_STATE_DIR
#
# PG_STATE_DIR holds pg.env of the throwaway server of the ctest fixture "postgres", MY_STATE_DIR
# my.env of the fixture "mariadb"; the test makes a database of its own on the first and a table
# of its own on the second, and drops them at the end.
set -euo pipefail
export TZ=UTC LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
pg_state=$2
my_state=$3
python=/usr/bin/python3
[[ -x "$python" ]] || python=$(command -v python3)
"$python" -c 'import jsonschema' 2>/dev/null ||
  { echo "json_csv_test.sh: python3-jsonschema is not installed" >&2; exit 1; }
# shellcheck source=../e2e_sample/site.sh
source "$top/tests/e2e_sample/site.sh"
start_sample_site "$build"
base="$site_dir/site"
url="http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe"
tool=(env ODBCSYSINI="$base/odbc" ODBCINI="$base/odbc/odbc.ini" "$build/tools/zelto-project")
work="$site_dir/json"
mkdir -p "$work"

# variant PROJECT.zlt NAME CHANGES: the project again as NAME.zlt beside it, with CHANGES (a
# design file's JSON) applied: for the failures that need a project.
variant() {
  "${tool[@]}" dump "$1" --with-secrets > "$work/$2.json"
  printf '%s\n' "$3" > "$work/$2-changes.json"
  "${tool[@]}" apply "$work/$2.json" "$work/$2-changes.json" -o "$work/$2-full.json"
  "${tool[@]}" build "$work/$2-full.json" -o "$(dirname "$1")/$2.zlt" >/dev/null
}
printf '[ZeltoNowhere]\nDriver = SQLite3\nDatabase = %s\nNoCreat = 1\n' "$work/no-such.db" \
  >> "$base/odbc/odbc.ini"
variant "$base/projects/Cars/Cars.zlt" Nowhere '{ "grid": { "connection": { "dataSource": "ZeltoNowhere" } } }'
variant "$base/projects/Cars/Cars.zlt" NoTable '{ "grid": { "connection": { "tableName": "NoSuchCars" } } }'

status=0
"$python" "$here/check_answers.py" --url "$url" --project Cars/Cars --label SQLite \
  --schema "$top/pages/search_answer.schema.json" --unreachable Cars/Nowhere \
  --no-table Cars/NoTable || status=1

# --- The same table in PostgreSQL (names unquoted, folded to lower case as the programs' bare
# names are), and the project designed again on it with the sample's choices.
[[ -f "$pg_state/pg.env" ]] || { echo "no PostgreSQL test server ($pg_state/pg.env is missing)" >&2; exit 1; }
# shellcheck disable=SC1091
source "$pg_state/pg.env"
database="json_csv_$$"
pg_admin() { psql -X -q -t -A -v ON_ERROR_STOP=1 -h "$ZELTO_PG_DIR/sock" -p "$ZELTO_PG_PORT" -U postgres "$@"; }
e2e_on_exit pg_admin -d postgres -c "DROP DATABASE IF EXISTS $database WITH (FORCE)"
pg_admin -d postgres -c "CREATE DATABASE $database OWNER $ZELTO_PG_USER ENCODING 'UTF8'" >/dev/null
sqlite3 -csv "$base/data/cars.db" \
  "SELECT Id, Make, Model, Price, Year, Mileage, Colour, ZipCode, ListingDate, Dealer, hex(Photo) FROM Cars" \
  > "$work/cars.csv"
PGPASSWORD=$ZELTO_PG_PASSWORD psql -q -X -v ON_ERROR_STOP=1 -h "$ZELTO_PG_HOST" -p "$ZELTO_PG_PORT" \
  -U "$ZELTO_PG_USER" -d "$database" \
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
  "$ZELTO_PG_HOST" "$ZELTO_PG_PORT" "$database" >> "$base/odbc/odbc.ini"
printf 'UseDeclareFetch = 1\nFetch = 1000\nConnSettings = SET client_encoding TO %s\n' "'UTF8'" \
  >> "$base/odbc/odbc.ini"
"${tool[@]}" init --dsn ZeltoCarsPG --user "$ZELTO_PG_USER" --password "$ZELTO_PG_PASSWORD" \
  --table Cars -o "$work/cars-pg.json" 2> "$work/init-notes.txt"
"${tool[@]}" apply "$work/cars-pg.json" "$top/sample/cars-design.json" -o "$work/cars-pg.json"
"${tool[@]}" build "$work/cars-pg.json" -o "$base/projects/Cars/CarsPG.zlt" > /dev/null
"$python" "$here/check_answers.py" --url "$url" --project Cars/CarsPG --label PostgreSQL \
  --schema "$top/pages/search_answer.schema.json" || status=1

# --- The same table in MariaDB, in the fixture's database under a name of its own.
[[ -f "$my_state/my.env" ]] || { echo "no MariaDB test server ($my_state/my.env is missing)" >&2; exit 1; }
# shellcheck disable=SC1091
source "$my_state/my.env"
my_table="json_cars_$$"
my_sql() {
  MYSQL_PWD=$ZELTO_MY_PASSWORD mariadb --no-defaults -h "$ZELTO_MY_HOST" -P "$ZELTO_MY_PORT" \
    -u "$ZELTO_MY_USER" --init-command="SET SESSION sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES'" \
    "$ZELTO_MY_DATABASE" "$@"
}
e2e_on_exit my_sql -e "DROP TABLE IF EXISTS $my_table"
my_sql -e "CREATE TABLE $my_table (Id INTEGER PRIMARY KEY, Make VARCHAR(20), Model VARCHAR(40),
             Price INTEGER, Year INTEGER, Mileage INTEGER, Colour VARCHAR(20), ZipCode VARCHAR(5),
             ListingDate DATE, Dealer VARCHAR(40), Photo LONGBLOB) CHARACTER SET utf8mb4"
sqlite3 "$base/data/cars.db" ".mode insert $my_table" \
  "SELECT Id, Make, Model, Price, Year, Mileage, Colour, ZipCode, ListingDate, Dealer, Photo FROM Cars" |
  my_sql
maria_driver=${driver%psqlodbca.so}libmaodbc.so
printf '[MariaDB]\nDriver = %s\n' "$maria_driver" >> "$base/odbc/odbcinst.ini"
printf '[ZeltoCarsMY]\nDriver = MariaDB\nServer = %s\nPort = %s\nDatabase = %s\nCharset = utf8mb4\n' \
  "$ZELTO_MY_HOST" "$ZELTO_MY_PORT" "$ZELTO_MY_DATABASE" >> "$base/odbc/odbc.ini"
"${tool[@]}" init --dsn ZeltoCarsMY --user "$ZELTO_MY_USER" --password "$ZELTO_MY_PASSWORD" \
  --table "$my_table" -o "$work/cars-my.json" 2>> "$work/init-notes.txt"
"${tool[@]}" apply "$work/cars-my.json" "$top/sample/cars-design.json" -o "$work/cars-my.json"
"${tool[@]}" build "$work/cars-my.json" -o "$base/projects/Cars/CarsMY.zlt" > /dev/null
"$python" "$here/check_answers.py" --url "$url" --project Cars/CarsMY --label MariaDB \
  --schema "$top/pages/search_answer.schema.json" || status=1

# The three databases rank the sample alike: the same rows for every search (texts aside: the
# databases write some values differently).
for fields in 'Make=Honda&Price=9000' 'Year=2020&Mileage=20000&RI_Year=Most'; do
  ranking() {
    curl -sS "$url?Json&Project=$1&$fields" |
      "$python" -c 'import json,sys; print([(r["key"], r["rank"]) for r in json.load(sys.stdin)["rows"]])'
  }
  one=$(ranking Cars/Cars)
  expect "SQLite and PostgreSQL rank $fields alike" "$one" "$(ranking Cars/CarsPG)"
  expect "SQLite and MariaDB rank $fields alike" "$one" "$(ranking Cars/CarsMY)"
done
[[ $status -eq 0 ]] || fail "the checks above"
e2e_finish "Json and Csv answer the sample's searches as the results table does."
