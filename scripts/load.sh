#!/usr/bin/env bash
# Runs the load test (tests/load/load_test.sh) by hand for longer than the test command does:
# builds what it needs, serves the Cars sample through lighttpd on a free loopback port, and has
# wrk send searches, template pages, row details, pictures and publishes of the same files for
# the given time; prints requests per second and latency per kind, errors, answers that differ
# from a quiet run's, and the peak memory of the CGI processes.
#
#   scripts/load.sh [--build DIR] [--duration SECONDS] [--threads N] [--postgresql] [--keep DIR]
#
# --build     build directory (default build; its programs are built first)
# --duration  how long wrk sends (default 120)
# --threads   wrk threads, one connection each (default 8)
# --postgresql  on a throwaway PostgreSQL server instead of SQLite
# --keep DIR  keep the quiet answers, wrk's results and the memory log in DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=build duration=120 threads=8 keep=() database=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --duration) duration=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --keep) keep=(--keep "$2"); shift 2 ;;
    --postgresql) database=(--postgresql); shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    *) echo "load.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
"$top/scripts/build.sh" "$build" --target zelto_site zelto-load-peak-rss
exec "$top/tests/load/load_test.sh" "$build" --duration "$duration" --threads "$threads" \
  "${database[@]}" "${keep[@]}"
