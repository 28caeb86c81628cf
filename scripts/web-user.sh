# Sourced by the scripts that start a web server: the unprivileged user it runs as when they are
# started as root (the Debian web server's www-data, else nobody), and whether that user can reach
# a path.
#   zelto_web_user          prints the user: www-data, else nobody
#   zelto_web_can USER TEST PATH   true when USER passes `test TEST PATH` (-r read, -x enter, -w write)
# shellcheck shell=bash
zelto_web_user() {
  if id -u www-data >/dev/null 2>&1; then echo www-data; else echo nobody; fi
}

zelto_web_can() {
  runuser -u "$1" -- test "$2" "$3" 2>/dev/null
}
