#!/usr/bin/env bash
# Builds the bundled sample project "Cars" from scratch with the designer tools:
#
#   scripts/make-sample.sh BUILD_DIR OUT_DIR
#
# BUILD_DIR  a build tree holding tools/zelto-project and tools/zelto-sample-cars
# OUT_DIR    receives
#              data/cars.db                  the generated used-car table (SQLite)
#              odbc/odbcinst.ini, odbc.ini   an ODBC configuration with the data source ZeltoCars;
#                                            give ODBCSYSINI=OUT_DIR/odbc and
#                                            ODBCINI=OUT_DIR/odbc/odbc.ini to the programs
#              work/cars-init.json           what `zelto-project init` made of the table
#              work/cars.json                the same with the designer's choices applied
#              projects/Cars/Cars.zlt        the project file, with colours.zlm, detail.htz (the
#                                            report form) and cars.htz (the template page) beside
#                                            it (the project name is Cars/Cars when
#                                            OUT_DIR/projects is the project directory)
#
# Only the generator and the designer's files (sample/) are kept in the repository; everything
# here is made again on every run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -eq 2 ]] || { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
tool="$build/tools/zelto-project"
generator="$build/tools/zelto-sample-cars"
for program in "$tool" "$generator"; do
  [[ -x "$program" ]] || { echo "make-sample.sh: $program is missing (build it first)" >&2; exit 1; }
done

driver=""
for dir in /usr/lib/x86_64-linux-gnu/odbc /usr/lib/aarch64-linux-gnu/odbc /usr/lib/odbc \
           /usr/local/lib/odbc; do
  if [[ -f "$dir/libsqlite3odbc.so" ]]; then driver="$dir/libsqlite3odbc.so"; break; fi
done
[[ -n "$driver" ]] || { echo "make-sample.sh: the SQLite ODBC driver (libsqliteodbc) is not installed" >&2; exit 1; }

mkdir -p "$out/data" "$out/odbc" "$out/work" "$out/projects/Cars"
"$generator" --db "$out/data/cars.db"

cat > "$out/odbc/odbcinst.ini.tmp" <<INI
[SQLite3]
Description = SQLite 3 ODBC driver
Driver = $driver
INI
cat > "$out/odbc/odbc.ini.tmp" <<INI
[ZeltoCars]
Description = The bundled used-car sample
Driver = SQLite3
Database = $out/data/cars.db
NoCreat = 1
StepAPI = 1
INI
mv "$out/odbc/odbcinst.ini.tmp" "$out/odbc/odbcinst.ini"
mv "$out/odbc/odbc.ini.tmp" "$out/odbc/odbc.ini"
export ODBCSYSINI="$out/odbc" ODBCINI="$out/odbc/odbc.ini"

# The three designer steps: init, edit (here: the committed choices applied), build.
"$tool" init --dsn ZeltoCars --table Cars -o "$out/work/cars-init.json" 2>"$out/work/init-notes.txt"
"$tool" apply "$out/work/cars-init.json" "$top/sample/cars-design.json" -o "$out/work/cars.json"
"$tool" build "$out/work/cars.json" -o "$out/projects/Cars/Cars.zlt"
"$tool" build "$top/sample/colours-map.json" -o "$out/projects/Cars/colours.zlm"
install -m 644 "$top/sample/detail.htz" "$out/projects/Cars/detail.htz"
install -m 644 "$top/sample/cars.htz" "$out/projects/Cars/cars.htz"
echo "make-sample.sh: sample project in $out/projects/Cars (data source ZeltoCars, ODBCSYSINI=$out/odbc)"
