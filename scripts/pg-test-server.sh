#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server for tests, on a free loopback port.
#
#   scripts/pg-test-server.sh start STATE_DIR   starts a fresh server and writes STATE_DIR/pg.env
#   scripts/pg-test-server.sh stop  STATE_DIR   stops it and deletes its data (always safe to call)
#   scripts/pg-test-server.sh status STATE_DIR  exit 0 when the server of STATE_DIR answers
#
# The server lives in a new folder /tmp/zelto-pg-XXXXXX (data, socket, log), listens on 127.0.0.1
# only, and has one database "zelto" owned by the role "zelto" whose password is made up at start;
# its host rules refuse every connection to the database "zelto_refused".
# STATE_DIR/pg.env (mode 600) holds shell assignments that tests read:
#   ZELTO_PG_HOST, ZELTO_PG_PORT, ZELTO_PG_DATABASE, ZELTO_PG_USER, ZELTO_PG_PASSWORD, ZELTO_PG_DIR
# Run as root, the server programs run as the postgres user (initdb refuses root); run as another
# user, they run as that user.
set -Eeuo pipefail

bin=${ZELTO_PG_BIN:-/usr/lib/postgresql/15/bin}
command=${1:-}
state=${2:-}

usage() {
  echo "usage: $0 start|stop|status STATE_DIR" >&2
  exit 2
}
[[ -n "$command" && -n "$state" ]] || usage

# Runs a server program as the account that owns the cluster.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# Port in use by any listener on this machine?
port_in_use() {
  if command -v ss >/dev/null 2>&1; then
    ss -Hltn "sport = :$1" 2>/dev/null | grep -q .
  else
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
  fi
}

stop_server() {
  local env_file="$state/pg.env"
  [[ -f "$env_file" ]] || return 0
  local ZELTO_PG_DIR=""
  # shellcheck disable=SC1090
  source "$env_file"
  if [[ -n "$ZELTO_PG_DIR" && -d "$ZELTO_PG_DIR/data" ]]; then
    as_owner "$bin/pg_ctl" -D "$ZELTO_PG_DIR/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
      as_owner "$bin/pg_ctl" -D "$ZELTO_PG_DIR/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  if [[ "$ZELTO_PG_DIR" == /tmp/zelto-pg-* ]]; then
    rm -rf "$ZELTO_PG_DIR"
  fi
  rm -f "$env_file"
}

start_server() {
  if [[ ! -x "$bin/initdb" || ! -x "$bin/pg_ctl" ]]; then
    echo "PostgreSQL 15 is not installed ($bin/initdb missing)." >&2
    echo "Install it with: apt-get install -y postgresql-15" >&2
    exit 1
  fi
  if [[ $(id -u) -eq 0 ]] && ! id postgres >/dev/null 2>&1; then
    echo "Running as root needs the postgres user (from the postgresql-15 package) to run the server." >&2
    exit 1
  fi
  mkdir -p "$state"
  stop_server  # a server left behind by an interrupted run of the same build

  local dir owner
  dir=$(mktemp -d /tmp/zelto-pg-XXXXXX)
  chmod 755 "$dir"
  owner=$(id -un)
  [[ $(id -u) -eq 0 ]] && owner=postgres
  install -d -m 700 -o "$owner" "$dir/data"
  install -d -m 755 -o "$owner" "$dir/sock" "$dir/log"

  # Clean up everything if any later step fails.
  trap 'as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true; rm -rf "$dir"' ERR

  local password
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20)
  [[ -n "$password" ]] || password=$(date +%s%N | sha256sum | head -c 20)
  local pwfile="$dir/pw"
  printf '%s\n' "$password" > "$pwfile"
  chown "$owner" "$pwfile"
  chmod 600 "$pwfile"

  if ! as_owner "$bin/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 --pwfile="$pwfile" >"$dir/log/initdb.log" 2>&1; then
    cat "$dir/log/initdb.log" >&2
    false
  fi
  rm -f "$pwfile"
  # The host rules turn every client of the database "zelto_refused" away: tests of a server that
  # refuses a connection use it.
  as_owner sh -c 'f=$1/pg_hba.conf; { echo "host zelto_refused all 127.0.0.1/32 reject";
                                     cat "$f"; } > "$f.new" && chmod 600 "$f.new" && mv "$f.new" "$f"' \
    sh "$dir/data"

  local port="" attempt candidate
  for attempt in $(seq 1 20); do
    candidate=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$candidate" && continue
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/log/server.log" -w -t 60 \
        -o "-p $candidate -k $dir/sock -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" \
        start >/dev/null 2>&1; then
      port=$candidate
      break
    fi
  done
  if [[ -z "$port" ]]; then
    echo "PostgreSQL did not start; last server log:" >&2
    tail -n 20 "$dir/log/server.log" >&2 || true
    false
  fi

  # The role's password is a literal inside single quotes; it holds only letters and digits.
  as_owner "$bin/psql" -X -q -h "$dir/sock" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE zelto LOGIN PASSWORD '$password'" \
    -c "CREATE DATABASE zelto OWNER zelto ENCODING 'UTF8'" >/dev/null

  local env_file="$state/pg.env"
  ( umask 077
    {
      echo "ZELTO_PG_HOST=127.0.0.1"
      echo "ZELTO_PG_PORT=$port"
      echo "ZELTO_PG_DATABASE=zelto"
      echo "ZELTO_PG_USER=zelto"
      echo "ZELTO_PG_PASSWORD=$password"
      echo "ZELTO_PG_DIR=$dir"
    } > "$env_file.tmp"
    mv "$env_file.tmp" "$env_file" )
  trap - ERR
  echo "PostgreSQL listening on 127.0.0.1:$port (state in $env_file)"
}

status_server() {
  local env_file="$state/pg.env"
  [[ -f "$env_file" ]] || { echo "not running"; return 1; }
  # shellcheck disable=SC1090
  source "$env_file"
  "$bin/pg_isready" -q -h 127.0.0.1 -p "$ZELTO_PG_PORT" && echo "running on port $ZELTO_PG_PORT"
}

case "$command" in
  start) start_server ;;
  stop) stop_server ;;
  status) status_server ;;
  *) usage ;;
esac
