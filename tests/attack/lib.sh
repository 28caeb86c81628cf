# Sourced by the attack suites (tests/attack/*_test.sh), on top of tests/support/e2e.sh (work
# directory removed on exit, lighttpd on a free port stopped on exit, pass/fail counting,
# e2e_finish). Every request keeps its answer byte for byte, so that checks can look at the raw
# header block (CR LF and all) as the client received it.
#
#   attack_serve BASE BUILD CONFIG     lighttpd through scripts/serve.sh serving the programs of
#                                      BUILD with the Zelto configuration CONFIG (ODBCSYSINI,
#                                      ODBCINI and TZ as set here); sets port and
#                                      attack_url (http://127.0.0.1:PORT/cgi-bin)
#   attack_fetch CURL-ARGS...          one request (URL globbing off, path as given); sets
#                                      reply_status (the HTTP code), reply_head (the raw header
#                                      block), reply_body (the body without NUL bytes) and leaves
#                                      the exact body bytes in the file $reply_body_file
#   pct TEXT                           TEXT percent-encoded: every byte but A-Z a-z 0-9 - . _ ~
#   expect_status LABEL CODE           the last reply's HTTP code
#   expect_body LABEL EXPECTED         the last reply's body equals EXPECTED
#   expect_body_file LABEL FILE        the last reply's body bytes equal FILE's
#   expect_header_names LABEL NAME...  every header line of the last reply is "Name: value" ending
#                                      in CR LF, with Name one of NAME... (case ignored): no line
#                                      was injected
#   header_values NAME                 the values of the last reply's header lines NAME (case
#                                      ignored), one a line, without CR
#   tree_snapshot DIR                  every file below DIR as "path size sha256", sorted; the
#                                      path shell-quoted (printf %q) when it holds odd bytes
#   expect_same LABEL BEFORE AFTER     two texts (snapshots, database dumps) are equal; shows the
#                                      difference when not
#   sqlite_state DB                    the database's full dump (sqlite3 .dump) and its file's
#                                      sha256: what a statement could have changed
#   canary_rows_sql                    the statement that lists the canary table (canary_id,
#                                      canary_note), for the suites' own database clients
# shellcheck shell=bash
# shellcheck source=../support/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
attack_reply_dir=""

attack_serve() {
  local base=$1 build=$2 config=$3
  e2e_serve "$base" --build "$build" --config "$config"
  attack_url="http://127.0.0.1:$port/cgi-bin"
}

attack_fetch() {
  if [[ -z "$attack_reply_dir" ]]; then
    attack_reply_dir=$(mktemp -d /tmp/zelto-attack-reply-XXXXXX)
    e2e_workdirs+=("$attack_reply_dir")
  fi
  local head_file="$attack_reply_dir/head"
  reply_body_file="$attack_reply_dir/body"
  : > "$head_file"
  : > "$reply_body_file"
  reply_status=$(curl -sS --max-time 60 -g --path-as-is -D "$head_file" -o "$reply_body_file" \
                   -w '%{http_code}' "$@") || reply_status="curl-failed"
  reply_head=$(cat "$head_file"; printf x)
  reply_head=${reply_head%x}
  reply_body=$(tr -d '\000' < "$reply_body_file"; printf x)
  reply_body=${reply_body%x}
}

pct() {
  local LC_ALL=C text=$1 out="" c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case "$c" in
      [A-Za-z0-9._~-]) out+=$c ;;
      *) printf -v c '%%%02X' "'$c"; out+=$c ;;
    esac
  done
  printf '%s' "$out"
}

expect_status() { expect "$1 (HTTP status)" "$2" "$reply_status"; }
expect_body() { expect "$1" "$2" "$reply_body"; }

expect_body_file() {
  if cmp -s "$2" "$reply_body_file"; then pass "$1"; else
    fail "$1: body differs from $2 ($(wc -c < "$reply_body_file") bytes, expected $(wc -c < "$2"))"
  fi
}

expect_header_names() {
  local label=$1 line name allowed bad=""; shift
  local lines=() n
  mapfile -t lines < <(printf '%s' "$reply_head")
  # The status line, then header lines, then the empty line that ends the block.
  for ((n = 1; n < ${#lines[@]}; n++)); do
    line=${lines[n]}
    [[ "$line" == $'\r' ]] && continue
    if [[ "$line" != *$'\r' || "$line" != [A-Za-z]*:\ * ]]; then bad+="$(printf '%q' "$line") "; continue; fi
    name=${line%%:*}
    allowed=0
    for candidate in "$@"; do
      if [[ "${name,,}" == "${candidate,,}" ]]; then allowed=1; break; fi
    done
    [[ $allowed -eq 1 ]] || bad+="$(printf '%q' "$line") "
  done
  if [[ -z "$bad" ]]; then pass "$label"; else fail "$label: header lines $bad"; fi
}

header_values() {
  local line name
  while IFS= read -r line; do
    line=${line%$'\r'}
    name=${line%%:*}
    if [[ "$line" == *:* && "${name,,}" == "${1,,}" ]]; then printf '%s\n' "${line#*: }"; fi
  done <<<"$reply_head"
}

tree_snapshot() {
  (cd "$1" && find . -type f -print0 | sort -z |
     while IFS= read -r -d '' file; do
       printf '%q %s %s\n' "$file" "$(stat -c %s "$file")" "$(sha256sum < "$file" | cut -d' ' -f1)"
     done)
}

expect_same() {
  if [[ "$2" == "$3" ]]; then pass "$1"; else
    fail "$1: changed"
    { diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") || true; } | head -n 20 | sed 's/^/    /' || true
  fi
}

sqlite_state() {
  sqlite3 "$1" .dump
  sha256sum < "$1" | cut -d' ' -f1
}

canary_rows_sql() { printf '%s' "SELECT canary_id, canary_note FROM canary ORDER BY canary_id"; }
