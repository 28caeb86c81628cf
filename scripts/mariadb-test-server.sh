#!/usr/bin/env bash
# A throwaway MariaDB server for tests, on a free loopback port.
#
#   scripts/mariadb-test-server.sh start STATE_DIR   starts a fresh server, writes STATE_DIR/my.env
#   scripts/mariadb-test-server.sh stop  STATE_DIR   stops it and deletes its data (always safe)
#   scripts/mariadb-test-server.sh status STATE_DIR  exit 0 when the server of STATE_DIR answers
#
# The server lives in a new folder /tmp/zelto-my-XXXXXX (data, socket, log), listens on 127.0.0.1
# only, and has one database "zelto" (utf8mb4, the server's default collation
# utf8mb4_general_ci, which compares text without regard to case) on which the account
# 'zelto'@'127.0.0.1', whose password is made up at start, has every right.
# STATE_DIR/my.env (mode 600) holds shell assignments that tests read:
#   ZELTO_MY_HOST, ZELTO_MY_PORT, ZELTO_MY_DATABASE, ZELTO_MY_USER, ZELTO_MY_PASSWORD,
#   ZELTO_MY_SOCKET, ZELTO_MY_DIR
# The administrator account is the one the server creates for the operating-system user that
# started it (root, or the user running the script), reached through the socket only.
# Run as root, the server runs as the mysql user; run as another user, as that user.
# ZELTO_MY_BUFFER_POOL sets the InnoDB buffer pool (default 128M; the benchmark gives it more).
set -Eeuo pipefail

server=${ZELTO_MY_SERVER:-/usr/sbin/mariadbd}
install_db=${ZELTO_MY_INSTALL_DB:-/usr/bin/mariadb-install-db}
client=${ZELTO_MY_CLIENT:-/usr/bin/mariadb}
command=${1:-}
state=${2:-}

usage() {
  echo "usage: $0 start|stop|status STATE_DIR" >&2
  exit 2
}
[[ -n "$command" && -n "$state" ]] || usage

# The account that runs the server and owns its files.
server_user() {
  if [[ $(id -u) -eq 0 ]]; then echo mysql; else id -un; fi
}

# Runs a program as the account that owns the server's files.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u mysql -- "$@"
  else
    "$@"
  fi
}

# The administrator's client on the socket of the server in $1.
admin_sql() {
  local dir=$1; shift
  "$client" --no-defaults --protocol=socket --socket="$dir/sock/mysqld.sock" -u "$(id -un)" "$@"
}

# Port in use by any listener on this machine?
port_in_use() {
  if command -v ss >/dev/null 2>&1; then
    ss -Hltn "sport = :$1" 2>/dev/null | grep -q .
  else
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
  fi
}

# Stops the server whose folder is $1 (its pid file names it) and waits for it to end.
stop_dir() {
  local dir=$1 pid=""
  [[ -f "$dir/sock/mysqld.pid" ]] && pid=$(cat "$dir/sock/mysqld.pid" 2>/dev/null || true)
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  local waited
  for waited in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

stop_server() {
  local env_file="$state/my.env"
  [[ -f "$env_file" ]] || return 0
  local ZELTO_MY_DIR=""
  # shellcheck disable=SC1090
  source "$env_file"
  if [[ "$ZELTO_MY_DIR" == /tmp/zelto-my-* ]]; then
    stop_dir "$ZELTO_MY_DIR"
    rm -rf "$ZELTO_MY_DIR"
  fi
  rm -f "$env_file"
}

start_server() {
  if [[ ! -x "$server" || ! -x "$install_db" || ! -x "$client" ]]; then
    echo "MariaDB is not installed ($server, $install_db or $client missing)." >&2
    echo "Install it with: apt-get install -y mariadb-server mariadb-client" >&2
    exit 1
  fi
  if [[ $(id -u) -eq 0 ]] && ! id mysql >/dev/null 2>&1; then
    echo "Running as root needs the mysql user (from the mariadb-server package) to run the server." >&2
    exit 1
  fi
  mkdir -p "$state"
  stop_server  # a server left behind by an interrupted run of the same build

  local dir owner
  dir=$(mktemp -d /tmp/zelto-my-XXXXXX)
  chmod 755 "$dir"
  owner=$(server_user)
  install -d -m 700 -o "$owner" "$dir/data"
  install -d -m 755 -o "$owner" "$dir/sock" "$dir/log"

  # Clean up everything if any later step fails.
  trap 'stop_dir "$dir"; rm -rf "$dir"' ERR

  # Small logs and no flushing to disk: the data is thrown away anyway.
  local options=(--no-defaults "--datadir=$dir/data" --innodb-log-file-size=8M
                 --innodb-buffer-pool-size="${ZELTO_MY_BUFFER_POOL:-128M}"
                 --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0
                 --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci)
  local as_user=()
  [[ $(id -u) -eq 0 ]] && as_user=(--user=mysql)
  if ! "$install_db" "${options[@]}" "${as_user[@]}" --skip-test-db \
      --auth-root-authentication-method=socket --auth-root-socket-user="$(id -un)" \
      >"$dir/log/install.log" 2>&1; then
    cat "$dir/log/install.log" >&2
    false
  fi

  local port="" attempt candidate pid
  for attempt in $(seq 1 20); do
    if [[ ! -d "$dir/log" ]]; then
      echo "the server's folder $dir was removed while it started" >&2
      break
    fi
    candidate=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$candidate" && continue
    as_owner "$server" "${options[@]}" --port="$candidate" --bind-address=127.0.0.1 \
      --socket="$dir/sock/mysqld.sock" --pid-file="$dir/sock/mysqld.pid" \
      --log-error="$dir/log/server.log" --skip-name-resolve --skip-log-bin \
      </dev/null >>"$dir/log/start.log" 2>&1 &
    pid=$!
    local waited
    for waited in $(seq 1 300); do
      if admin_sql "$dir" -e "SELECT 1" >/dev/null 2>&1; then
        port=$candidate
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [[ -n "$port" ]] && break
    stop_dir "$dir"
  done
  if [[ -z "$port" ]]; then
    echo "MariaDB did not start; last server log:" >&2
    tail -n 20 "$dir/log/start.log" "$dir/log/server.log" >&2 || true
    false
  fi

  local password
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 20)
  [[ -n "$password" ]] || password=$(date +%s%N | sha256sum | head -c 20)
  # The password is a literal inside single quotes; it holds only letters and digits.
  admin_sql "$dir" -e "CREATE DATABASE zelto CHARACTER SET utf8mb4;
    CREATE USER 'zelto'@'127.0.0.1' IDENTIFIED BY '$password';
    GRANT ALL ON zelto.* TO 'zelto'@'127.0.0.1';"

  local env_file="$state/my.env"
  ( umask 077
    {
      echo "ZELTO_MY_HOST=127.0.0.1"
      echo "ZELTO_MY_PORT=$port"
      echo "ZELTO_MY_DATABASE=zelto"
      echo "ZELTO_MY_USER=zelto"
      echo "ZELTO_MY_PASSWORD=$password"
      echo "ZELTO_MY_SOCKET=$dir/sock/mysqld.sock"
      echo "ZELTO_MY_DIR=$dir"
    } > "$env_file.tmp"
    mv "$env_file.tmp" "$env_file" )
  trap - ERR
  echo "MariaDB listening on 127.0.0.1:$port (state in $env_file)"
}

status_server() {
  local env_file="$state/my.env"
  [[ -f "$env_file" ]] || { echo "not running"; return 1; }
  local ZELTO_MY_DIR="" ZELTO_MY_PORT=""
  # shellcheck disable=SC1090
  source "$env_file"
  admin_sql "$ZELTO_MY_DIR" -e "SELECT 1" >/dev/null 2>&1 && echo "running on port $ZELTO_MY_PORT"
}

# A start that fails is tried twice more, each time in a new folder.
start_with_retries() {
  local try
  for try in 1 2 3; do
    if (start_server); then return 0; fi
    echo "MariaDB start $try of 3 failed" >&2
  done
  return 1
}

case "$command" in
  start) start_with_retries ;;
  stop) stop_server ;;
  status) status_server ;;
  *) usage ;;
esac
