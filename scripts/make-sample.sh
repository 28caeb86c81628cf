#!/usr/bin/env bash
# Builds the bundled sample project "Cars" from scratch with the designer tools:
#
#   scripts/make-sample.sh [OPTIONS] BUILD_DIR OUT_DIR
#   make-sample.sh --project-tool FILE --generator FILE --design DIR [OPTIONS] OUT_DIR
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
#                                            report form), cars.htz (the template page) and
#                                            header.htm (the head of the search and results
#                                            page) beside it (the project name is Cars/Cars when
#                                            OUT_DIR/projects is the project directory)
# Options (an installed server's layout):
#   --project-tool FILE  the zelto-project program      --generator FILE  the zelto-sample-cars program
#   --design DIR         the designer's files (default: sample/ of the repository)
#   --odbc DIR           an existing ODBC directory instead of OUT_DIR/odbc: its odbcinst.ini must
#                        name the driver SQLite3; the data source ZeltoCars in its odbc.ini is
#                        replaced and every other entry kept
#   --projects DIR       the project directory that receives Cars/ instead of OUT_DIR/projects
#
# Only the generator and the designer's files (sample/) are kept in the repository; everything
# here is made again on every run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage() { sed -n '2,29p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

tool="" generator="" design="$top/sample" odbc="" projects="" positional=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --project-tool) tool=$2; shift 2 ;;
    --generator) generator=$2; shift 2 ;;
    --design) design=$2; shift 2 ;;
    --odbc) odbc=$2; shift 2 ;;
    --projects) projects=$2; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "make-sample.sh: unknown option: $1" >&2; usage ;;
    *) positional+=("$1"); shift ;;
  esac
done
case ${#positional[@]} in
  2) build=$(cd "${positional[0]}" && pwd)
     tool=${tool:-$build/tools/zelto-project}
     generator=${generator:-$build/tools/zelto-sample-cars} ;;
  1) [[ -n "$tool" && -n "$generator" ]] || usage ;;
  *) usage ;;
esac
mkdir -p "${positional[-1]}"
out=$(cd "${positional[-1]}" && pwd)
for program in "$tool" "$generator"; do
  [[ -x "$program" ]] || { echo "make-sample.sh: $program is missing (build it first)" >&2; exit 1; }
done
for file in cars-design.json colours-map.json detail.htz cars.htz header.htm; do
  [[ -f "$design/$file" ]] || { echo "make-sample.sh: $design/$file is missing" >&2; exit 1; }
done

mkdir -p "$out/data" "$out/work"
"$generator" --db "$out/data/cars.db"

data_source="[ZeltoCars]
Description = The bundled used-car sample
Driver = SQLite3
Database = $out/data/cars.db
NoCreat = 1
StepAPI = 1"
if [[ -z "$odbc" ]]; then
  # The sample's own ODBC directory, written afresh.
  odbc="$out/odbc"
  driver=""
  for dir in /usr/lib/x86_64-linux-gnu/odbc /usr/lib/aarch64-linux-gnu/odbc /usr/lib/odbc \
             /usr/local/lib/odbc; do
    if [[ -f "$dir/libsqlite3odbc.so" ]]; then driver="$dir/libsqlite3odbc.so"; break; fi
  done
  [[ -n "$driver" ]] || { echo "make-sample.sh: the SQLite ODBC driver (libsqliteodbc) is not installed" >&2; exit 1; }
  mkdir -p "$odbc"
  printf '[SQLite3]\nDescription = SQLite 3 ODBC driver\nDriver = %s\n' "$driver" > "$odbc/odbcinst.ini.tmp"
  printf '%s\n' "$data_source" > "$odbc/odbc.ini.tmp"
  mv "$odbc/odbcinst.ini.tmp" "$odbc/odbcinst.ini"
  mv "$odbc/odbc.ini.tmp" "$odbc/odbc.ini"
else
  # A server's ODBC directory: only the entry ZeltoCars changes; the file keeps its rights.
  grep -qi '^\[SQLite3\]' "$odbc/odbcinst.ini" 2>/dev/null ||
    { echo "make-sample.sh: $odbc/odbcinst.ini names no driver SQLite3 (libsqliteodbc)" >&2; exit 1; }
  [[ -f "$odbc/odbc.ini" ]] || : > "$odbc/odbc.ini"
  cp -p "$odbc/odbc.ini" "$odbc/odbc.ini.tmp"
  { awk '/^[ \t]*\[/ { skip = (tolower($0) ~ /^[ \t]*\[zeltocars\][ \t]*$/) }
         !skip' "$odbc/odbc.ini"
    if [[ -s "$odbc/odbc.ini" ]]; then echo; fi
    printf '%s\n' "$data_source"; } > "$odbc/odbc.ini.tmp"
  mv "$odbc/odbc.ini.tmp" "$odbc/odbc.ini"
fi
export ODBCSYSINI="$odbc" ODBCINI="$odbc/odbc.ini"

# The three designer steps: init, edit (here: the committed choices applied), build.
projects=${projects:-$out/projects}
mkdir -p "$projects/Cars"
"$tool" init --dsn ZeltoCars --table Cars -o "$out/work/cars-init.json" 2>"$out/work/init-notes.txt"
"$tool" apply "$out/work/cars-init.json" "$design/cars-design.json" -o "$out/work/cars.json"
# The files the project names go beside it first, so that its build finds them.
"$tool" build "$design/colours-map.json" -o "$projects/Cars/colours.zlm"
install -m 644 "$design/detail.htz" "$projects/Cars/detail.htz"
install -m 644 "$design/cars.htz" "$projects/Cars/cars.htz"
install -m 644 "$design/header.htm" "$projects/Cars/header.htm"
"$tool" build "$out/work/cars.json" -o "$projects/Cars/Cars.zlt"
echo "make-sample.sh: sample project in $projects/Cars (data source ZeltoCars, ODBCSYSINI=$odbc)"
