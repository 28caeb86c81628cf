#!/usr/bin/env bash
# More than one machine, on one: network namespaces on a private bridge of the test's own (no
# address of the host's, nothing else on it) hold three web nodes (lighttpd with ZeltoSrv and
# ZeltoPub), a PostgreSQL primary with two streaming replicas and haproxy in front, whose health
# check asks ZeltoSrv's Health command. The nodes share one project directory and one web root
# (namespaces share the file system, as an NFS mount or a bind mount would); each has its own ODBC
# file, and the project names two data sources, tried in turn:
#   web1  ZeltoCarsA = replica1 then the primary through psqlodbc's host list
#   web2  ZeltoCarsA = replica1, ZeltoCarsB = the primary (the project's list fails over)
#   web3  ZeltoCarsA = ZeltoCarsB = replica1 only
# The sample is loaded into the primary. Every node answers the mix (searches and template pages)
# as every other does; then wrk sends it through haproxy while replica1 is stopped (web1 and web2
# fail over, web3 answers 503 and leaves the pool), web2 is killed, and the whole project is
# published again on web1 (its project file and template changed together). Every answer must
# equal a quiet answer of the old or of the new project, byte for byte; socket errors may number at
# most the connections wrk holds (the requests in flight on the killed node); afterwards every
# node that answers serves the new project and haproxy holds web1 alone.
#
#   tests/cluster/cluster_test.sh BUILD_DIR [--duration SECONDS] [--keep DIR]
#
# Needs root (network namespaces), ip, haproxy, lighttpd, wrk, curl and PostgreSQL 15; without
# them it says so and exits 77 (skipped). Prints the figures: answers and requests per second,
# latencies, how long haproxy took to take each node out, its retries and redispatches.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
shift
duration=12 keep=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --duration) duration=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "cluster_test.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
[[ "$duration" =~ ^[0-9]+$ && $duration -ge 8 ]] || { echo "cluster_test.sh: --duration of 8 or more" >&2; exit 2; }
export TZ=UTC LC_ALL=C

skip() { echo "SKIPPED: the cluster test $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "needs root for its network namespaces"
pgbin=/usr/lib/postgresql/15/bin
for tool in ip haproxy lighttpd wrk curl runuser "$pgbin/initdb" "$pgbin/pg_basebackup"; do
  command -v "$tool" >/dev/null 2>&1 || skip "needs $tool (scripts/packages.txt)"
done
id postgres >/dev/null 2>&1 || skip "needs the postgres user (package postgresql)"

# shellcheck source=../support/e2e.sh
source "$here/../support/e2e.sh"
e2e_workdir zelto-cluster work
chmod 755 "$work"
tag=zc$$
probe="$tag-probe"
ip netns add "$probe" 2>/dev/null || skip "cannot make network namespaces here"
ip netns del "$probe"

# --- The network: a bridge of its own, a /24 that no route of the host's touches.
subnet=""
for _ in $(seq 1 20); do
  candidate="10.$((200 + RANDOM % 50)).$((RANDOM % 250))"
  ip -4 route show | grep -q "^$candidate\." || ip -4 addr show | grep -q " $candidate\." ||
    { subnet=$candidate; break; }
done
[[ -n "$subnet" ]] || skip "found no free private subnet"
bridge="${tag}br"
nodes=(lb web1 web2 web3 pg0 pg1 pg2)
declare -A address=([lb]=1 [web1]=11 [web2]=12 [web3]=13 [pg0]=20 [pg1]=21 [pg2]=22)
for node in "${!address[@]}"; do address[$node]="$subnet.${address[$node]}"; done
ns() { echo "$tag-$1"; }
in_ns() { local node=$1; shift; ip netns exec "$(ns "$node")" "$@"; }

cleanup_cluster() {
  local node pid
  for node in "${nodes[@]}"; do
    ip netns pids "$(ns "$node")" 2>/dev/null | while read -r pid; do kill -9 "$pid" 2>/dev/null || true; done
  done
  sleep 0.2
  for node in "${nodes[@]}"; do ip netns del "$(ns "$node")" 2>/dev/null || true; done
  ip link del "$bridge" 2>/dev/null || true
}
e2e_on_exit cleanup_cluster

ip link add "$bridge" type bridge
ip link set "$bridge" up
for node in "${nodes[@]}"; do
  ip netns add "$(ns "$node")"
  ip link add "${tag}${node}" type veth peer name eth0 netns "$(ns "$node")"
  ip link set "${tag}${node}" master "$bridge" up
  in_ns "$node" ip link set lo up
  in_ns "$node" ip addr add "${address[$node]}/24" dev eth0
  in_ns "$node" ip link set eth0 up
done
pass "network: ${#nodes[@]} namespaces on bridge $bridge, $subnet.0/24"

echo "[$SECONDS s] postgresql"
# --- PostgreSQL: the primary, then two replicas streaming from it.
pg_owned() { install -d -m "${2:-755}" -o postgres -g postgres "$1"; }
as_pg() { local node=$1; shift; in_ns "$node" runuser -u postgres -- "$@"; }
pg_start() {  # NODE DATA
  as_pg "$1" "$pgbin/pg_ctl" -D "$2" -l "$work/$1.log" -w -t 60 \
    -o "-p 5432 -k $work/$1-sock -c listen_addresses=${address[$1]} -c fsync=off -c full_page_writes=off" \
    start >/dev/null
}
pg_owned "$work/pg0-sock"
pg_owned "$work/pg0" 700
touch "$work/pg0.log" "$work/pg1.log" "$work/pg2.log"
chown postgres "$work"/pg?.log
password="c$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)"
printf '%s\n' "$password" > "$work/pw"
chown postgres "$work/pw"
as_pg pg0 "$pgbin/initdb" -D "$work/pg0" -U postgres -E UTF8 --locale=C.UTF-8 --auth-local=trust \
  --auth-host=scram-sha-256 --pwfile="$work/pw" >"$work/initdb.log" 2>&1
rm -f "$work/pw"
cat >> "$work/pg0/postgresql.conf" <<CONF
wal_level = replica
max_wal_senders = 5
hot_standby = on
CONF
printf 'host replication postgres %s.0/24 trust\nhost all all %s.0/24 scram-sha-256\n' "$subnet" \
  "$subnet" >> "$work/pg0/pg_hba.conf"
pg_start pg0 "$work/pg0"
psql_primary() { as_pg pg0 "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h "$work/pg0-sock" -p 5432 "$@"; }
psql_primary -U postgres -d postgres -c "CREATE ROLE zelto LOGIN PASSWORD '$password'" \
  -c "CREATE DATABASE zelto OWNER zelto ENCODING 'UTF8'"

echo "[$SECONDS s] sample"
# --- The sample: generated, its table loaded into the primary.
site="$work/site"
"$top/scripts/make-sample.sh" "$build" "$site" >/dev/null
"$build/tools/zelto-make-graphics" --graphics "$site/htdocs/ZeltoGraphics" \
  --icons "$site/htdocs/ZeltoIcons" --grade-base grade --grade-ext gif --grades 5
install -D -m 644 "$top/sample/cars.css" "$site/htdocs/zprojects/Cars/cars.css"
sqlite3 -csv "$site/data/cars.db" \
  "SELECT Id, Make, Model, Price, Year, Mileage, Colour, ZipCode, ListingDate, Dealer, hex(Photo) FROM Cars" \
  > "$work/cars.csv"
chmod 644 "$work/cars.csv"
psql_primary -U zelto -d zelto \
  -c 'CREATE TABLE Cars (Id INTEGER PRIMARY KEY, Make VARCHAR(20), Model VARCHAR(40), Price INTEGER,
        Year INTEGER, Mileage INTEGER, Colour VARCHAR(20), ZipCode VARCHAR(5), ListingDate DATE,
        Dealer VARCHAR(40), Photo BYTEA)' \
  -c 'CREATE TEMPORARY TABLE cars_csv (LIKE Cars); ALTER TABLE cars_csv ALTER Photo TYPE TEXT' \
  -c "\\copy cars_csv FROM '$work/cars.csv' WITH (FORMAT csv)" \
  -c "INSERT INTO Cars SELECT Id, Make, Model, Price, Year, Mileage, Colour, ZipCode, ListingDate,
        Dealer, decode(Photo, 'hex') FROM cars_csv" \
  -c 'ANALYZE Cars'
rows=$(psql_primary -U zelto -d zelto -At -c 'SELECT count(*) FROM Cars')
echo "[$SECONDS s] replicas"
for replica in pg1 pg2; do
  pg_owned "$work/$replica-sock"
  pg_owned "$work/$replica" 700
  as_pg "$replica" "$pgbin/pg_basebackup" -h "${address[pg0]}" -p 5432 -U postgres -D "$work/$replica" \
    -R -X stream -c fast >/dev/null
  pg_start "$replica" "$work/$replica"
done
replicated=0
for _ in $(seq 1 100); do
  replicated=0
  for replica in pg1 pg2; do
    got=$(as_pg "$replica" "$pgbin/psql" -X -At -h "$work/$replica-sock" -p 5432 -U postgres -d zelto \
      -c 'SELECT count(*) FROM Cars' 2>/dev/null || true)
    [[ "$got" == "$rows" ]] && replicated=$((replicated + 1))
  done
  [[ $replicated -eq 2 ]] && break
  sleep 0.1
done
expect "primary holds the sample, both replicas stream it ($rows rows)" 2 "$replicated"

echo "[$SECONDS s] web nodes"
# --- The web nodes: one project directory, one web root, an ODBC file each.
driver=$(sed -n 's/^Driver = \(.*\)libsqlite3odbc.so$/\1psqlodbca.so/p' "$site/odbc/odbcinst.ini")
pg_source() {  # NAME SERVERS
  printf '[%s]\nDriver = PostgreSQL\nServername = %s\nPort = 5432\nDatabase = zelto\n' "$1" "$2"
  printf 'UseDeclareFetch = 1\nFetch = 1000\n\n'
}
for web in web1 web2 web3; do
  mkdir -p "$work/$web/odbc" "$work/$web/log" "$work/$web/run" "$work/$web/tmp"
  printf '[PostgreSQL]\nDriver = %s\n' "$driver" > "$work/$web/odbc/odbcinst.ini"
done
{ pg_source ZeltoCarsA "${address[pg1]},${address[pg0]}"; pg_source ZeltoCarsB "${address[pg0]}"; } \
  > "$work/web1/odbc/odbc.ini"
{ pg_source ZeltoCarsA "${address[pg1]}"; pg_source ZeltoCarsB "${address[pg0]}"; } \
  > "$work/web2/odbc/odbc.ini"
{ pg_source ZeltoCarsA "${address[pg1]}"; pg_source ZeltoCarsB "${address[pg1]}"; } \
  > "$work/web3/odbc/odbc.ini"
odbc_env() { echo "ODBCSYSINI=$work/$1/odbc" "ODBCINI=$work/$1/odbc/odbc.ini"; }

echo "[$SECONDS s] project"
# The project on PostgreSQL with the sample's choices, naming both data sources.
tool() { local web=$1; shift; in_ns "$web" env $(odbc_env "$web") "$build/tools/zelto-project" "$@"; }
tool web1 init --dsn ZeltoCarsA --user zelto --password "$password" --table Cars \
  -o "$work/cars-pg.json" 2> "$work/init-notes.txt" || { cat "$work/init-notes.txt"; exit 1; }
tool web1 apply "$work/cars-pg.json" "$top/sample/cars-design.json" -o "$work/cars-pg.json"
sed -i 's/"dataSource": "ZeltoCarsA"/"dataSource": "ZeltoCarsA, ZeltoCarsB"/' "$work/cars-pg.json"
grep -q '"dataSource": "ZeltoCarsA, ZeltoCarsB"' "$work/cars-pg.json" || fail "project names both data sources"
tool web1 build "$work/cars-pg.json" -o "$site/projects/Cars/Cars.zlt" >/dev/null
# The second version of the project: prices as plain numbers, and a template that says so.
sed 's/"formatName": "Currency"/"formatName": "Fixed"/' "$work/cars-pg.json" > "$work/cars-pg-2.json"
mkdir -p "$work/v1" "$work/v2"
tool web1 build "$work/cars-pg-2.json" -o "$work/v2/Cars.zlt" >/dev/null
cp "$site/projects/Cars/Cars.zlt" "$site/projects/Cars/cars.htz" "$work/v1/"
awk 'NR == 2 { print "<!-- the second version: prices without currency -->" } { print }' \
  "$site/projects/Cars/cars.htz" > "$work/v2/cars.htz"

echo "[$SECONDS s] config"
sed "s|@BASE@|$site|g" "$top/config/sample.conf" > "$site/zelto.conf"
cat >> "$site/zelto.conf" <<CONF

[Administrator]
; A page whose data source did not answer is a 503, which haproxy retries elsewhere.
Unavailable Status = 1
Login Timeout = 2
Query Timeout = 10
CONF
publisher=designer
publisher_password="p$(head -c 9 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
printf '%s\n' "$publisher_password" | "$build/tools/zelto-account" --config "$site/zelto.conf" "$publisher" >/dev/null
mkdir -p "$site/cgi-bin"
install -m 755 "$build/apps/ZeltoSrv" "$site/cgi-bin/ZeltoSrv.exe"
install -m 755 "$build/apps/ZeltoPub" "$site/cgi-bin/ZeltoPub.exe"
for web in web1 web2 web3; do
  cat > "$work/$web/lighttpd.conf" <<CONF
server.bind = "${address[$web]}"
server.port = 8080
server.document-root = "$site/htdocs"
server.pid-file = "$work/$web/run/lighttpd.pid"
server.errorlog = "$work/$web/log/error.log"
server.upload-dirs = ( "$work/$web/tmp" )
server.max-connections = 256
server.modules = ( "mod_alias", "mod_setenv", "mod_cgi" )
alias.url = ( "/cgi-bin/" => "$site/cgi-bin/" )
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = ( ".exe" => "" ) }
setenv.add-environment = ( "ZELTO_CONFIG" => "$site/zelto.conf", "ODBCSYSINI" => "$work/$web/odbc",
                           "ODBCINI" => "$work/$web/odbc/odbc.ini", "TZ" => "UTC" )
CONF
  in_ns "$web" lighttpd -f "$work/$web/lighttpd.conf"
done
for web in web1 web2 web3; do
  for _ in $(seq 1 100); do [[ -s "$work/$web/run/lighttpd.pid" ]] && break; sleep 0.05; done
done

echo "[$SECONDS s] haproxy"
# --- haproxy: round robin, the health check asks Health for the project, retries elsewhere.
cat > "$work/haproxy.cfg" <<CONF
global
  pidfile $work/haproxy.pid
defaults
  mode http
  timeout connect 1s
  timeout client 30s
  timeout server 30s
  retries 3
  option redispatch 1
  retry-on conn-failure empty-response response-timeout 503
frontend site
  bind ${address[lb]}:8080
  default_backend web
frontend stats
  bind ${address[lb]}:8404
  stats enable
  stats uri /stats
backend web
  balance roundrobin
  option httpchk
  http-check send meth GET uri /cgi-bin/ZeltoSrv.exe?Health&Project=Cars/Cars
  http-check expect status 200
  default-server inter 300ms fastinter 200ms fall 1 rise 2
  server web1 ${address[web1]}:8080 check
  server web2 ${address[web2]}:8080 check
  server web3 ${address[web3]}:8080 check
CONF
haproxy -c -q -f "$work/haproxy.cfg"
in_ns lb haproxy -D -f "$work/haproxy.cfg"
lb_url="http://${address[lb]}:8080"
# state: each server's status as haproxy's statistics list it ("web1 UP web2 DOWN ...").
state() {
  in_ns lb curl -sS --max-time 5 "http://${address[lb]}:8404/stats;csv" |
    awk -F, '$1 == "web" && $2 ~ /^web[0-9]$/ { printf "%s %s ", $2, $18 }'
}
# counter NAME: a column of the backend's line of haproxy's statistics.
counter() {
  in_ns lb curl -sS --max-time 5 "http://${address[lb]}:8404/stats;csv" |
    awk -F, -v name="$1" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == name || $i == "# " name) c = i }
                         $1 == "web" && $2 == "BACKEND" { print $c + 0 }'
}
for _ in $(seq 1 100); do [[ "$(state)" == "web1 UP web2 UP web3 UP " ]] && break; sleep 0.1; done
expect "haproxy holds the three healthy nodes" "web1 UP web2 UP web3 UP " "$(state)"

echo "[$SECONDS s] mix"
# --- The mix, and what a node answers it when nothing moves.
srv="/cgi-bin/ZeltoSrv.exe"
pub="/cgi-bin/ZeltoPub.exe"
list="$work/requests.txt"
: > "$list"
mkdir -p "$work/requests" "$work/quiet" "$work/wrk"
add() { printf '%s\t%s\t%s\t%s\t%s\t%s\t-\n' "$1" "$2" "$3" "$4" "$5" "${6:--}" >> "$list"; }
search() {
  printf '%s' "Project=Cars%2FCars&$2&ZltHdr2=ZltHdr2" > "$work/requests/$1"
  add search "$1" 2 POST "$srv?Table" "$work/requests/$1"
}
search honda 'Make=Honda&Price=9000&Colour=RED&RI_Make=Very&RI_Price=Most&RI_Colour=Little'
search newer 'Year=2020&Mileage=20000&RI_Year=Most&RI_Mileage=Very'
add template honda 2 GET "$srv?Template&Page=cars&Project=Cars/Cars&Make=Honda&Price=9000"
add template red 1 GET "$srv?Template&Page=cars&Project=Cars/Cars&Colour=RED&Year=2020&START=6"

# ask NODE-URL METHOD PATH BODY OUT: one request from the balancer's namespace; OUT.status,
# OUT.head, OUT.body.
ask() {
  local args=(-sS --max-time 30 -X "$2")
  [[ "$4" != - ]] && args+=(-H 'Content-Type: application/x-www-form-urlencoded' --data-binary "@$4")
  in_ns lb curl "${args[@]}" -D "$5.head" -o "$5.body" -w '%{http_code}' "$1$3" > "$5.status" || true
  tr -d '\r' < "$5.head" > "$5.head.lf"
}
header() { sed -n "s/^$1: //Ip" "$2.head.lf" | head -1; }
node_url() { echo "http://${address[$1]}:8080"; }
# answers VERSION: every request of the mix on every node; all nodes must answer alike.
answers() {
  local version=$1 index=0 kind name weight method path body _auth web
  while IFS=$'\t' read -r kind name weight method path body _auth; do
    index=$((index + 1))
    for web in web1 web2 web3; do
      ask "$(node_url "$web")" "$method" "$path" "$body" "$work/quiet/$version-$index-$web"
    done
    local out="$work/quiet/$version-$index-web1"
    [[ "$(cat "$out.status")" == 200 ]] || fail "$version $kind $name: status $(cat "$out.status")"
    case "$kind" in
      search) grep -q 'RowDetail&Page=detail.htz&Key=' "$out.body" || fail "$version $kind $name: no rows" ;;
      template) grep -q 'ZeltoSrv.exe?Binary' "$out.body" || fail "$version $kind $name: no rows" ;;
    esac
    for web in web2 web3; do
      cmp -s "$out.body" "$work/quiet/$version-$index-$web.body" &&
        [[ "$(header Set-Cookie "$out")" == "$(header Set-Cookie "$work/quiet/$version-$index-$web")" ]] ||
        fail "$version $kind $name: $web answers otherwise than web1"
    done
  done < "$list"
}

# Whole-project publishing through ZeltoPub of web1, the one publishing node.
publish_body() {  # TYPE FILE STAGE OUT
  local name
  name=$(basename "$2")
  { printf 'projectname=Cars&username=%s&password=%s&stage=%s&localfile=C:\\Design\\Cars\\%s&type=%s&FileSize=%s&data=' \
      "$publisher" "$publisher_password" "$3" "$name" "$1" "$(stat -c %s "$2")"
    printf 'Content-Type: application/octet-stream; name="%s"\r\nContent-transfer-encoding: base64\r\n\r\n' "$name"
    base64 "$2" | sed 's/$/\r/'
  } > "$4"
}
publisher_ask() {  # COMMAND BODY-FILE: the answer
  in_ns lb curl -sS --max-time 30 --data-binary "@$2" "$(node_url web1)$pub?$1"
}
publish_version() {  # VERSION: stage, both files, switch; "OK" when every step said so
  local version=$1 stage answer
  printf 'projectname=Cars&username=%s&password=%s' "$publisher" "$publisher_password" > "$work/requests/account"
  stage=$(publisher_ask StageProject "$work/requests/account")
  [[ "$stage" == "OK v"* ]] || { echo "StageProject: $stage"; return; }
  stage=${stage#OK }
  for entry in project:Cars.zlt TEMPLATE:cars.htz; do
    publish_body "${entry%%:*}" "$work/$version/${entry#*:}" "$stage" "$work/requests/publish-$version"
    answer=$(publisher_ask Publish "$work/requests/publish-$version")
    [[ "$answer" == OK ]] || { echo "Publish ${entry#*:}: $answer"; return; }
  done
  printf '&stage=%s' "$stage" >> "$work/requests/account"
  publisher_ask SwitchProject "$work/requests/account"
}

echo "[$SECONDS s] quiet answers"
answers v1
expect "whole-project publish of the second version" OK "$(publish_version v2)"
answers v2
index=0
while IFS=$'\t' read -r kind name _; do
  index=$((index + 1))
  cmp -s "$work/quiet/v1-$index-web1.body" "$work/quiet/v2-$index-web1.body" &&
    [[ $kind == template ]] && fail "$kind $name: the second version answers as the first"
done < "$list"
expect "whole-project publish of the first version again" OK "$(publish_version v1)"
[[ $failures -eq 0 ]] && pass "every node answers the mix alike, on either version"

# The list wrk reads: each request with its answers on the first and on the second version.
expected="$work/expected.txt"
: > "$expected"
index=0
while IFS=$'\t' read -r kind name weight method path body auth; do
  index=$((index + 1))
  out="$work/quiet/v1-$index-web1"
  cookie=$(header Set-Cookie "$out")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "$name" "$weight" "$method" \
    "$path" "$body" "$auth" 200 "$(header Content-Type "$out")" "${cookie:--}" "$out.body" \
    "$work/quiet/v2-$index-web1.body" >> "$expected"
done < "$list"

echo "[$SECONDS s] load"
# --- The load, and what happens during it.
connections=12
echo "load: wrk, $connections connections through haproxy, $duration s"
in_ns lb wrk -t "$connections" -c "$connections" -d "${duration}s" --timeout 30s \
  -s "$top/tests/load/mix.lua" "$lb_url/" -- "$expected" "$work/wrk" > "$work/wrk/wrk.txt" 2>&1 &
wrk_pid=$!
# taken_out NODE: seconds until haproxy lists NODE as DOWN (polled every 50 ms), or "never".
taken_out() {
  local start=$EPOCHREALTIME
  for _ in $(seq 1 200); do
    [[ "$(state)" == *"$1 DOWN"* ]] && { awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; return; }
    sleep 0.05
  done
  echo never
}
sleep 2
as_pg pg1 "$pgbin/pg_ctl" -D "$work/pg1" -m fast -w stop >/dev/null
replica_out=$(taken_out web3)
echo "replica1 stopped: web3 taken out after $replica_out s"
sleep 1.5
kill -9 "$(cat "$work/web2/run/lighttpd.pid")"
node_out=$(taken_out web2)
echo "web2 killed: taken out after $node_out s"
sleep 1
expect "whole-project publish under load" OK "$(publish_version v2)"
wait "$wrk_pid" || { cat "$work/wrk/wrk.txt"; fail "wrk failed"; }

results="$work/wrk/results.txt"
[[ -s "$results" ]] || { cat "$work/wrk/wrk.txt"; fail "wrk wrote no results"; e2e_finish ""; }
read -r _ _ seconds _ total _ mismatches _ connect _ read_errors _ write_errors _ status_errors \
  _ timeouts _ p50 _ p99 _ max < <(grep '^run ' "$results")
printf '%-10s %8s %9s %10s %8s %9s %9s %9s %9s\n' kind answers req/s mismatches second mean_ms \
  p50_ms p99_ms max_ms
while read -r _ kind _ count _ kind_mismatches _ kind_seconds _ mean _ kind_p50 _ kind_p99 _ kind_max; do
  printf '%-10s %8d %9.1f %10d %8d %9s %9s %9s %9s\n' "$kind" "$count" \
    "$(awk -v n="$count" -v s="$seconds" 'BEGIN { print n / s }')" "$kind_mismatches" \
    "$kind_seconds" "$mean" "$kind_p50" "$kind_p99" "$kind_max"
done < <(grep '^kind ' "$results")
printf '%-10s %8d %9.1f %10d %8s %9s %9s %9s %9s\n' all "$total" \
  "$(awk -v n="$total" -v s="$seconds" 'BEGIN { print n / s }')" "$mismatches" - - "$p50" "$p99" "$max"
retries=$(counter wretr) redispatches=$(counter wredis)
echo "(second: answers of the second version; socket errors: connect $connect, read $read_errors, write $write_errors, timeout $timeouts; haproxy retries $retries, redispatches $redispatches)"
expect "no wrong answer: each is an old or a new project's answer, whole" 0 "$mismatches"
expect "no error status reached wrk" 0 "$status_errors"
socket_errors=$((connect + read_errors + write_errors + timeouts))
[[ $socket_errors -le $connections ]] &&
  pass "socket errors ($socket_errors) at most the requests in flight ($connections connections)" ||
  fail "socket errors: $socket_errors, more than the $connections requests in flight"
[[ "$replica_out" != never ]] && pass "Health took web3 out when its replica stopped" ||
  fail "web3 stayed in the pool without its database"
[[ "$node_out" != never ]] && pass "haproxy took the killed web2 out" || fail "web2 stayed in the pool"

# --- Afterwards: web1 serves the new project alone, web3 says why it cannot.
for _ in $(seq 1 40); do [[ "$(state)" == "web1 UP web2 DOWN web3 DOWN " ]] && break; sleep 0.1; done
expect "haproxy holds web1 alone" "web1 UP web2 DOWN web3 DOWN " "$(state)"
index=0
while IFS=$'\t' read -r kind name weight method path body _auth; do
  index=$((index + 1))
  ask "$lb_url" "$method" "$path" "$body" "$work/quiet/after-$index"
  cmp -s "$work/quiet/after-$index.body" "$work/quiet/v2-$index-web1.body" &&
    pass "after: $kind $name answers the new project through haproxy" ||
    fail "after: $kind $name does not answer the new project"
done < "$list"
ask "$(node_url web3)" GET "$srv?Health&Project=Cars/Cars" - "$work/quiet/health-web3"
expect "web3's Health names the connect" "503 FAILED: connect" \
  "$(cat "$work/quiet/health-web3.status") $(cut -c1-15 "$work/quiet/health-web3.body")"
ask "$(node_url web1)" GET "$srv?Health&Project=Cars/Cars" - "$work/quiet/health-web1"
expect "web1's Health" "200 OK: project, connection and statement" \
  "$(cat "$work/quiet/health-web1.status") $(cat "$work/quiet/health-web1.body")"

if [[ -n "$keep" ]]; then
  mkdir -p "$keep"
  cp -r "$work/wrk" "$work/quiet" "$work/haproxy.cfg" "$keep/"
fi
e2e_finish "Cluster checks passed: $total answers through haproxy, $mismatches wrong, $socket_errors socket errors, web3 out after $replica_out s, web2 after $node_out s."
