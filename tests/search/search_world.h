// A small search world for end-to-end tests: a generated table of cars in a real database (SQLite
// or the PostgreSQL of the test fixture), a project over it written with the project writer into a
// project directory, and a configuration file that names that directory, so that the built
// ZeltoSrv can be run against it as a web server runs it. Also an independent scorer of the cars
// for the targets the tests send.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/db/db_test_support.h"
#include "tests/support/cgi_run.h"

namespace zelto::testing {

struct Car {
  int id = 0;
  int price = 0;
  std::optional<int> mileage;  // NULL for some cars
  std::string make;
  double rating = 0;  // 0.0 to 5.0 in tenths
};

// The generated cars (the same for every database), by id order.
const std::vector<Car>& Cars();

// The folder that the configuration names as project directory, and the configuration file.
const std::string& ProjectDirectoryPath();
const std::string& ConfigPath();

// A project file `<name>.zlt` over `table` of `source`: the rank column, then ID (no target),
// Price (Target is Best, 1000..50999), Mileage (Less is Best, 0..200000, NULL leaves it out of the
// rank), Make (exact text) and Rating (Target is Best in the file, 0..5), ordered by ID, row limit
// 40, grades 91/70/40/0 with symbols "grade" "gif".
void WriteCarsProject(const std::string& name, const dbtest::DataSource& source,
                      const std::string& table, const std::string& restriction = "");

// Creates `table` in `source` and fills it with Cars(); empty on success, else the failure.
std::string CreateCarsTable(const dbtest::DataSource& source, const std::string& table);

// The cars table and a project over it in one database, made on the first call per driver and
// prefix: data source and table named after `prefix`, project `<prefix>_sqlite`, `<prefix>_pg` or
// `<prefix>_pgns`. Not ready, with the reason in `why`, when the database is missing or the table
// cannot be made.
struct CarsWorld {
  bool ready = false;
  std::string why;
  dbtest::DataSource source;
  std::string table;
  std::string project;  // project name (file <project>.zlt)
};
const CarsWorld& CarsWorldFor(dbtest::Driver driver, const std::string& prefix);

// Runs ZeltoSrv with method GET and `query` as QUERY_STRING.
CgiAnswer RunServer(const std::string& query);

// The score of one column and the rank of a car, computed here from the ranking rules for the
// targets of the tests' standard query.
struct Expected {
  double price = 0, mileage = 0, make = 0, rating = 0;  // mileage -1 when NULL
  double rank = 0;
};
Expected ScoreCar(const Car& car);
// The standard query's search fields (after "Data&Project=<name>").
extern const char kTargets[];

}  // namespace zelto::testing
