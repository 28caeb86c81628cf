# Sourced by the tests that need the bundled Cars sample served through lighttpd.
#   start_sample_site BUILD_DIR   serves it from a new temporary folder on a free loopback port;
#                                 sets site_dir, port and search_url, and stops it on exit
# shellcheck shell=bash
# shellcheck source=../support/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"

start_sample_site() {
  e2e_workdir zelto-sample site_dir
  e2e_serve_sample "$1" "$site_dir/site"
  search_url="http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?Table&Project=Cars/Cars"
}
