#!/usr/bin/env bash
# End-to-end on the bundled Cars sample served through lighttpd: the first visit shows the search
# form without results; a posted form with targets and importances shows ranked rows best first
# with grade symbols that match their ranks and the keys cookie; hostile values in request
# parameters come back escaped; the template page pages through the ranked cars with their photos.
#   tests/e2e_sample/sample_test.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
# shellcheck source=site.sh
source "$here/site.sh"
start_sample_site "$build"

# --- First visit: the form, no rows, no cookie.
e2e_fetch "$search_url"
[[ "$head" == "HTTP/1.1 200 OK"* ]] && pass "first visit answers 200" || fail "first visit: $head"
expect_has "form posts to Table" '<FORM ACTION="ZeltoSrv.exe?Table" METHOD="post">'
expect_has "project carried" '<INPUT TYPE="hidden" NAME="Project" VALUE="Cars/Cars">'
expect_has "title row" '<th align=center colspan=8>Find a used car</th></tr>'
expect_has "empty price input" '<INPUT NAME="Price" size="9" value="">'
expect_has "colour choices" '<SELECT NAME="Colour"><OPTION SELECTED>(None)'
expect_has "importance choice" '<SELECT NAME="RI_Price"><OPTION>Least<OPTION>Little<OPTION>Some<OPTION >Very<OPTION SELECTED>Most</SELECT>'
expect_not "no result rows" 'RowDetail'
expect_not "no grade symbols" '/ZeltoIcons/'
[[ "$head" != *Set-Cookie* ]] && pass "no cookie on the first visit" || fail "cookie on the first visit"
[[ "$body" == *$'</form>\n</body>\n</html>\n' ]] && pass "page ends" || fail "page end"

# --- A posted form with targets and importances.
form='Project=Cars%2FCars&Make=Honda&Model=&Price=9000&Year=&Mileage=&Colour=RED&ZipCode=&ListingDate='
form+='&RI_Make=Very&RI_Model=Some&RI_Price=Most&RI_Year=Some&RI_Mileage=Some&RI_Colour=Little'
form+='&RI_ZipCode=Little&RI_ListingDate=Least&ZltHdr2=ZltHdr2'
e2e_fetch --data "$form" "${search_url%%&*}"
expect_has "targets shown again" '<INPUT NAME="Make" size="19" value="Honda">'
expect_has "price target shown again" '<INPUT NAME="Price" size="9" value="9000">'
expect_has "chosen colour selected" '<OPTION SELECTED>RED<OPTION>'
# Each rank cell: row-detail link with the key, the grade symbol, the rank.
rank_cell='<td align=center><A HREF="ZeltoSrv.exe[?]RowDetail&Page=detail[.]htz&Key=([0-9]+)&Project=Cars/Cars&KeyColumn=Id"><IMG SRC="/ZeltoIcons/grade([1-5])[.]gif" ?BORDER=0> ?<i><font size=-2> ([0-9]+) </i></font></A></td>'
grades_seen=""
# check_ranked LABEL: the page in $body/$head holds 20 rows best first, each rank drawn with the
# grade symbol the project's thresholds (90, 75, 50, 25, then the last grade) give it, and the
# keys cookie lists the rows' keys in the same order.
check_ranked() {
  local label=$1 keys="|" previous=101 rows=0 order_ok=1 grades_ok=1 cell key grade rank expected
  while IFS= read -r cell; do
    [[ "$cell" =~ $rank_cell ]] || continue
    key=${BASH_REMATCH[1]} grade=${BASH_REMATCH[2]} rank=${BASH_REMATCH[3]}
    rows=$((rows + 1)); keys+="$key|"
    (( rank <= previous )) || order_ok=0
    previous=$rank
    expected=5
    if (( rank >= 90 )); then expected=1; elif (( rank >= 75 )); then expected=2;
    elif (( rank >= 50 )); then expected=3; elif (( rank >= 25 )); then expected=4; fi
    [[ "$grade" == "$expected" ]] || { grades_ok=0; echo "  rank $rank drawn with grade $grade"; }
    [[ "$grades_seen" == *"$grade"* ]] || grades_seen+=$grade
  done < <(grep -o '<td align=center><A HREF="ZeltoSrv.exe?RowDetail[^<]*<IMG[^<]*<i><font size=-2> [0-9]* </i></font></A></td>' <<<"$body")
  [[ $rows -eq 20 ]] && pass "$label: 20 ranked rows (the row limit)" || fail "$label: ranked rows: $rows"
  [[ $order_ok -eq 1 ]] && pass "$label: best first" || fail "$label: ranks not in descending order"
  [[ $grades_ok -eq 1 ]] && pass "$label: grade symbols match the ranks" || fail "$label: grade symbols"
  local cookie
  cookie=$(grep '^Set-Cookie: ' <<<"$head" || true)
  [[ "$cookie" == "Set-Cookie: ZeltoKeys=$keys; path=/; expires=" ]] &&
    pass "$label: keys cookie lists the rows in rank order" ||
    fail "$label: keys cookie: $cookie (rows $keys)"
}
check_ranked "Honda about \$9,000, red"
first_row=$(grep -m1 '<td align=center><A HREF="ZeltoSrv.exe?RowDetail' <<<"$body" || true)
[[ "$first_row" == *'<IMG SRC="/ZeltoIcons/grade1.gif" BORDER=0> Honda</td>'* ]] &&
  pass "best row is a Honda with a first-grade symbol" || fail "best row: $first_row"
[[ "$first_row" == *'> Red</td>'* ]] && pass "best row is red" || fail "best row colour: $first_row"
[[ "$body" == *$'</form>\n</body>\n</html>\n' ]] && pass "results page ends" || fail "results page end"

# Targets that no car meets well give lower grades.
e2e_fetch --data "Project=Cars%2FCars&Make=Honda&Price=9000&Colour=RED&Year=2024&Mileage=0" "${search_url%%&*}"
check_ranked "new and unused"
e2e_fetch --data 'Project=Cars%2FCars&Make=Morgan&Model=Clio&Price=250000&Year=2025&Colour=PINK&RI_Price=Most' "${search_url%%&*}"
check_ranked "a pink Morgan Clio for \$250,000"
[[ ${#grades_seen} -ge 3 ]] && pass "three grades drawn ($grades_seen)" || fail "grades drawn: $grades_seen"

# --- From the results to one car's report form, then NEXT and LAST with the cookie the page set.
e2e_fetch --data "$form" "${search_url%%&*}"
keys_cookie=$(grep '^Set-Cookie: ' <<<"$head" | sed 's/^Set-Cookie: \([^;]*\);.*/\1/')
keys=${keys_cookie#ZeltoKeys=|}; keys=${keys%|}
IFS='|' read -r -a key_list <<<"$keys"
detail_link=$(grep -o 'ZeltoSrv.exe?RowDetail[^"]*' <<<"$body" | head -1)
db="$site_dir/site/data/cars.db"
cgi="http://127.0.0.1:$port/cgi-bin"
# check_car LABEL KEY: the page in $body shows car KEY of the database with its values and its
# photo (the database's bytes, or missing.gif for a car without one), and the navigation links.
check_car() {
  local label=$1 key=$2 make model price photo_hex got_hex image
  IFS='|' read -r make model price < <(sqlite3 "$db" "SELECT Make, Model, Price FROM Cars WHERE Id = $key")
  expect_has "$label: car $key" "<tr><td>Car no.</td><td>$key</td></tr>"
  expect_has "$label: its make and model" "<title>$make $model</title>"
  expect_has "$label: its price" "<td>\$$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$price")</td>"
  image="ZeltoSrv.exe?Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=$key"
  expect_has "$label: photo link" "<img src='$image'  HEIGHT=200 ALT=Photo>"
  photo_hex=$(sqlite3 "$db" "SELECT lower(hex(Photo)) FROM Cars WHERE Id = $key")
  [[ -n "$photo_hex" ]] || photo_hex=$(od -An -v -tx1 "$site_dir/site/htdocs/ZeltoGraphics/missing.gif" | tr -d ' \n')
  got_hex=$(curl -sS --max-time 10 "$cgi/$image" | od -An -v -tx1 | tr -d ' \n')
  [[ -n "$got_hex" && "$got_hex" == "$photo_hex" ]] && pass "$label: the photo is car $key's" ||
    fail "$label: photo bytes differ (${#got_hex} hex digits, expected ${#photo_hex})"
  expect_has "$label: first link" "<a href=\"ZeltoSrv.exe?RowDetail&Page=detail.htz&Key=${key_list[0]}&Project=Cars/Cars&KeyColumn=Id\">First</a>"
  expect_has "$label: last link" "<a href=\"ZeltoSrv.exe?RowDetail&Page=detail.htz&Key=${key_list[-1]}&Project=Cars/Cars&KeyColumn=Id\">Last</a>"
}
link_of() { grep -o "<a href=\"[^\"]*\">$1</a>" <<<"$body" | sed 's/^<a href="\([^"]*\)".*/\1/'; }
[[ "$detail_link" == *"&Key=${key_list[0]}&"* ]] && pass "first row links to the first key" ||
  fail "first row's link: $detail_link (keys $keys)"
e2e_fetch -b "$keys_cookie" "$cgi/$detail_link"
check_car "row detail" "${key_list[0]}"
expect_not "row detail: no line feeds" $'\n'
e2e_fetch -b "$keys_cookie" "$cgi/$(link_of Next)"
check_car "next" "${key_list[1]}"
[[ "$(link_of Previous)" == *"&Key=${key_list[0]}&"* ]] && pass "next: previous leads back" ||
  fail "next: previous link $(link_of Previous)"
e2e_fetch -b "$keys_cookie" "$cgi/$(link_of Last)"
check_car "last" "${key_list[-1]}"
[[ "$(link_of Next)" == *"&Key=${key_list[-1]}&"* ]] && pass "last: next stays on the last" ||
  fail "last: next link $(link_of Next)"
# Without the cookie every link stays on the car; hostile request values come back escaped.
e2e_fetch "$cgi/ZeltoSrv.exe?RowDetail&Page=detail&Key=${key_list[1]}&Project=Cars/Cars&KeyColumn=Id"
expect_has "without the cookie: the car" "<tr><td>Car no.</td><td>${key_list[1]}</td></tr>"
[[ "$(link_of First)" == *"&Key=${key_list[1]}&"* ]] && pass "without the cookie: first stays" ||
  fail "without the cookie: first link $(link_of First)"
e2e_fetch "$cgi/ZeltoSrv.exe?RowDetail&Page=%3Cscript%3E&Key=1&Project=Cars/Cars"
expect_not "script in the page name" "<script>"
expect_has "missing form named as text" "File Open Error: "
e2e_fetch "$cgi/ZeltoSrv.exe?RowDetail&Page=Cars.zlt&Key=1&Project=Cars/Cars"
expect_has "project file not shown" "File Open Error: "
e2e_fetch "$cgi/ZeltoSrv.exe?RowDetail&Page=detail.htz&Key=1&Project=Cars/Cars&KeyColumn=Id"
expect_has "README's address" "<tr><td>Car no.</td><td>1</td></tr>"

# --- The template page: ranked cars five to a page, photos through Binary, paging links.
template_url="$cgi/ZeltoSrv.exe?Template&Page=cars&Project=Cars/Cars&Make=Honda&Price=9000"
e2e_fetch "$template_url"
[[ "$head" == "HTTP/1.1 200 OK"* ]] && pass "template page answers 200" || fail "template page: $head"
expect_has "template: viewport line" '<meta name="viewport" content="width=device-width, initial-scale=1">'
expect_has "template: the visitor's make" '<p class="ask">Looking for a Honda? These come closest.</p>'
expect_has "template: targets summary" "MAKE='Honda'(Very), PRICE=9000(Most)"
cars=$(grep -c '<li class="car">' <<<"$body" || true)
[[ $cars -eq 5 ]] && pass "template: five cars on a page" || fail "template: $cars cars"
expect_has "template: best car is a Honda of rank 100" '<span class="rank">100</span>'
expect_has "template: grade icon" '<IMG SRC="/ZeltoIcons/grade1.gif" ALT=Grade CLASS=grade>'
expect_has "template: score bar" "<IMG SRC='/ZeltoGraphics/dot_green.gif' HEIGHT=8 WIDTH=120>"
expect_has "template: greyed first link" '<span class="off">&laquo; First</span>'
expect_has "template: next link" '<a href=/cgi-bin/ZeltoSrv.exe?Template&MAKE=Honda&PAGE=cars&PRICE=9000&PROJECT=Cars/Cars&Start=5>Next &rsaquo;</a>'
template_cookie=$(grep '^Set-Cookie: ' <<<"$head" || true)
[[ "$template_cookie" =~ ^Set-Cookie:\ ZeltoKeys=\|([0-9]+\|){20}\;\ path=/\;\ expires=$ ]] &&
  pass "template: keys cookie over the 20 ranked rows" || fail "template: cookie $template_cookie"
photos=0 photos_ok=0
e2e_workdir zelto-photos photo_dir
while IFS= read -r src; do
  photos=$((photos + 1))
  key=${src##*&Key=}
  photo_hex=$(sqlite3 "$db" "SELECT lower(hex(Photo)) FROM Cars WHERE Id = $key")
  [[ -n "$photo_hex" ]] || photo_hex=$(od -An -v -tx1 "$site_dir/site/htdocs/ZeltoGraphics/missing.gif" | tr -d ' \n')
  got=$(curl -sS --max-time 10 -D "$photo_dir/head" "http://127.0.0.1:$port$src" | od -An -v -tx1 | tr -d ' \n')
  grep -qi '^Content-type: image/gif' "$photo_dir/head" && [[ "$got" == "$photo_hex" ]] &&
    photos_ok=$((photos_ok + 1))
done < <(grep -o "<img src='[^']*'" <<<"$body" | sed "s/^<img src='//; s/'$//")
[[ $photos -eq 5 && $photos_ok -eq 5 ]] && pass "template: every photo is its car's picture" ||
  fail "template: photos $photos_ok of $photos"
next=$(grep -o '<a href=[^>]*>Next &rsaquo;</a>' <<<"$body" | sed 's/^<a href=\([^>]*\)>.*/\1/')
e2e_fetch "http://127.0.0.1:$port$next"
expect_has "template: second page starts at car 6" '<span class="place">6.</span>'
expect_has "template: previous link back to the start" '&Start=0>&lsaquo; Previous</a>'
e2e_fetch "$cgi/ZeltoSrv.exe?Template&Page=cars&Project=Cars/Cars&Make=Honda&Price=9000&Start=15"
expect_has "template: last page greys next" '<span class="off">Next &rsaquo;</span>'
e2e_fetch "$cgi/ZeltoSrv.exe?Template&Page=cars&Project=Cars/Cars&Make=%3Cscript%3Ealert(1)%3C%2Fscript%3E"
expect_not "template: script in a ^NAME^ value" "<script>alert(1)</script>"
expect_has "template: hostile make kept as text" 'Looking for a &lt;script&gt;alert(1)&lt;/script&gt;?'
for name in Cars/Cars.zlt ../zelto.conf %2Fetc%2Fpasswd; do
  e2e_fetch "$cgi/ZeltoSrv.exe?Template&Page=$name&Project=Cars/Cars"
  expect_has "template: page $name refused" "Invalid or Missing Template file: "
done
e2e_fetch "$cgi/ZeltoSrv.exe?Template&Page=%3Cb%3Ex&Project=Cars/Cars"
expect_not "template: page name escaped" "<b>x"
# The template page's Details links reach the report form, which steps through the template's
# result by the cookie that page set.
e2e_fetch "$template_url"
template_keys=$(sed -n 's/^Set-Cookie: \(ZeltoKeys=[^;]*\);.*/\1/p' <<<"$head")
IFS='|' read -r -a key_list <<<"${template_keys#ZeltoKeys=|}"
details=$(grep -o '<a class="details" href="[^"]*">' <<<"$body" | head -1 | sed 's/.*href="\([^"]*\)".*/\1/; s/&amp;/\&/g')
e2e_fetch -b "$template_keys" "$cgi/$details"
check_car "template's details" "${key_list[0]}"
e2e_fetch -b "$template_keys" "$cgi/$(link_of Next)"
check_car "template's details, next" "${key_list[1]}"

# --- The pictures the pages point at.
for picture in ZeltoIcons/grade1.gif ZeltoIcons/grade5.gif ZeltoGraphics/zbutton.gif ZeltoGraphics/missing.gif; do
  magic=$(curl -sS --max-time 10 "http://127.0.0.1:$port/$picture" | head -c 6)
  [[ "$magic" == GIF8?a ]] && pass "$picture served" || fail "$picture: $(printf '%q' "$magic")"
done

# --- Hostile values in carried parameters and in a target come back escaped.
script='<script>alert(1)</script>' image='"><img src=x onerror=alert(1)>'
e2e_fetch "$search_url&Make=Honda&Note=%3Cscript%3Ealert(1)%3C%2Fscript%3E"
expect_not "script in a carried parameter" "$script"
expect_has "carried parameter kept as text" '<INPUT TYPE= "hidden" NAME = "NOTE" VALUE = "&lt;script&gt;alert(1)&lt;/script&gt;">'
expect_has "rows still ranked" '<IMG SRC="/ZeltoIcons/grade1.gif" BORDER=0> Honda</td>'
e2e_fetch --data "Project=Cars%2FCars&Model=%22%3E%3Cimg+src%3Dx+onerror%3Dalert(1)%3E&Extra=%22%3E%3Cimg+src%3Dx+onerror%3Dalert(1)%3E" "${search_url%%&*}"
expect_not "markup in a posted target and parameter" "$image"
expect_has "posted target kept as text" '<INPUT NAME="Model" size="19" value="&quot;&gt;&lt;img src=x onerror=alert(1)&gt;">'
e2e_fetch "${search_url%%&*}&Project=%3Cscript%3Ealert(1)%3C%2Fscript%3E"
expect_not "script in the project name" "$script"
expect_has "missing project named as text" 'Error reading project file &lt;script&gt;alert(1)&lt;/script&gt;.'

e2e_finish "all sample checks passed"
