#!/usr/bin/env bash
# The Debian package end to end: scripts/package.sh builds it; its contents, control data and
# conffiles are checked and lintian finds no error. As root (in a container) it is then installed
# into this machine: the rights of its directories, the sample (made by the installation, and
# again with the installed tools), the lighttpd snippet enabled in a lighttpd of this test's own on
# a free loopback port, running as the web server's user, searches and a publishing conversation
# through the installed programs, an installation over it, and what removing and purging leave.
# A machine that already has the package or its data is left alone (the test is skipped after the
# lintian check); runs on one machine take turns.
#   tests/package/package_test.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
# shellcheck source=../support/e2e.sh
source "$top/tests/support/e2e.sh"
# shellcheck source=../support/upload.sh
source "$top/tests/support/upload.sh"
check() { if eval "$2"; then pass "$1"; else fail "$1"; fi; }
finish() {
  if [[ $failures -ne 0 ]]; then echo "$failures check(s) failed"; exit 1; fi
  echo "all package checks passed"
  exit "${1:-0}"
}

# --- The package file.
deb=$("$top/scripts/package.sh" "$build")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
check "package file named zelto_VERSION_ARCH.deb in the build tree" \
  '[[ "$deb" == "$build/zelto_${version}_$arch.deb" && -f "$deb" ]]'
control=$(dpkg-deb -f "$deb" Package Version Architecture)
printf -v expected 'Package: zelto\nVersion: %s\nArchitecture: %s' "$version" "$arch"
check "control: package, version, architecture" '[[ "$control" == "$expected" ]]'
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libsqliteodbc odbcinst libc6; do
  check "depends on $needed" '[[ ", $depends," == *", $needed"[\ ,]* ]]'
done

# Every entry as "MODE OWNER PATH".
contents=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
programs=(usr/lib/cgi-bin/zelto/ZeltoSrv.exe usr/lib/cgi-bin/zelto/ZeltoPub.exe
          usr/bin/zelto-project usr/bin/zelto-account usr/lib/zelto/zelto-sample-cars
          usr/share/zelto/sample/make-sample.sh usr/share/zelto/sample/install-sample)
files=(usr/share/zelto/ZeltoGraphics/zbutton.gif usr/share/zelto/ZeltoGraphics/missing.gif
       usr/share/zelto/ZeltoGraphics/generic.gif usr/share/zelto/ZeltoGraphics/r7rback.gif
       usr/share/zelto/ZeltoGraphics/dot_red.gif
       usr/share/zelto/sample/cars-design.json usr/share/zelto/sample/colours-map.json
       usr/share/zelto/sample/detail.htz usr/share/zelto/sample/cars.htz
       usr/share/zelto/sample/cars.css usr/share/zelto/sample/header.htm
       etc/zelto/zelto.conf etc/lighttpd/conf-available/50-zelto.conf
       etc/apache2/conf-available/zelto.conf etc/lighttpd/conf-available/51-zelto-fastcgi.conf
       etc/apache2/conf-available/zelto-fcgid.conf etc/nginx/snippets/zelto-fastcgi.conf
       etc/nginx/snippets/zelto-fastcgi-params.conf lib/systemd/system/zelto-fastcgi@.socket
       lib/systemd/system/zelto-fastcgi@.service
       usr/share/man/man1/zelto-project.1.gz usr/share/man/man1/zelto-account.1.gz
       usr/share/man/man8/ZeltoSrv.8.gz
       usr/share/man/man8/ZeltoPub.8.gz
       usr/share/doc/zelto/copyright usr/share/doc/zelto/changelog.gz
       usr/share/doc/zelto/README.Debian.gz)
for grade in 1 2 3 4 5; do files+=("usr/share/zelto/ZeltoIcons/grade$grade.gif"); done
for path in "${programs[@]}"; do
  check "program $path" 'grep -qxF -- "-rwxr-xr-x root/root ./$path" <<<"$contents"'
done
for path in "${files[@]}"; do
  check "file $path" 'grep -qxF -- "-rw-r--r-- root/root ./$path" <<<"$contents"'
done
check "everything owned by root" '! grep -v " root/root " <<<"$contents"'
check "nothing under /usr/local, /var, /srv, /home" '! grep -E " \./(usr/local|var|srv|home)/" <<<"$contents"'
conffiles=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | sort)
etc_files=$(grep '^-' <<<"$contents" | awk '{ print $3 }' | sed -n 's|^\./etc/|/etc/|p' | sort)
check "every file under /etc is a conffile, and only those" '[[ -n "$conffiles" && "$conffiles" == "$etc_files" ]]'
extract=$(mktemp -d /tmp/zelto-package-x-XXXXXX)
dpkg-deb -x "$deb" "$extract"
apache="$extract/etc/apache2/conf-available/zelto.conf"
check "Apache snippet puts ZeltoPub behind Require valid-user" \
  'sed -n "/<Files \"ZeltoPub.exe\">/,/<\/Files>/p" "$apache" | grep -q "Require valid-user"'
check "lighttpd snippet names what it depends on" \
  'grep -q "^# -\*- depends: auth, setenv, cgi -\*-$" "$extract/etc/lighttpd/conf-available/50-zelto.conf"'
check "lighttpd FastCGI snippet names what it depends on" \
  'grep -q "^# -\*- depends: auth, setenv, fastcgi -\*-$" "$extract/etc/lighttpd/conf-available/51-zelto-fastcgi.conf"'
check "nginx snippet puts ZeltoPub behind a login" \
  'sed -n "/location = \/cgi-bin\/zelto\/ZeltoPub.exe/,/}/p" "$extract/etc/nginx/snippets/zelto-fastcgi.conf" | grep -q "auth_basic_user_file /etc/zelto/publishers.htpasswd;"'
check "Apache FastCGI snippet puts ZeltoPub behind Require valid-user" \
  'sed -n "/<Files \"ZeltoPub.exe\">/,/<\/Files>/p" "$extract/etc/apache2/conf-available/zelto-fcgid.conf" | grep -q "Require valid-user"'
rm -rf "$extract"

# --- lintian.
if lintian_output=$(lintian --fail-on error "$deb" 2>&1); then
  pass "lintian reports no error"
else
  fail "lintian:"
fi
grep -v 'running with root privileges' <<<"$lintian_output" | sed 's/^/  lintian: /' || true

# --- Installed into this machine.
if [[ $(id -u) -ne 0 ]]; then
  echo "not root: the package is not installed"
  finish
fi
exec 9>/tmp/zelto-package-test.lock
flock -w 900 9 || { fail "another package test holds /tmp/zelto-package-test.lock"; finish; }
if dpkg-query -W zelto >/dev/null 2>&1 || [[ -e /var/lib/zelto || -e /etc/zelto ]]; then
  echo "this machine has the zelto package or its data: the install steps are skipped"
  finish 77
fi
had_apache_dir=0
[[ -d /etc/apache2 ]] && had_apache_dir=1
# The statuses of the packages the project needs, to compare after the purge.
listed_statuses() {
  local package
  for package in $(grep -Ev '^\s*(#|$)' "$top/scripts/packages.txt"); do
    printf '%s %s\n' "$package" "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)"
  done
}
statuses_before=$(listed_statuses)

work=$(mktemp -d /tmp/zelto-package-XXXXXX)
chmod 755 "$work"
installed=0
cleanup() {
  if [[ -f "$work/run/lighttpd.pid" ]]; then kill "$(cat "$work/run/lighttpd.pid")" 2>/dev/null || true; fi
  if [[ $installed -eq 1 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=300 zelto >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
e2e_on_exit cleanup
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=300 "$@"; }

installed=1
if apt_get install --no-install-recommends "$deb" > "$work/install.log" 2>&1; then
  pass "apt-get install of the package file"
else
  fail "apt-get install:"; cat "$work/install.log"; finish
fi
# expect_owner LABEL PATH "USER:GROUP MODE" (a pattern)
expect_owner() {
  local got
  got=$(stat -c '%U:%G %a' "$2" 2>&1)
  if [[ "$got" == $3 ]]; then pass "$1"; else fail "$1: $2 is $got"; fi
}
for path in "${programs[@]}" "${files[@]}"; do
  [[ -f "/$path" ]] || fail "not installed: /$path"
done
# Nothing is enabled: the installation says in two lines what to enable.
check "the installation says what to enable" \
  'grep -q "^zelto: to serve it, enable a web server.s snippet: lighty-enable-mod zelto" "$work/install.log" &&
   grep -q "^zelto: (or a2enmod cgid && a2enconf zelto" "$work/install.log"'
check "the packaged configuration explains Escape Database Values" \
  'grep -q "^Escape Database Values = 0" /etc/zelto/zelto.conf && grep -q "onerror" /etc/zelto/zelto.conf'
check "README.Debian tells how to add a data source" \
  'zcat /usr/share/doc/zelto/README.Debian.gz | grep -q "Adding a data source"'
check "ZeltoSrv(8) has a section on data sources" \
  'zcat /usr/share/man/man8/ZeltoSrv.8.gz | grep -q "^.SH DATA SOURCES"'
expect_owner "configuration readable by the web server's group only" /etc/zelto/zelto.conf "root:www-data 640"
expect_owner "project directory owned by www-data, 750" /var/lib/zelto/projects "www-data:www-data 750"
expect_owner "ODBC directory owned by www-data, 750" /var/lib/zelto/odbc "www-data:www-data 750"
expect_owner "data-source file owned by www-data, 640" /var/lib/zelto/odbc/odbc.ini "www-data:www-data 640"
check "the ODBC directory's drivers are the system's" '[[ "$(readlink /var/lib/zelto/odbc/odbcinst.ini)" == /etc/odbcinst.ini ]]'
for dir in htdocs/ZeltoIcons htdocs/graphics htdocs/zprojects; do
  expect_owner "$dir owned by www-data, 755" "/var/lib/zelto/$dir" "www-data:www-data 755"
done
check "stock grade icons where published icons go" 'cmp -s /usr/share/zelto/ZeltoIcons/grade3.gif /var/lib/zelto/htdocs/ZeltoIcons/grade3.gif'

# The sample: made by the first installation, and made again by the installed tools as the web
# server's user.
check "the first installation made the sample" '[[ -f /var/lib/zelto/projects/Cars/Cars.zlt ]]'
rm -rf /var/lib/zelto/projects/Cars
if /usr/share/zelto/sample/install-sample > "$work/sample.log" 2>&1; then
  pass "install-sample"
else
  fail "install-sample:"; cat "$work/sample.log"
fi
expect_owner "sample project owned by www-data" /var/lib/zelto/projects/Cars/Cars.zlt "www-data:www-data *"
check "the installed designer tool reads the sample project" \
  '/usr/bin/zelto-project dump /var/lib/zelto/projects/Cars/Cars.zlt | grep "\"dataSource\": \"ZeltoCars\"" >/dev/null'
check "sample data source in the server's data-source file" 'grep -qx "\[ZeltoCars\]" /var/lib/zelto/odbc/odbc.ini'
expect_owner "data-source file keeps its owner" /var/lib/zelto/odbc/odbc.ini "www-data:www-data 640"

# Publisher accounts: the web server's (htpasswd) and the program's own (zelto-account).
password='Pass-word.1'
salt=$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
perl -e 'print "tester:", crypt($ARGV[0], "\$6\$$ARGV[1]\$"), "\n"' "$password" "$salt" > /etc/zelto/publishers.htpasswd
chown root:www-data /etc/zelto/publishers.htpasswd
chmod 640 /etc/zelto/publishers.htpasswd
has_account=0
if [[ -x /usr/bin/zelto-account ]]; then
  has_account=1
  if printf '%s\n' "$password" | /usr/bin/zelto-account tester > "$work/account.log" 2>&1; then
    pass "zelto-account adds an account"
  else
    fail "zelto-account:"; cat "$work/account.log"
  fi
  check "account in the configuration" 'grep -q "^tester *= *\\$" /etc/zelto/zelto.conf'
  expect_owner "configuration keeps its rights" /etc/zelto/zelto.conf "root:www-data 640"
fi

# --- The FastCGI pool's units: installed, not enabled, and sound to systemd.
check "the FastCGI units are not enabled" \
  '! ls /etc/systemd/system/*.wants/zelto-fastcgi@* >/dev/null 2>&1'
if command -v systemd-analyze >/dev/null; then
  mkdir -p "$work/units"
  for unit in socket service; do
    sed 's/%i/ZeltoSrv/g' "/lib/systemd/system/zelto-fastcgi@.$unit" > "$work/units/zelto-fastcgi@ZeltoSrv.$unit"
  done
  check "systemd finds nothing wrong in the FastCGI units" \
    '[[ -z "$(systemd-analyze verify --man=no "$work/units/zelto-fastcgi@ZeltoSrv.socket" "$work/units/zelto-fastcgi@ZeltoSrv.service" 2>&1)" ]]'
fi

# --- lighttpd with the snippet enabled as lighty-enable-mod enables it: the snippet and the
# modules its depends line names, included in the order of their file names.
available=/etc/lighttpd/conf-available
snippet="$available/50-zelto.conf"
enabled=("$snippet")
for module in $(sed -n 's/^# -\*- depends: \(.*\) -\*-$/\1/p' "$snippet" | tr ',' ' '); do
  enabled+=("$(ls "$available"/[0-9][0-9]-"$module".conf)")
done
mkdir -p "$work/htdocs" "$work/run" "$work/log" "$work/tmp"
chown www-data:www-data "$work/tmp" "$work/log"
# Starts lighttpd on $port with the enabled snippets, as the web server's user.
start_lighttpd() {
  {
    echo "server.bind = \"127.0.0.1\""
    echo "server.port = $port"
    echo "server.username = \"www-data\""
    echo "server.groupname = \"www-data\""
    echo "server.document-root = \"$work/htdocs\""
    echo "server.pid-file = \"$work/run/lighttpd.pid\""
    echo "server.errorlog = \"$work/log/error.log\""
    echo "server.upload-dirs = ( \"$work/tmp\" )"
    echo 'server.modules = ( "mod_indexfile", "mod_access", "mod_alias", "mod_redirect" )'
    echo 'mimetype.assign = ( ".gif" => "image/gif", ".html" => "text/html" )'
    printf 'include "%s"\n' $(printf '%s\n' "${enabled[@]}" | sort -t/ -k5)
  } > "$work/lighttpd.conf"
  lighttpd -f "$work/lighttpd.conf" 2>>"$work/log/start.log" 9>&-
}
stop_lighttpd() {
  if [[ -f "$work/run/lighttpd.pid" ]]; then kill "$(cat "$work/run/lighttpd.pid")" 2>/dev/null || true; fi
}
started=0
e2e_listen start_lighttpd stop_lighttpd && started=1
if [[ $started -eq 1 ]]; then pass "lighttpd serves the enabled snippet on 127.0.0.1:$port"; else
  fail "lighttpd did not start:"; cat "$work/log/"*.log "$work/lighttpd.conf"; finish; fi

site="http://127.0.0.1:$port"
cgi="$site/cgi-bin/zelto"
e2e_fetch "$cgi/ZeltoSrv.exe?Table&Project=Cars/Cars"
check "search page answers 200" '[[ "$status" == "HTTP/1.1 200 OK" ]]'
check "search form of the sample" '[[ "$body" == *"<th align=center colspan=8>Find a used car</th></tr>"* ]]'
e2e_fetch --data 'Project=Cars%2FCars&Make=Honda&Price=9000&Colour=RED&RI_Price=Most' "$cgi/ZeltoSrv.exe?Table"
check "a search ranks a red Honda first" \
  '[[ "$(grep -m1 "RowDetail" <<<"$body")" == *"<IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0> Honda</td>"*"> Red</td>"* ]]'
check "twenty ranked rows" '[[ $(grep -c "<td align=center><A HREF=\"ZeltoSrv.exe?RowDetail" <<<"$body") -eq 20 ]]'
e2e_fetch "$cgi/ZeltoSrv.exe?Template&Page=cars&Project=Cars/Cars&Make=Honda&Price=9000"
check "the sample's template page lists ranked cars" '[[ "$status" == "HTTP/1.1 200 OK" && "$body" == *"Honda"* && "$body" == *"/ZeltoIcons/grade1.gif"* ]]'
check "the template page's style sheet served" \
  '[[ "$(curl -sS --max-time 10 -o /dev/null -w "%{http_code}" "$site/zprojects/Cars/cars.css")" == 200 ]]'
for picture in ZeltoIcons/grade1.gif ZeltoGraphics/zbutton.gif ZeltoGraphics/missing.gif; do
  check "$picture served" '[[ "$(curl -sS --max-time 10 "$site/$picture" | head -c 6)" == GIF8?a ]]'
done

# The publisher: behind the web server's authentication, then its own.
location="/var/lib/zelto/projects,/var/lib/zelto/htdocs,/ZeltoIcons/,/ZeltoGraphics/,/graphics/,/zprojects"
e2e_fetch "$cgi/ZeltoPub.exe?Location&Dir=all"
check "publisher refused without a web server account" '[[ "$status" == "HTTP/1.1 401 Unauthorized" ]]'
e2e_fetch -u "tester:wrong" "$cgi/ZeltoPub.exe?Location&Dir=all"
check "publisher refused with a wrong password" '[[ "$status" == "HTTP/1.1 401 Unauthorized" ]]'
e2e_fetch -u "tester:$password" "$cgi/ZeltoPub.exe?Location&Dir=all"
check "publisher Location with the account: the package's directories" '[[ "$body" == "$location" ]]'

# A publishing conversation as the design tool holds it: the sample's files as a new project
# "Shop", a graphic and an icon, a data source; then the published project is searched.
# publish PROJECT TYPE LOCALFILE FILE [ACCOUNT-PASSWORD]: leaves the answer in $body.
publish() {
  zelto_publish_body --name "${3##*\\}" --size "$4" "projectname=$1" username=tester \
    "password=${5:-$password}" "localfile=$3" "type=$2" > "$work/upload.txt"
  e2e_fetch -u "tester:$password" --data-binary "@$work/upload.txt" "$cgi/ZeltoPub.exe?Publish"
}
cars=/var/lib/zelto/projects/Cars
publish Shop project 'C:\design\Cars.zlt' "$cars/Cars.zlt" "not the password"
check "Publish with a wrong account password is refused" '[[ "$body" == ERROR1420 && ! -e /var/lib/zelto/projects/Shop/Cars.zlt ]]'
publish Shop project 'C:\design\Cars.zlt' "$cars/Cars.zlt"
check "Publish the project file" '[[ "$body" == OK ]] && cmp -s "$cars/Cars.zlt" /var/lib/zelto/projects/Shop/Cars.zlt'
publish Shop valuemap 'C:\design\colours.zlm' "$cars/colours.zlm"
check "Publish the value map" '[[ "$body" == OK ]] && cmp -s "$cars/colours.zlm" /var/lib/zelto/projects/Shop/colours.zlm'
publish Shop ROWDETAIL 'C:\design\detail.htz' "$cars/detail.htz"
check "Publish the row-detail page" '[[ "$body" == OK ]]'
expect_owner "published files belong to www-data" /var/lib/zelto/projects/Shop/Cars.zlt "www-data:www-data *"
publish Shop GRAPHIC 'C:\design\shop.gif' /usr/share/zelto/ZeltoGraphics/generic.gif
check "Publish a graphic" '[[ "$body" == OK ]]'
check "the published graphic is served as /graphics/" \
  'cmp -s <(curl -sS --max-time 10 "$site/graphics/shop.gif") /usr/share/zelto/ZeltoGraphics/generic.gif'
publish Shop icon 'C:\design\shop1.gif' /usr/share/zelto/ZeltoGraphics/zbutton.gif
check "the published icon is served as /ZeltoIcons/" \
  'cmp -s <(curl -sS --max-time 10 "$site/ZeltoIcons/shop1.gif") /usr/share/zelto/ZeltoGraphics/zbutton.gif'
e2e_fetch -u "tester:$password" "$cgi/ZeltoPub.exe?ProjectNames"
check "ProjectNames lists both projects" '[[ "$body" == *$'"'"'Cars\t'"'"'* && "$body" == *$'"'"'Shop\t'"'"'* ]]'
e2e_fetch -u "tester:$password" "$cgi/ZeltoPub.exe?DSNexists&DataSource=ZeltoCars"
check "DSNexists finds the sample's data source (empty answer)" '[[ "$status" == "HTTP/1.1 200 OK" && -z "$body" ]]'
e2e_fetch -u "tester:$password" "$cgi/ZeltoPub.exe?CreateDSN&Driver=SQLite3&Request=1&DSNline=DSN=ShopCars;Database=/var/lib/zelto/sample/data/cars.db;NoCreat=1"
check "CreateDSN adds a data source" '[[ "$body" == ok ]] && grep -qx "\[ShopCars\]" /var/lib/zelto/odbc/odbc.ini'
expect_owner "the data-source file stays the web server's" /var/lib/zelto/odbc/odbc.ini "www-data:www-data 6?0"
e2e_fetch --data 'Project=Shop%2FCars&Make=Honda&Price=9000&Colour=RED&RI_Price=Most' "$cgi/ZeltoSrv.exe?Table"
check "the published project is searched at once" \
  '[[ "$(grep -m1 "RowDetail" <<<"$body")" == *"<IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0> Honda</td>"*"> Red</td>"* ]]'

if [[ -f "$work/run/lighttpd.pid" ]]; then kill "$(cat "$work/run/lighttpd.pid")"; rm -f "$work/run/lighttpd.pid"; fi

# --- Installing the package again (as an upgrade does) keeps the administrator's changes.
if apt_get install --reinstall --no-install-recommends "$deb" > "$work/reinstall.log" 2>&1; then
  pass "apt-get install --reinstall"
else
  fail "apt-get install --reinstall:"; cat "$work/reinstall.log"
fi
check "reinstall keeps the changed configuration" 'grep -q "^tester *= *\\$" /etc/zelto/zelto.conf'
expect_owner "reinstall keeps the configuration's rights" /etc/zelto/zelto.conf "root:www-data 640"
check "reinstall keeps the data sources" 'grep -qx "\[ShopCars\]" /var/lib/zelto/odbc/odbc.ini'
check "reinstall keeps published files" '[[ -f /var/lib/zelto/projects/Shop/Cars.zlt ]]'

# --- Remove: the programs go, the administrator's data and configuration stay.
if apt_get remove zelto > "$work/remove.log" 2>&1; then pass "apt-get remove"; else
  fail "apt-get remove:"; cat "$work/remove.log"; fi
check "package removed, configuration kept" '[[ "$(dpkg-query -W -f="\${db:Status-Abbrev}" zelto)" == "rc " ]]'
for path in usr/lib/cgi-bin/zelto usr/bin/zelto-project usr/share/zelto usr/lib/zelto; do
  check "removed: /$path" '[[ ! -e "/$path" ]]'
done
check "remove keeps the projects" '[[ -f /var/lib/zelto/projects/Cars/Cars.zlt ]]'
check "remove keeps the data sources" 'grep -qx "\[ZeltoCars\]" /var/lib/zelto/odbc/odbc.ini'
check "remove keeps the configuration" '[[ -f /etc/zelto/zelto.conf ]]'
check "remove keeps the web server's accounts" '[[ -f /etc/zelto/publishers.htpasswd ]]'
check "remove keeps the publisher accounts" 'grep -q "^tester *= *\\$" /etc/zelto/zelto.conf'

# --- Purge: the package's data go; nothing that is not the package's.
if apt_get purge zelto > "$work/purge.log" 2>&1; then pass "apt-get purge"; else
  fail "apt-get purge:"; cat "$work/purge.log"; fi
installed=0
check "package gone from dpkg" '! dpkg-query -W -f="\${db:Status-Abbrev}" zelto 2>/dev/null | grep -q .'
for path in /var/lib/zelto /etc/zelto /etc/lighttpd/conf-available/50-zelto.conf \
            /etc/apache2/conf-available/zelto.conf /etc/lighttpd/conf-available/51-zelto-fastcgi.conf \
            /etc/apache2/conf-available/zelto-fcgid.conf /etc/nginx/snippets/zelto-fastcgi.conf \
            /lib/systemd/system/zelto-fastcgi@.service; do
  check "purged: $path" '[[ ! -e "$path" ]]'
done
check "no override left for the configuration" '! dpkg-statoverride --list /etc/zelto/zelto.conf >/dev/null'
if [[ $had_apache_dir -eq 0 ]]; then check "no /etc/apache2 left behind" '[[ ! -e /etc/apache2 ]]'; fi
check "the system's ODBC drivers stay" '[[ -f /etc/odbcinst.ini ]] && grep -qx "\[SQLite3\]" /etc/odbcinst.ini'
check "Debian's lighttpd snippets stay" '[[ -f /etc/lighttpd/conf-available/10-cgi.conf ]]'
check "the packages the project needs are as they were" '[[ "$(listed_statuses)" == "$statuses_before" ]]'
finish
