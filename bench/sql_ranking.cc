// zelto-bench-sql: the benchmark's search written by hand as one SQL statement, the way a user
// would rank the Cars table without the search server: the same column scores and the same
// importance-weighted mean as one expression, ORDER BY that expression, LIMIT the row limit.
// The ranges, the threshold rank and the row limit are read from the project description, so the
// statement ranks with the same figures as the server.
//
//   zelto-bench-sql --project JSON --price N --listed MM/DD/YYYY --colour TEXT --make KEY
//                   --weights P,L,C,M [--dialect sqlite|pg]
//
// Writes the statement to standard output. Supports the benchmark's column kinds only: Price
// "Target is Best", Listed "More is Best", Colour exact match, Make exact match through the value
// map, every exponent 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/bench_data.h"
#include "platform/file_system.h"

namespace {

using nlohmann::json;

int Fail(const std::string& message) {
  std::fprintf(stderr, "zelto-bench-sql: %s\n", message.c_str());
  return 1;
}

const json* FindColumn(const json& project, const std::string& name) {
  for (const json& c : project["grid"]["columns"]) {
    if (c.value("name", "") == name) return &c;
  }
  return nullptr;
}

// Julian Day Number of a civil date.
long JulianDayNumber(int year, int month, int day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yoe = year - era * 400;
  const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 2440588;
}

std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  std::string s = text;
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

int Run(int argc, char** argv) {
  std::string projectPath, listed, colour, make, weights, dialect = "sqlite";
  double price = 0;
  bool havePrice = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--project")
      projectPath = v;
    else if (a == "--price")
      price = std::atof(v.c_str()), havePrice = true;
    else if (a == "--listed")
      listed = v;
    else if (a == "--colour")
      colour = v;
    else if (a == "--make")
      make = v;
    else if (a == "--weights")
      weights = v;
    else if (a == "--dialect")
      dialect = v;
    else
      return Fail("unknown argument " + a);
  }
  if (projectPath.empty() || !havePrice || listed.empty() || colour.empty() || make.empty() ||
      weights.empty()) {
    return Fail(
        "usage: zelto-bench-sql --project JSON --price N --listed MM/DD/YYYY --colour TEXT "
        "--make KEY --weights P,L,C,M [--dialect sqlite|pg]");
  }
  std::optional<std::string> text = zelto::fs::ReadFile(projectPath);
  if (!text) return Fail("cannot read " + projectPath);
  json project = json::parse(*text, nullptr, false);
  if (project.is_discarded()) return Fail(projectPath + " is not JSON");

  const json* priceColumn = FindColumn(project, "Price");
  const json* listedColumn = FindColumn(project, "Listed");
  if (!priceColumn || !listedColumn || !FindColumn(project, "Colour") ||
      !FindColumn(project, "Make"))
    return Fail("the project lacks a benchmark column");
  for (const char* name : {"Price", "Listed", "Colour", "Make"}) {
    if ((*FindColumn(project, name))["exponent"].get<double>() != 1.0)
      return Fail(std::string("the exponent of ") + name + " must be 1");
  }
  const double lo = (*priceColumn)["minimum"]["number"].get<double>();
  const double hi = (*priceColumn)["maximum"]["number"].get<double>();
  const double range = hi - lo;
  const double dayLo = (*listedColumn)["minimum"]["time"]["day"].get<double>();
  const double dayHi = (*listedColumn)["maximum"]["time"]["day"].get<double>();
  const double u = project["grades"]["symbols"][0]["threshold"].get<double>() * 0.01;
  const int rowLimit = project["grid"]["rowLimit"].get<int>();
  int month = 0, day = 0, year = 0;
  if (std::sscanf(listed.c_str(), "%d/%d/%d", &month, &day, &year) != 3)
    return Fail("--listed takes MM/DD/YYYY");
  const double dayT = static_cast<double>(JulianDayNumber(year, month, day));
  int wp = 0, wl = 0, wc = 0, wm = 0;
  if (std::sscanf(weights.c_str(), "%d,%d,%d,%d", &wp, &wl, &wc, &wm) != 4 ||
      wp + wl + wc + wm <= 0)
    return Fail("--weights takes four importances P,L,C,M");
  if (range <= 0 || dayHi <= dayT || dayT <= dayLo) return Fail("targets outside the ranges");

  const bool pg = dialect == "pg";
  const std::string least = pg ? "LEAST" : "MIN";
  const std::string greatest = pg ? "GREATEST" : "MAX";
  const std::string dayOf =
      pg ? "(Listed - DATE '1970-01-01' + 2440588)" : "(julianday(Listed) + 0.5)";

  // Target is Best: ((R - min(|v - t|, R)) / R) * 100, 0 outside the stored range.
  std::string priceScore = "(CASE WHEN Price < " + Number(lo) + " OR Price > " + Number(hi) +
                           " THEN 0.0 ELSE (" + Number(range) + " - " + least + "(ABS(Price - " +
                           Number(price) + "), " + Number(range) + ")) * 100.0 / " + Number(range) +
                           " END)";
  // More is Best: the threshold rank at the target, rising to 100 at the newest listing.
  std::string listedScore = greatest + "(0.0, CASE WHEN " + dayOf + " > " + Number(dayT) +
                            " THEN (" + Number(u) + " + " + Number(1 - u) + " * (" + dayOf + " - " +
                            Number(dayT) + ") / " + Number(dayHi - dayT) + ") * 100.0 ELSE " +
                            Number(u) + " * (" + dayOf + " - " + Number(dayLo) + ") / " +
                            Number(dayT - dayLo) + " * 100.0 END)";
  std::string colourUpper = colour;
  for (char& ch : colourUpper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string colourScore =
      "(CASE WHEN UPPER(Colour) = '" + colourUpper + "' THEN 100.0 ELSE 0.0 END)";
  // Exact match through the value map: 100 - (distance / maximum distance) * 100 between points.
  const zelto::bench::MakeEntry* target = nullptr;
  for (const auto& m : zelto::bench::kMakes) {
    if (make == m.key) target = &m;
  }
  if (!target) return Fail("--make must be a key of the value map");
  const double maxDistance = 8000.0 * std::sqrt(2.0);
  std::string makeScore = "(CASE UPPER(Make)";
  for (const auto& m : zelto::bench::kMakes) {
    double d =
        std::hypot(static_cast<double>(m.x - target->x), static_cast<double>(m.y - target->y));
    double s = 100.0 - d / maxDistance * 100.0;
    if (s < 0) s = 0;
    makeScore += " WHEN '" + std::string(m.key) + "' THEN " + Number(s);
  }
  makeScore += " ELSE 0.0 END)";

  std::string score = "(" + std::to_string(wp) + " * " + priceScore + " + " + std::to_string(wl) +
                      " * " + listedScore + " + " + std::to_string(wc) + " * " + colourScore +
                      " + " + std::to_string(wm) + " * " + makeScore + ") / " +
                      std::to_string(wp + wl + wc + wm) + ".0";
  std::printf(
      "SELECT Id,Price,Listed,Colour,Make,Title,%s AS Score FROM Cars ORDER BY Score DESC, "
      "Id LIMIT %d\n",
      score.c_str(), rowLimit);
  return 0;
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}
