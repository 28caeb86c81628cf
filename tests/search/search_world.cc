/*
 * Builds the cars table, project file and configuration that the search tests run against, and
 * computes expected scores apart from the engine. CarsWorldFor leads the way: it finds a data
 * source, loads the rows of Cars() into a table, writes a project over it and caches the outcome
 * per driver and prefix. The directory and configuration are made once, when either path is first
 * asked for. Since the rows come from a fixed seed, ScoreCar can work from the same Car values
 * that were inserted.
 */
#include "tests/search/search_world.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "gtest/gtest.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "model/zelto_doc.h"
#include "platform/file_system.h"

#ifndef ZELTO_SRV_PATH
#error "ZELTO_SRV_PATH must name the built ZeltoSrv"
#endif

namespace zelto::testing {
namespace {

// Also the upper bound of the project's ID column, so the generated ids stay inside that range.
constexpr int kCarCount = 3000;
constexpr double kThreshold = 91;

// The work is done in the constructor, so a failed EXPECT is charged to the test that first needs
// a path. The section name carries the same host that RunServer sends as SERVER_NAME.
struct Setup {
  std::string projectDirectory;
  std::string config;
  Setup() {
    projectDirectory = dbtest::ScratchDir() + "/zlt";
    EXPECT_TRUE(fs::CreateDirectories(projectDirectory));
    config = dbtest::ScratchDir() + "/zelto.conf";
    EXPECT_TRUE(fs::WriteFileAtomic(config,
                                    "[Directories\\127.0.0.1]\n"
                                    "ZLT = " +
                                        projectDirectory +
                                        "\n"
                                        "ZeltoIcons = /ZeltoIcons/\n"));
  }
};

const Setup& TheSetup() {
  static const Setup setup;
  return setup;
}

std::shared_ptr<CZeltoColumn> NumericColumn(const char* name, const char* kind, double low,
                                            double high, std::int32_t sqlType) {
  return TestColumn({.name = name,
                     .dataTypeName = "NUMERIC",
                     .sqlType = sqlType,
                     .targetKindName = kind,
                     .formatName = "General Number",
                     .importance = 8,
                     .minimum = SCValue(low),
                     .maximum = SCValue(high)});
}

// Target is Best, More is Best and Less is Best, written from the ranking rules.
double Closeness(int kind, double v, double t, double p, double lo, double hi, double range) {
  const double u = kThreshold * 0.01;
  double score = 0;
  // With a single possible value the divisions below would be 0/0, so a match is settled here.
  if (lo == hi && t == v && v == lo) return 100;
  if (kind == 0) {
    if (range <= 0) return 0;
    // Capping the distance at the range keeps the base of pow from going negative. For target
    // 20000 and range 49999, a price of 30000 gives 39999/49999, about 80.
    double d = std::min(std::fabs(v - t), range);
    score = std::pow((range - d) / range, p) * 100;
  } else if (kind == 1) {
    // A value equal to the target gets 91. For target 4 on 0..5 with exponent 0.5, a rating of 4.5
    // gives 0.91 + 0.09 * 0.5^2, or 93.25, and a rating of 1 gives 0.91 * 0.25^0.5, or 45.5. The t
    // == lo test avoids dividing by t - lo = 0.
    score = (v > t || t == lo) ? (u + (1 - u) * std::pow((v - t) / (hi - t), 1 / p)) * 100
                               : u * std::pow((v - lo) / (t - lo), p) * 100;
  } else if (kind == 2) {
    // The mirror case: for target 50000 on 0..200000 with exponent 2, mileage 0 gives 100, 50000
    // gives 91 and 125000 gives 0.91 * 0.5^2, or 22.75.
    score = (v <= t && t != lo) ? (u + (1 - u) * std::pow((t - v) / (t - lo), 1 / p)) * 100
                                : u * std::pow(1 - (v - t) / (hi - t), p) * 100;
  }
  // A negative base with a fractional exponent makes pow return NaN, which counts as 0 here.
  return std::isnan(score) || score < 0 ? 0 : score;
}

}  // namespace

// MM_RATING=More replaces the Target is Best that the project file gives Rating, which is why
// ScoreCar scores it as kind 1.
const char kTargets[] =
    "PRICE=20000&FF_PRICE=1&MILEAGE=50000&RI_MILEAGE=Very&MAKE=Opel&RI_MAKE=4&RATING=4"
    "&MM_RATING=More&FF_RATING=0.5";

// Targets, ranges and weights repeat kTargets and WriteCarsProject by hand, so a change there must
// be made here too. An Opel at price 20000, mileage 50000 and rating 4.0 ranks (800 + 400 + 728 +
// 1456) / 36 = 94.
Expected ScoreCar(const Car& car) {
  Expected e;
  e.price = car.price < 1000 || car.price > 50999
                ? 0
                : Closeness(0, car.price, 20000, 1, 1000, 50999, 50999 - 1000);
  e.mileage = !car.mileage ? -1 : Closeness(2, *car.mileage, 50000, 2, 0, 200000, 200000);
  std::string upper = car.make;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  e.make = upper == "OPEL" ? 100 : 0;
  e.rating = Closeness(1, car.rating, 4, 0.5, 0, 5, 5);
  double sum = e.price * 8 + e.make * 4 + e.rating * 8;
  double weight = 8 + 4 + 8;
  // A NULL mileage leaves the divisor as well as the sum: the same Opel without mileage ranks 1928
  // / 20 = 96.4.
  if (car.mileage) {
    sum += e.mileage * 16;
    weight += 16;
  }
  e.rank = sum / weight;
  return e;
}

const std::vector<Car>& Cars() {
  static const std::vector<Car> cars = [] {
    static const char* const kMakes[] = {"Ford", "Opel", "Audi", "Fiat", "Saab", "Volvo"};
    std::vector<Car> out;
    std::uint64_t state = 20240611;
    auto next = [&state](std::uint32_t bound) {
      // A linear congruential step that relies on unsigned wraparound; the result uses the high
      // bits because the low bits of such a generator have short periods.
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<std::uint32_t>(state >> 33) % bound;
    };
    for (int id = 1; id <= kCarCount; ++id) {
      Car car;
      if (id % 250 == 0) {
        car = out.back();  // an exact twin of the previous car: equal ranks keep fetch order
      } else {
        // The order and number of draws fix the data, so one more call to next() would change the
        // cars after it. A NULL mileage skips its second draw.
        car.price = 1000 + static_cast<int>(next(50000));
        if (next(20) != 0) car.mileage = static_cast<int>(next(200001));
        car.make = kMakes[next(6)];
        car.rating = static_cast<double>(next(51)) / 10.0;
      }
      car.id = id;
      out.push_back(car);
    }
    return out;
  }();
  return cars;
}

const std::string& ProjectDirectoryPath() { return TheSetup().projectDirectory; }
const std::string& ConfigPath() { return TheSetup().config; }

void WriteCarsProject(const std::string& name, const dbtest::DataSource& source,
                      const std::string& table, const std::string& restriction) {
  CR7zeltoDoc project;
  project.rowsToSearch = 0;
  CZeltoGrid& grid = project.grid;
  grid.rowLimit = 40;
  grid.minimumRank = 0;
  grid.nullScoreDefault = 0;
  grid.connection.dataSource = source.dsn;
  grid.connection.userId = source.userId;
  grid.connection.password = source.password;
  grid.connection.passwordStored = source.password.empty() ? 0 : 1;
  grid.connection.tableName = table;
  grid.connection.restriction = restriction;
  grid.connection.orderBy = "ID";

  // Tests reach columns by index, with the rank at 0 and Make at 4, so this order must hold.
  auto rank = std::make_shared<CZeltoColumn>();
  rank->heading = "Rank";
  grid.columns.push_back(rank);
  grid.columns.push_back(NumericColumn("ID", "Target is Best", 1, kCarCount, 4));
  grid.columns.push_back(NumericColumn("Price", "Target is Best", 1000, 50999, 4));
  auto mileage = NumericColumn("Mileage", "Less is Best", 0, 200000, 4);
  mileage->nullScore = CZeltoColumn::kNullScoreLeaveOut;
  grid.columns.push_back(mileage);
  grid.columns.push_back(TestColumn({.name = "Make",
                                     .dataTypeName = "TEXT",
                                     .sqlType = 12,
                                     .targetKindName = "STRING LOOKUP",
                                     .importance = 8}));
  grid.columns.push_back(NumericColumn("Rating", "Target is Best", 0, 5, 8));

  project.grades = TestGrades({91, 70, 40, 0});
  EXPECT_TRUE(
      fs::WriteFileAtomic(ProjectDirectoryPath() + "/" + name + ".zlt", ProjectFileBytes(project)));
}

std::string CreateCarsTable(const dbtest::DataSource& source, const std::string& table) {
  std::vector<std::string> statements = {
      "CREATE TABLE " + table +
      " (ID INTEGER, PRICE INTEGER, MILEAGE INTEGER, MAKE VARCHAR(20), RATING DOUBLE PRECISION)"};
  std::string insert;
  const std::vector<Car>& cars = Cars();
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const Car& car = cars[i];
    if (insert.empty())
      insert = "INSERT INTO " + table + " VALUES ";
    else
      insert += ",";
    char row[160];
    // The temporary from to_string lives until snprintf returns, so its c_str() stays valid for
    // the call.
    std::snprintf(row, sizeof row, "(%d,%d,%s,'%s',%.1f)", car.id, car.price,
                  car.mileage ? std::to_string(*car.mileage).c_str() : "NULL", car.make.c_str(),
                  car.rating);
    insert += row;
    // The 3000 cars go out as ten INSERT statements; the second condition flushes a shorter last
    // batch if the count stops being a multiple of 300.
    if ((i + 1) % 300 == 0 || i + 1 == cars.size()) {
      statements.push_back(insert);
      insert.clear();
    }
  }
  return dbtest::ExecuteSql(source, statements);
}

const CarsWorld& CarsWorldFor(dbtest::Driver driver, const std::string& prefix) {
  // Inserting into a std::map leaves references to its elements valid, so callers may keep the
  // returned world.
  static std::map<std::pair<dbtest::Driver, std::string>, CarsWorld> worlds;
  auto found = worlds.find({driver, prefix});
  if (found != worlds.end()) return found->second;
  // The entry exists before anything can fail, so a failure is cached with its reason and later
  // calls do not retry it.
  CarsWorld& world = worlds[{driver, prefix}];
  std::optional<dbtest::DataSource> source = dbtest::TestDataSource(driver, prefix, &world.why);
  if (!source) return world;
  world.source = *source;
  world.table = dbtest::UniqueTableName(prefix);
  world.why = CreateCarsTable(world.source, world.table);
  if (!world.why.empty()) return world;
  world.project = prefix + (driver == dbtest::Driver::kSqlite     ? "_sqlite"
                            : driver == dbtest::Driver::kPostgres ? "_pg"
                                                                  : "_pgns");
  WriteCarsProject(world.project, world.source, world.table);
  world.ready = true;
  return world;
}

CgiAnswer RunServer(const std::string& query) {
  return RunCgi(ZELTO_SRV_PATH,
                {"REQUEST_METHOD=GET", "QUERY_STRING=" + query, "SERVER_NAME=127.0.0.1",
                 "SERVER_SOFTWARE=lighttpd/1.4.69", "SCRIPT_NAME=/cgi-bin/ZeltoSrv.exe",
                 "ZELTO_CONFIG=" + ConfigPath(), "ODBCSYSINI=" + dbtest::OdbcSysIniDir(),
                 "ODBCINI=" + dbtest::OdbcIniPath()});
}

}  // namespace zelto::testing
