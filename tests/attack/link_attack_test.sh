#!/usr/bin/env bash
# Attack suite, links: database keys that hold a link's own separators ('&', '='), a percent sign,
# a plus, a number sign or bytes outside ASCII, through lighttpd to the built ZeltoSrv on SQLite.
# Every link a page writes with such a key (the results table's row links, the report form's
# First, Previous, Next and Last and its picture, the template's pictures and paging) is followed
# as a browser follows it and must lead to that key's row; and a result whose keys would make the
# keys cookie larger than 4 KB still answers, with a cookie that lists what fits, where the report
# form's navigation ends.
#
#   tests/attack/link_attack_test.sh BUILD_DIR
set -euo pipefail
export TZ=UTC LC_ALL=C
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"
e2e_workdir zelto-attack-links
project_tool="$build/tools/zelto-project"

# The keys of the table keyed, row 1 .. 9 in order ('plain' twice over: a key that a broken link
# cuts short or extends would open that row instead of its own).
keys=(
  "plain" "A&B" "M&Key=plain" "50%" "a+b" "x#y" "café" "100% = all & more" "%41%zz"
)
# The table many: 5000 rows whose keys (55 bytes each) make a keys cookie of some 280 KB.
many_rows=5000

sql_text() { local s=${1//\'/\'\'}; printf "'%s'" "$s"; }

mkdir -p "$work/odbc" "$work/data" "$work/projects/Links" "$work/design"
sqlite_driver=""
for dir in /usr/lib/x86_64-linux-gnu/odbc /usr/lib/aarch64-linux-gnu/odbc /usr/lib/odbc /usr/local/lib/odbc; do
  [[ -z "$sqlite_driver" && -f "$dir/libsqlite3odbc.so" ]] && sqlite_driver="$dir/libsqlite3odbc.so"
done
[[ -n "$sqlite_driver" ]] || { echo "the SQLite ODBC driver is needed" >&2; exit 1; }
printf '[SQLite3]\nDriver = %s\n' "$sqlite_driver" > "$work/odbc/odbcinst.ini"
export ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini"
db="$work/data/links.db"
{
  echo "CREATE TABLE keyed (pos INTEGER PRIMARY KEY, code VARCHAR(100), photo BLOB);"
  for i in "${!keys[@]}"; do
    echo "INSERT INTO keyed VALUES ($((i + 1)), $(sql_text "${keys[i]}"), X'$(printf 'GIF89a#%s' $((i + 1)) | xxd -p)');"
  done
  echo "CREATE TABLE many (pos INTEGER PRIMARY KEY, code VARCHAR(100));"
  echo "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $many_rows)"
  echo "  INSERT INTO many SELECT i, printf('key-%04d-%s', i, replace(hex(zeroblob(23)), '0', 'k')) FROM n;"
} | sqlite3 "$db"
printf '[attack_links]\nDriver = SQLite3\nDatabase = %s\nNoCreat = 1\nStepAPI = 1\n' "$db" > "$ODBCINI"

# Projects Keyed and Many: every row, in table order, the rank cell linking to the report form by
# the key column code.
dir="$work/projects/Links"
printf '%s\n' 'Row {ZELTO Column=pos}|<a href="{ZELTO FIRST}">F</a>|<a href="{ZELTO PREVIOUS}">P</a>|<a href="{ZELTO NEXT}">N</a>|<a href="{ZELTO LAST}">L</a>|{ZELTO Column=photo}' > "$dir/detail.htz"
printf '%s\n' 'Rows {Zelto BeginDetail}[{Zelto Column pos}{Zelto Column photo Display=Image KeyColumn=code}]{Zelto EndDetail} note {Zelto QueryString NOTE} {Zelto Next}' > "$dir/pages.htz"

for table in keyed many; do
  "$project_tool" init --dsn attack_links --table "$table" -o "$work/design/$table-init.json" 2>/dev/null
  cat > "$work/design/$table.json" <<'JSON'
{ "searchWithoutTargets": 1,
  "grid": { "rowLimit": 5000, "connection": { "orderBy": "pos" },
    "columns": [
      { "name": "", "linkKind": 80, "linkColumnName": "code", "detailPageName": "detail.htz" } ] } }
JSON
  "$project_tool" apply "$work/design/$table-init.json" "$work/design/$table.json" -o "$work/design/$table-full.json"
done
"$project_tool" build "$work/design/keyed-full.json" -o "$dir/Keyed.zlt" 2>/dev/null
"$project_tool" build "$work/design/many-full.json" -o "$dir/Many.zlt" 2>/dev/null
sed -e "s|^ZLT = @BASE@/projects|ZLT = $work/projects|" -e "s|@BASE@|$work/site|g" \
  "$e2e_top/config/sample.conf" > "$work/zelto.conf"
mkdir -p "$work/site/htdocs/ZeltoGraphics"
"$build/tools/zelto-make-graphics" --graphics "$work/site/htdocs/ZeltoGraphics" \
  --icons "$work/site/htdocs/ZeltoIcons" --grade-base grade --grade-ext gif --grades 5
attack_serve "$work/site" "$build" "$work/zelto.conf"

# An address as a page writes it inside an attribute, read as a browser reads it.
unescape() {
  local s=$1
  s=${s//&quot;/\"}; s=${s//&#39;/\'}; s=${s//&lt;/<}; s=${s//&gt;/>}; s=${s//&amp;/&}
  printf '%s' "$s"
}
# The addresses of the last reply's links and pictures that call the program, in page order,
# resolved against the program's directory.
program_links() {
  grep -aoE "(HREF=\"|href=\"|src='|href=)[^\"'> ]*ZeltoSrv\.exe\?[^\"'>]*" <<<"$reply_body" |
    sed -E "s/^(HREF=\"|href=\"|src='|href=)//" |
    while IFS= read -r link; do
      link=$(unescape "$link")
      link=${link#/cgi-bin/}
      printf '%s/%s\n' "$attack_url" "$link"
    done
}
# The picture of row N as the table stores it.
expected_picture() { printf 'GIF89a#%s' "$1" > "$work/picture-$1"; printf '%s' "$work/picture-$1"; }

# ---------------------------------------------------------------------------------------------
# The results table: one row link per key, each opening its own row with the table's cookie.
attack_fetch "$attack_url/ZeltoSrv.exe?Table&Project=Links/Keyed"
expect_status "Keyed results table" 200
cookie=$(header_values Set-Cookie)
cookie=${cookie%%;*}
expect "the keys cookie lists every key" "ZeltoKeys=|$(IFS='|'; echo "${keys[*]}")|" "$cookie"
mapfile -t row_links < <(program_links)
expect "one row link per key" "${#keys[@]}" "${#row_links[@]}"
last=${#keys[@]}
for i in "${!row_links[@]}"; do
  n=$((i + 1)) key=${keys[i]}
  attack_fetch -b "$cookie" "${row_links[i]}"
  expect_status "row link of $key" 200
  expect "row link of $key opens its row" "Row $n" "${reply_body%%|*}"
  mapfile -t detail_links < <(program_links)
  expect "report form of $key: four navigation links and a picture" 5 "${#detail_links[@]}"
  [[ ${#detail_links[@]} -eq 5 ]] || continue
  previous=$((n > 1 ? n - 1 : 1)) next=$((n < last ? n + 1 : last))
  want=(1 "$previous" "$next" "$last")
  for j in 0 1 2 3; do
    label=$(echo First Previous Next Last | cut -d' ' -f$((j + 1)))
    attack_fetch -b "$cookie" "${detail_links[j]}"
    expect "$label from $key" "Row ${want[j]}" "${reply_body%%|*}"
  done
  attack_fetch "${detail_links[4]}"
  expect "picture of $key (report form)" "image/gif" "$(header_values Content-type)"
  expect_body_file "picture of $key (report form) is its row's" "$(expected_picture "$n")"
done

# The template: each row's picture, and paging that carries a note with '%', '&' and '=' along.
note="50% & more = all"
attack_fetch "$attack_url/ZeltoSrv.exe?Template&Page=pages&Project=Links/Keyed&ROWS=2&NOTE=$(pct "$note")"
expect_status "template page 1" 200
for start in 0 2 4 6 8; do
  mapfile -t page_links < <(program_links)
  pictures=("${page_links[@]:0:${#page_links[@]}-1}")
  [[ $start -eq 8 ]] && pictures=("${page_links[@]}")
  first=$((start + 1))
  rows_text=${reply_body#$'\n'}
  expect "template rows from $first" "Rows [$first" "${rows_text:0:$((6 + ${#first}))}"
  expect "template page from $first carries the note" 1 \
    "$([[ "$reply_body" == *"note $(sed 's/&/\&amp;/g' <<<"$note") "* ]] && echo 1)"
  for j in "${!pictures[@]}"; do
    n=$((start + j + 1))
    attack_fetch "${pictures[j]}"
    expect_body_file "template picture of ${keys[n - 1]} is its row's" "$(expected_picture "$n")"
  done
  [[ $start -eq 8 ]] && break
  attack_fetch "$attack_url/ZeltoSrv.exe?Template&Page=pages&Project=Links/Keyed&ROWS=2&NOTE=$(pct "$note")&START=$start"
  mapfile -t page_links < <(program_links)
  attack_fetch "${page_links[${#page_links[@]}-1]}"
  expect_status "template Next from $first" 200
done

# ---------------------------------------------------------------------------------------------
# 5000 long keys: the answer stands, its cookie lists the first keys that fit in 4 KB, and the
# report form's Last leads to the last of them.
attack_fetch "$attack_url/ZeltoSrv.exe?Table&Project=Links/Many"
expect_status "results table of 5000 long keys" 200
line=$(printf '%s' "$reply_head" | tr -d '\r' | grep -i '^Set-Cookie: ')
value=${line#Set-Cookie: }
expect "the keys cookie stays within 4 KB" 1 "$([[ ${#value} -le 4096 && ${#value} -gt 4000 ]] && echo 1)"
list=${value#ZeltoKeys=|}
list=${list%%|; path=/; expires=}
IFS='|' read -r -a listed <<<"$list"
expect "the cookie lists the first keys in order" \
  "$(sqlite3 "$db" "SELECT code FROM many ORDER BY pos LIMIT ${#listed[@]}" | paste -sd'|')" "$list"
mapfile -t many_links < <(program_links)
expect "every row still has its row link" "$many_rows" "${#many_links[@]}"
attack_fetch -b "${value%%;*}" "${many_links[0]}"
mapfile -t detail_links < <(program_links)
attack_fetch -b "${value%%;*}" "${detail_links[3]}"
expect "Last leads to the last key the cookie lists" "Row ${#listed[@]}" "${reply_body%%|*}"
attack_fetch -b "${value%%;*}" "${many_links[$many_rows-1]}"
expect "a row after the list's end opens" "Row $many_rows" "${reply_body%%|*}"
mapfile -t detail_links < <(program_links)
attack_fetch -b "${value%%;*}" "${detail_links[2]}"
expect "Next from a row after the list's end stays on it" "Row $many_rows" "${reply_body%%|*}"

sanitizer_lines=$(grep -a -e 'Sanitizer' -e 'runtime error' "$work/site/log/error.log" 2>/dev/null | head -n 5 || true)
expect "no sanitizer finding in the web server's error log" "" "$sanitizer_lines"
e2e_finish "Link attack suite: keys with '&', '=', '%', '+', '#' and bytes outside ASCII survive every link, and a 4 KB keys cookie"
