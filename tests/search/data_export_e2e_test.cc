// "Data" and "ProjectInfo" answered by the built ZeltoSrv, run as a web server runs it, over a
// generated table of 3000 cars on SQLite and on PostgreSQL; the ranked rows are checked against
// ranks computed here from the ranking rules, and both databases must give the same answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/db/db_test.h"
#include "tests/search/search_world.h"

namespace zelto::testing {
namespace {

using dbtest::Driver;

const CarsWorld& WorldFor(Driver driver) { return CarsWorldFor(driver, "cars"); }

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

// One row line of a Data answer.
struct DataRow {
  int rank = 0;
  std::vector<std::pair<int, std::string>> cells;  // score, value
};

// Parses a Data answer; fails the test on a malformed answer.
std::vector<DataRow> ParseData(const std::string& body) {
  std::vector<DataRow> rows;
  std::vector<std::string> lines = Split(body, '\n');
  EXPECT_GE(lines.size(), 2u) << body;
  if (lines.size() < 2) return rows;
  EXPECT_EQ(lines.back(), "") << "the answer ends with a line feed";
  int count = std::atoi(lines[0].c_str());
  EXPECT_EQ(static_cast<int>(lines.size()), count + 2) << body.substr(0, 400);
  for (int i = 1; i <= count && i < static_cast<int>(lines.size()); ++i) {
    std::vector<std::string> fields = Split(lines[static_cast<std::size_t>(i)], '\t');
    EXPECT_EQ(fields.size(), 12u) << lines[static_cast<std::size_t>(i)];
    if (fields.size() != 12u) continue;
    EXPECT_EQ(fields.back(), "") << "every row line ends with a tab";
    DataRow row;
    row.rank = std::atoi(fields[0].c_str());
    for (std::size_t c = 1; c + 1 < fields.size(); c += 2) {
      row.cells.emplace_back(std::atoi(fields[c].c_str()), fields[c + 1]);
    }
    rows.push_back(row);
  }
  return rows;
}

// An engine's truncated score agrees with a score computed here: equal truncation, or, for a
// score within a hair of a whole number, either neighbour.
bool SameTruncation(int engine, double expected) {
  if (engine == static_cast<int>(expected)) return true;
  double nearest = std::round(expected);
  return std::fabs(expected - nearest) < 1e-6 && (engine == nearest || engine == nearest - 1);
}

std::string Query(const CarsWorld& world, const std::string& fields) {
  return "Data&Project=" + world.project + (fields.empty() ? "" : "&" + fields);
}

class DataExportTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    world_ = &WorldFor(driver());
    if (!world_->ready) GTEST_SKIP() << world_->why;
  }
  const CarsWorld* world_ = nullptr;
};

TEST_P(DataExportTest, RankedRowsMatchTheRankingRules) {
  CgiAnswer answer = RunServer(Query(*world_, kTargets));
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_EQ(answer.header, "Content-type: text/html");
  std::vector<DataRow> rows = ParseData(answer.body);
  ASSERT_EQ(rows.size(), 40u) << answer.body.substr(0, 300);

  const std::vector<Car>& cars = Cars();
  std::vector<bool> returned(cars.size() + 1, false);
  double previousRank = 1e9;
  int previousId = 0;
  for (const DataRow& row : rows) {
    int id = std::atoi(row.cells[0].second.c_str());
    ASSERT_GE(id, 1);
    ASSERT_LE(id, static_cast<int>(cars.size()));
    ASSERT_FALSE(returned[static_cast<std::size_t>(id)]) << "row " << id << " twice";
    returned[static_cast<std::size_t>(id)] = true;
    const Car& car = cars[static_cast<std::size_t>(id - 1)];
    Expected e = ScoreCar(car);
    SCOPED_TRACE("car " + std::to_string(id));
    EXPECT_TRUE(SameTruncation(row.rank, e.rank)) << row.rank << " vs " << e.rank;
    EXPECT_EQ(row.cells[0].first, -1) << "ID has no target";
    EXPECT_TRUE(SameTruncation(row.cells[1].first, e.price))
        << row.cells[1].first << " " << e.price;
    EXPECT_EQ(row.cells[1].second, std::to_string(car.price));
    if (car.mileage) {
      EXPECT_TRUE(SameTruncation(row.cells[2].first, e.mileage));
      EXPECT_EQ(row.cells[2].second, std::to_string(*car.mileage));
    } else {
      EXPECT_EQ(row.cells[2].first, -1) << "a NULL cell has the column's null score";
      EXPECT_EQ(row.cells[2].second, "<NULL>");
    }
    EXPECT_EQ(row.cells[3].first, static_cast<int>(e.make));
    EXPECT_EQ(row.cells[3].second, car.make);
    EXPECT_TRUE(SameTruncation(row.cells[4].first, e.rating));
    EXPECT_DOUBLE_EQ(std::atof(row.cells[4].second.c_str()), car.rating);
    // Best first; equal ranks in fetch order (the project orders by ID).
    EXPECT_LE(e.rank, previousRank + 1e-9);
    if (e.rank == previousRank) {
      EXPECT_GT(id, previousId);
    }
    previousRank = e.rank;
    previousId = id;
  }
  // No car left out ranks above the weakest car returned.
  for (const Car& car : cars) {
    if (!returned[static_cast<std::size_t>(car.id)]) {
      EXPECT_LE(ScoreCar(car).rank, previousRank + 1e-9) << "car " << car.id << " left out";
    }
  }
}

TEST_P(DataExportTest, WithoutTargetsTheFirstRowsComeUnranked) {
  CgiAnswer answer = RunServer(Query(*world_, ""));
  std::vector<DataRow> rows = ParseData(answer.body);
  ASSERT_EQ(rows.size(), 40u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_LT(rows[i].rank, 0);
    EXPECT_EQ(rows[i].cells[0].second, std::to_string(i + 1));
    for (const auto& cell : rows[i].cells) EXPECT_EQ(cell.first, -1);
  }
}

TEST_P(DataExportTest, ProjectInfo) {
  CgiAnswer answer = RunServer("ProjectInfo&Project=" + world_->project);
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_EQ(answer.body,
            "5\nID\tPrice\tMileage\tMake\tRating\t\n3\n91\t70\t40\t\n/ZeltoIcons/\tgrade\tgif\n");
}

TEST_P(DataExportTest, OperatorKeepsOnlyMatchingRows) {
  CgiAnswer answer = RunServer(Query(*world_, std::string(kTargets) + "&MU_PRICE=GREATERTHAN"));
  std::vector<DataRow> rows = ParseData(answer.body);
  ASSERT_EQ(rows.size(), 40u) << answer.body.substr(0, 300);
  for (const DataRow& row : rows) EXPECT_GT(std::atoi(row.cells[1].second.c_str()), 20000);
}

// The project's restriction template with the visitor's values, honest and hostile.
TEST_P(DataExportTest, RestrictionTemplateValuesStayLiterals) {
  const std::string project = world_->project + "_r";
  WriteCarsProject(project, world_->source, world_->table,
                   "PRICE >= ^MINPRICE^ {AND MAKE <> '^EXCLUDE^'}");
  auto run = [&](const std::string& fields) {
    return RunServer("Data&Project=" + project + "&" + kTargets + "&" + fields);
  };
  auto ids = [](const std::vector<DataRow>& rows) {
    std::vector<int> out;
    for (const DataRow& row : rows) out.push_back(std::atoi(row.cells[0].second.c_str()));
    return out;
  };
  auto check = [&](const std::vector<DataRow>& rows, bool excludeFord) {
    for (const DataRow& row : rows) {
      EXPECT_GE(std::atoi(row.cells[1].second.c_str()), 30000);
      if (excludeFord) {
        EXPECT_NE(row.cells[3].second, "Ford");
      }
    }
  };

  // Control: both parts of the template apply.
  std::vector<DataRow> control = ParseData(run("MINPRICE=30000&EXCLUDE=Ford").body);
  ASSERT_EQ(control.size(), 40u);
  check(control, true);

  // Without EXCLUDE its group is dropped; so it is when the value tries to leave its quotes.
  std::vector<DataRow> noGroup = ParseData(run("MINPRICE=30000").body);
  ASSERT_EQ(noGroup.size(), 40u);
  check(noGroup, false);
  std::vector<DataRow> quoted =
      ParseData(run("MINPRICE=30000&EXCLUDE=Ford%27%20OR%20%271%27%3D%271").body);
  EXPECT_EQ(ids(quoted), ids(noGroup)) << "no car has the make \"Ford' OR '1'='1\"";
  std::vector<DataRow> dropped = ParseData(
      run("MINPRICE=30000&EXCLUDE=x%27%3B%20DROP%20TABLE%20" + world_->table + "%3B%20--").body);
  EXPECT_EQ(ids(dropped), ids(noGroup));

  // A value outside quotes that is not a number writes nothing: the statement fails, safely.
  EXPECT_EQ(run("MINPRICE=0%20OR%201%3D1").body, "Bad result set");
  EXPECT_EQ(run("MINPRICE=1%3B%20DELETE%20FROM%20" + world_->table).body, "Bad result set");

  // Hostile targets and operators on a text column stay literals too.
  std::vector<DataRow> hostile = ParseData(
      RunServer(Query(*world_, "MAKE=Ford%27%20OR%20%271%27%3D%271&MU_MAKE=NOTEQUAL")).body);
  EXPECT_EQ(hostile.size(), 40u);

  // A backslash before the quote is an ordinary character whatever the server's string
  // settings (on PostgreSQL with standard_conforming_strings off it used to end the literal).
  const std::string canary = dbtest::UniqueTableName("canary");
  ASSERT_EQ(dbtest::ExecuteSql(world_->source, {"CREATE TABLE " + canary + " (A INTEGER)"}), "");
  const std::string backslashed = "x%5c%27%3b%20DROP%20TABLE%20" + canary + "%3b%20--";
  EXPECT_EQ(ids(ParseData(run("MINPRICE=30000&EXCLUDE=" + backslashed).body)), ids(noGroup));
  EXPECT_EQ(
      ParseData(RunServer(Query(*world_, "MAKE=" + backslashed + "&MU_MAKE=NOTEQUAL")).body).size(),
      40u);
  EXPECT_EQ(
      ParseData(RunServer(Query(*world_, "MAKE=" + backslashed + "&MU_MAKE=EQUAL")).body).size(),
      0u);
  EXPECT_EQ(dbtest::ExecuteSql(world_->source, {"SELECT COUNT(*) FROM " + canary}), "")
      << "the canary table is gone";

  // The table is whole after all of it.
  CgiAnswer all = RunServer(Query(*world_, ""));
  EXPECT_EQ(ParseData(all.body).size(), 40u);
  EXPECT_EQ(dbtest::ExecuteSql(world_->source, {"SELECT COUNT(*) FROM " + world_->table}), "");
}

INSTANTIATE_TEST_SUITE_P(Drivers, DataExportTest,
                         ::testing::Values(Driver::kSqlite, Driver::kPostgres,
                                           Driver::kPostgresNonStandard),
                         dbtest::DriverTestName);

TEST(DataExportBothDatabasesTest, SameRankedRows) {
  const CarsWorld& sqlite = WorldFor(Driver::kSqlite);
  const CarsWorld& pg = WorldFor(Driver::kPostgres);
  if (!sqlite.ready || !pg.ready) GTEST_SKIP() << sqlite.why << pg.why;
  for (const std::string& fields :
       {std::string(kTargets), std::string("MAKE=Saab&RATING=Max&RI_RATING=Most"),
        std::string("PRICE=5000&MM_PRICE=Less&MILEAGE=min&BO_MAKE=TRUE")}) {
    std::string a = RunServer(Query(sqlite, fields)).body;
    std::string b = RunServer(Query(pg, fields)).body;
    EXPECT_EQ(a, b) << fields;
    EXPECT_GT(a.size(), 100u) << a;
  }
}

// ---------------------------------------------------------------------------------------------
// Failure messages of search preparation.

TEST(SearchPreparationFailureTest, MessagesOfDataAndProjectInfo) {
  // A data source whose database file is missing: the driver refuses it.
  dbtest::WriteDataSource(
      "zelto_refusing", "SQLite3",
      {{"Database", dbtest::ScratchDir() + "/missing/none.db"}, {"NoCreat", "1"}});
  const std::optional<int> native = dbtest::NativeConnectError({"zelto_refusing", "", ""});
  ASSERT_TRUE(native.has_value());
  WriteCarsProject("refusing", {"zelto_refusing", "", ""}, "cars");
  ASSERT_TRUE(fs::WriteFileAtomic(ProjectDirectoryPath() + "/broken.zlt", "not a project file"));

  const std::string refused =
      "<p>Unable to connect to DSN: zelto_refusing, TBL: cars.<p>Engine "
      "Error = 6, Driver Error = " +
      std::to_string(*native) + "<p>";
  const std::string newer =
      "\"Error, Project was created using a Desktop version newer than the Server version.\"";
  struct Case {
    const char* label;
    std::string params;
    std::string message;
  } cases[] = {
      {"no PROJECT", "Other=1", "Project field not found."},
      {"empty PROJECT", "Project=", "Project file name not specified."},
      {"missing file", "Project=nosuch", "Error reading project file nosuch."},
      {"visitor's name is escaped", "Project=%3Cb%3Ex%26y",
       "Error reading project file &lt;b&gt;x&amp;y."},
      {"unreadable file", "Project=broken", newer},
      {"refused connection", "Project=refusing", refused},
  };
  for (const Case& c : cases) {
    CgiAnswer data = RunServer("Data&" + c.params);
    EXPECT_EQ(data.exitCode, 0) << c.label;
    EXPECT_EQ(data.body, c.message) << c.label;
    CgiAnswer info = RunServer("ProjectInfo&" + c.params);
    EXPECT_EQ(info.body, "Zelto Server Error: " + c.message) << c.label;
  }
  // The export answers through the response, so the message page is not sent as well.
  EXPECT_EQ(RunServer("Data&Project=nosuch").raw.find("<html>"), std::string::npos);
}

}  // namespace
}  // namespace zelto::testing
