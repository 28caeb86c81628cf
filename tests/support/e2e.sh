# Sourced by the end-to-end test scripts: a work directory removed on exit, lighttpd started on a
# free loopback port (through scripts/serve.sh or scripts/serve-sample.sh) and stopped on exit,
# and checks that count their failures.
#
#   e2e_workdir STEM [VAR]        makes /tmp/STEM-XXXXXX (others may enter it, not list it), sets
#                                 VAR (default work) to it; removed on exit
#   e2e_on_exit COMMAND...        runs COMMAND on exit (before the servers stop), last first
#   e2e_port_is_free PORT         true when nothing listens on 127.0.0.1:PORT
#   e2e_listen START STOP         up to 20 times: a free port into $port, runs START (a command
#                                 that starts a server there) and waits until the port answers;
#                                 runs STOP after a failed attempt; false when none worked
#   e2e_serve BASE SERVE-ARGS...  scripts/serve.sh with --base BASE, the arguments given and
#                                 --port on a free port (sets port); the server stops on exit
#   e2e_serve_sample BUILD BASE   the same with scripts/serve-sample.sh (the bundled Cars site)
#   e2e_stop BASE                 stops the server of BASE now
#   e2e_web_writable DIR...       lets the web server's user write in DIR (started as root, the
#                                 web server and the programs run as www-data, else nobody)
#   pass LABEL / fail LABEL       count and print one check's outcome
#   expect LABEL EXPECTED GOT     passes when GOT equals EXPECTED
#   check_body LABEL EXPECTED CURL-ARGS...   the body fetched with curl must equal EXPECTED
#   e2e_fetch CURL-ARGS...        leaves the header block in $head (without CRs), its first line
#                                 in $status, and the body in $body
#   expect_has LABEL TEXT / expect_not LABEL TEXT   $body holds TEXT / does not hold it
#   e2e_finish MESSAGE            exits 1 after the count of failed checks, or prints MESSAGE
# shellcheck shell=bash
e2e_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../scripts/web-user.sh
source "$e2e_top/scripts/web-user.sh"
failures=0
e2e_exit_commands=()
e2e_served=()
e2e_workdirs=()

e2e_cleanup() {
  local i base dir
  for ((i = ${#e2e_exit_commands[@]} - 1; i >= 0; i--)); do eval "${e2e_exit_commands[i]}" || true; done
  for base in "${e2e_served[@]}"; do "$e2e_top/scripts/serve.sh" stop --base "$base" || true; done
  for dir in "${e2e_workdirs[@]}"; do rm -rf "$dir"; done
}
trap e2e_cleanup EXIT

e2e_workdir() {
  local made
  made=$(mktemp -d "/tmp/$1-XXXXXX")
  # Started as root, the web server runs as an unprivileged user, who must be able to enter it.
  chmod 0711 "$made"
  e2e_workdirs+=("$made")
  printf -v "${2:-work}" '%s' "$made"
}

e2e_web_writable() {
  [[ $(id -u) -eq 0 ]] || return 0
  local user
  user=$(zelto_web_user)
  chown -R "$user:$(id -gn "$user")" "$@"
}

e2e_on_exit() { e2e_exit_commands+=("$(printf '%q ' "$@")"); }

e2e_port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

e2e_listen() {
  local start=$1 stop=$2 _attempt _wait
  for _attempt in $(seq 1 20); do
    port=$(( 20000 + RANDOM % 40000 ))
    e2e_port_is_free "$port" || continue
    if "$start"; then
      for _wait in $(seq 1 100); do e2e_port_is_free "$port" || return 0; sleep 0.05; done
    fi
    "$stop" || true
  done
  return 1
}

e2e_serve() {
  local base=$1; shift
  e2e_serve_with "$base" "$e2e_top/scripts/serve.sh" --base "$base" "$@"
}

e2e_serve_sample() {
  local build=$1 base=$2
  e2e_serve_with "$base" "$e2e_top/scripts/serve-sample.sh" --build "$build" --base "$base"
}

# e2e_serve_with BASE COMMAND...: runs COMMAND --port PORT on a free port; stops BASE on failure.
e2e_serve_with() {
  local base=$1; shift
  e2e_serve_command=("$@")
  e2e_serve_base=$base
  [[ " ${e2e_served[*]} " == *" $base "* ]] || e2e_served+=("$base")
  if ! e2e_listen e2e_serve_start e2e_serve_stop; then
    echo "could not start lighttpd; last error log:" >&2
    tail -n 20 "$base/log/error.log" >&2 2>/dev/null || true
    exit 1
  fi
}
e2e_serve_start() { "${e2e_serve_command[@]}" --port "$port" >/dev/null; }
e2e_serve_stop() { e2e_stop "$e2e_serve_base"; }

e2e_stop() { "$e2e_top/scripts/serve.sh" stop --base "$1" || true; }

pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

expect() {
  if [[ "$3" == "$2" ]]; then pass "$1"; else fail "$1: expected $(printf '%q' "$2"), got $(printf '%q' "$3")"; fi
}

check_body() {
  local label=$1 expected=$2 got; shift 2
  got=$(curl -sS --max-time 20 "$@"; printf x)
  expect "$label" "$expected" "${got%x}"
}

e2e_fetch() {
  local answer
  answer=$(curl -sS --max-time 30 -i "$@" | tr -d '\r'; printf x)
  answer=${answer%x}
  head=${answer%%$'\n\n'*}
  status=${head%%$'\n'*}
  body=${answer#*$'\n\n'}
}

expect_has() { if [[ "$body" == *"$2"* ]]; then pass "$1"; else fail "$1: no $(printf '%q' "$2")"; fi; }
expect_not() { if [[ "$body" == *"$2"* ]]; then fail "$1: found $(printf '%q' "$2")"; else pass "$1"; fi; }

e2e_finish() {
  if [[ $failures -ne 0 ]]; then echo "$failures check(s) failed"; exit 1; fi
  echo "$1"
}
