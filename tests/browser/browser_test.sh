#!/usr/bin/env bash
# A real browser on the bundled Cars sample served through lighttpd: headless Chromium driven by
# playwright-core (tests/browser/search_test.mjs). playwright-core is installed with `npm ci`
# into BUILD_DIR/browser-test when missing; the browser is Chromium found on PATH, or the one
# that ZELTO_CHROMIUM names. Then the sample's template page (tests/browser/template_test.mjs).
# Screenshots of the pages go to BUILD_DIR/browser-test/screenshots. Last, the README's Json example
# (tests/browser/json_example_test.mjs).
#   tests/browser/browser_test.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
browser=${ZELTO_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[[ -n "$browser" && -x "$browser" ]] ||
  { echo "Chromium is not installed (Debian package chromium, or set ZELTO_CHROMIUM)" >&2; exit 1; }
for program in node npm; do
  command -v "$program" >/dev/null || { echo "$program is not installed (Debian packages nodejs npm)" >&2; exit 1; }
done

work="$build/browser-test"
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/browser_check.mjs" "$here/search_test.mjs" \
   "$here/template_test.mjs" "$here/json_example_test.mjs" "$work/"
if ! cmp -s "$work/package-lock.json" "$work/node_modules/.zelto-installed-lock" 2>/dev/null; then
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$work/package-lock.json" "$work/node_modules/.zelto-installed-lock"
fi

# shellcheck source=../e2e_sample/site.sh
source "$here/../e2e_sample/site.sh"
start_sample_site "$build"
echo "browser: $browser ($("$browser" --version 2>/dev/null || true))"
(cd "$work" && node search_test.mjs "$search_url" "$browser" "$work/screenshots" \
   "$site_dir/site/data/cars.db")
template_url="http://127.0.0.1:$port/cgi-bin/ZeltoSrv.exe?Template&Page=cars&Project=Cars/Cars"
template_url+="&Make=Honda&Price=9000"
(cd "$work" && node template_test.mjs "$template_url" "$browser" "$work/screenshots")

# The README's Json example, served from another origin (localhost) than the search server's
# (127.0.0.1), which names it in Json Allow Origin.
example="$site_dir/site/htdocs/json-example.html"
sed -n '/^<div id="cars"><\/div>$/,/^<\/script>$/p' "$here/../../README.md" |
  sed "s|http://127.0.0.1:8080/|http://127.0.0.1:$port/|" > "$example"
grep -q 'fetch("http://127.0.0.1:'"$port"'/' "$example" || { echo "the README's Json example is missing" >&2; exit 1; }
sed -i "s|^Use Localhost = 1\$|&\nJson Allow Origin = http://localhost:$port|" "$site_dir/site/zelto.conf"
json_url=$(sed -n 's/^fetch("\([^"]*\)").*/\1/p' "$example")
(cd "$work" && node json_example_test.mjs "http://localhost:$port/json-example.html" "$browser" \
   "$json_url")
