# Sourced by the tests that need the bundled Cars sample served through lighttpd.
#   start_sample_site BUILD_DIR   serves it from a new temporary folder on a free loopback port;
#                                 sets site_dir, port and search_url, and stops it on exit
# shellcheck shell=bash
site_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

stop_sample_site() {
  if [[ -n "${site_dir:-}" ]]; then
    "$site_top/scripts/serve-sample.sh" stop --base "$site_dir/site" || true
    rm -rf "$site_dir"
  fi
}

start_sample_site() {
  local build=$1 attempt
  site_dir=$(mktemp -d /tmp/zelto-sample-XXXXXX)
  trap stop_sample_site EXIT
  for attempt in $(seq 1 20); do
    port=$(( 20000 + RANDOM % 40000 ))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue  # taken
    if "$site_top/scripts/serve-sample.sh" --build "$build" --base "$site_dir/site" \
         --port "$port" >/dev/null; then
      for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.05
      done
      search_url="http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?Table&Project=Cars/Cars"
      return 0
    fi
    "$site_top/scripts/serve-sample.sh" stop --base "$site_dir/site" || true
  done
  echo "could not serve the sample" >&2
  exit 1
}
