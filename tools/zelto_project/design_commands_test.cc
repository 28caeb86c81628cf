// init and scan against real SQLite and PostgreSQL tables: every column type the drivers report
// lands as the engine expects it, histogram counts sum to the non-NULL rows with their bounds in
// order, scan keeps the designer's choices, and bad input fails with a clear message and no file.
#include "tools/zelto_project/design_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "platform/cgi_environment.h"
#include "platform/file_system.h"
#include "tests/db/db_test.h"
#include "tools/project_json.h"
#include "tools/project_json_short.h"

namespace zelto {
namespace {

using dbtest::Driver;
using project_json::Json;

// Exit code and both captured streams of one command run, so a failed check can print what the
// command said.
struct ToolRun {
  int code = 0;
  std::string out;
  std::string err;
};

// Calls the command function in this process with string streams in place of standard output and
// standard error. The arguments go on unchanged, so the first one must be the command word.
ToolRun Tool(int (*command)(const std::vector<std::string>&, std::ostream&, std::ostream&),
             const std::vector<std::string>& args) {
  std::ostringstream out, err;
  ToolRun run;
  run.code = command(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// One table column: its declaration on each driver, the SQL type and data type init must give,
// and a value per row (NULL for some).
struct ColumnCase {
  const char* name;
  const char* sqliteType;
  const char* postgresType;
  const char* mariadbType;
  // The three codes are the "sqlType" init must write for the driver in use. The same column can
  // differ: Amount gives 8 on SQLite, 2 on PostgreSQL and 3 on MariaDB.
  int sqliteCode;
  int postgresCode;
  int mariadbCode;
  // An empty dataType or kind means that it depends on the code, and the init test fills in both.
  const char* dataType;
  const char* kind;
  // False means that the column's "histogram" must be JSON null, not an empty list of buckets.
  bool histogram;
};

// The order matters: SetUp declares the columns in it and RowValues lists its values by position.
// A column added here needs a value at the same place there.
const ColumnCase kColumns[] = {
    {"Id", "INTEGER", "integer", "INTEGER", 4, 4, 4, "NUMERIC", "Target is Best", true},
    {"Small", "SMALLINT", "smallint", "SMALLINT", 5, 5, 5, "NUMERIC", "Target is Best", true},
    {"Big", "BIGINT", "bigint", "BIGINT", -5, -5, -5, "NUMERIC", "Target is Best", true},
    {"Single", "REAL", "real", "FLOAT", 8, 7, 7, "NUMERIC", "Target is Best", true},
    {"Dbl", "DOUBLE", "double precision", "DOUBLE", 8, 6, 8, "NUMERIC", "Target is Best", true},
    {"Amount", "NUMERIC(10,2)", "numeric(10,2)", "NUMERIC(10,2)", 8, 2, 3, "NUMERIC",
     "Target is Best", true},
    {"Name", "VARCHAR(20)", "varchar(20)", "VARCHAR(20)", 12, 12, 12, "TEXT", "STRING LOOKUP",
     true},
    {"Code", "CHAR(3)", "char(3)", "CHAR(3)", 12, 1, 1, "TEXT", "STRING LOOKUP", true},
    {"Zip", "VARCHAR(5)", "varchar(5)", "VARCHAR(5)", 12, 12, 12, "TEXT", "ZIP CODE", true},
    {"Notes", "TEXT", "text", "TEXT", -1, -1, -1, "MEMO", "SUB STRING LOOKUP", false},
    {"Day", "DATE", "date", "DATE", 9, 9, 9, "DATE", "Target is Best", true},
    {"Clock", "TIME", "time", "TIME", 10, 10, 10, "TIME", "Target is Best", true},
    {"Stamp", "TIMESTAMP", "timestamp", "DATETIME", 11, 11, 11, "DATETIME", "Target is Best", true},
    {"Picture", "BLOB", "bytea", "BLOB", -2, -4, -4, "NONE", "NONE", false},
    // driver-dependent, checked below
    {"Flag", "BOOLEAN", "boolean", "BOOLEAN", -7, 12, -6, "", "", true},
};
// Rows are numbered 1 to 240, so the largest Id equals this count. Being a multiple of ten, it
// makes the rows with NULLs exactly kRows / 10 = 24.
constexpr int kRows = 240;

// Pads to two digits, so that dates, times and the five-character zip codes keep their fixed
// width.
std::string Two(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Row i's values; every tenth row leaves Single and Name NULL.
std::string RowValues(int i, Driver driver) {
  bool nulls = i % 10 == 0;
  // The doubled quotes are SQL's way to write one quote inside a literal, so some names hold an
  // apostrophe. The others repeat over nine values, which gives the text buckets different counts.
  std::string name = i % 13 == 0 ? "'O''Hara'" : "'Name " + std::to_string(i % 9) + "'";
  const bool postgres = driver == Driver::kPostgres || driver == Driver::kPostgresNonStandard;
  // PostgreSQL takes binary data as hex text cast to bytea, the other drivers as an x'...'
  // literal.
  std::string blob = postgres ? "'\\x47494638'::bytea" : "x'47494638'";
  // PostgreSQL does not accept an integer for a boolean column in an INSERT, so it needs the
  // words.
  std::string flag = postgres ? (i % 2 ? "true" : "false") : std::to_string(i % 2);
  // Row 3 starts (3, 3, 3000000000, 1.500000, 3.750000, 9.25, 'Name 3', 'C3', '13103', 'note 3',
  // '2020-04-04', '03:03:00', '2021-03-04 03:30:15'. Days stop at 28, so each month accepts them.
  // The LL keeps the Big product in 64 bits, as it passes the 32-bit range from row 3 on.
  return "(" + std::to_string(i) + ", " + std::to_string(i % 7) + ", " +
         std::to_string(i * 1000000000LL) + ", " + (nulls ? "NULL" : std::to_string(i * 0.5)) +
         ", " + std::to_string(i * 1.25) + ", " + std::to_string(i * 3) + ".25, " +
         (nulls ? "NULL" : name) + ", 'C" + std::to_string(i % 4) + "', '" + Two(i % 90 + 10) +
         "1" + Two(i % 50) + "', 'note " + std::to_string(i) + "', '2020-" + Two(i % 12 + 1) + "-" +
         Two(i % 28 + 1) + "', '" + Two(i % 24) + ":" + Two(i % 60) + ":00', '2021-03-" +
         Two(i % 28 + 1) + " " + Two(i % 24) + ":30:15', " + (i % 3 == 0 ? blob : "NULL") + ", " +
         flag + ")";
}

// Runs each test once per driver, against a newly filled table with a name of its own. The base
// class holds the connection details in source_, which the tests pass on to the commands.
class DesignCommandsTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a called function only leaves that function. The wrapper makes SetUp
    // stop too, rather than go on without a data source.
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("design"));
    table_ = dbtest::UniqueTableName("cars");
    std::string create = "CREATE TABLE " + table_ + " (";
    for (const ColumnCase& c : kColumns) {
      // Comparing addresses tells the first column from the rest, so no comma comes before it.
      if (&c != &kColumns[0]) create += ", ";
      create += std::string(c.name) + " " + ByDriver(c.sqliteType, c.postgresType, c.mariadbType);
    }
    create += ")";
    const std::string insert =
        dbtest::InsertRows(table_, kRows, [this](int i) { return RowValues(i, GetParam()); });
    // ExecuteSql gives an empty string on success. Comparing with "" makes a failure show the
    // returned text.
    ASSERT_EQ(dbtest::ExecuteSql(source_, {create, insert}), "");
    // The directory takes the unique table name, so the files of one test do not meet those of
    // another.
    dir_ = dbtest::ScratchDir() + "/" + table_;
    ASSERT_TRUE(fs::CreateDirectories(dir_));
  }

  // Builds a full init command line for the current driver. User and password are added only when
  // the data source has them, and callers may append further options at the end.
  std::vector<std::string> InitArgs(const std::string& table, const std::string& output) {
    std::vector<std::string> args = {"init", "--dsn", source_.dsn, "--table", table, "-o", output};
    if (!source_.userId.empty()) args.insert(args.end(), {"--user", source_.userId});
    if (!source_.password.empty()) args.insert(args.end(), {"--password", source_.password});
    return args;
  }

  // A description as written, in its complete form (init writes the short one).
  Json ReadJson(const std::string& path) {
    auto text = fs::ReadFile(path);
    // The ASSERT macros return without a value and so cannot stand in a function that returns
    // Json. The check is therefore an EXPECT, with an early return after it.
    EXPECT_TRUE(text.has_value()) << path;
    if (!text) return Json();
    Json json = Json::parse(*text);
    if (!project_json::IsShortProjectJson(json)) return json;
    // A short description leaves out fields that equal their defaults. Reading it into a project
    // and writing that out in complete form puts them back, so tests can look up any field.
    CR7zeltoDoc project;
    std::string error;
    EXPECT_TRUE(project_json::ProjectFromJson(project_json::ExpandShortForms(json), project, error))
        << error;
    return project_json::ProjectToJson(project, true);
  }

  // Unique for each test; the expected messages are built from it.
  std::string table_;
  std::string dir_;
};

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be,
  // hence the cast to unsigned char first.
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// Drivers report names in their own case (PostgreSQL folds them to lower case).
const Json* FindColumn(const Json& project, const std::string& name) {
  // The result points into the project passed in, so it is good only while that document lives and
  // its column list is not rebuilt. The unnamed rank column matches no real name.
  for (const Json& column : project["grid"]["columns"]) {
    if (Lower(column["name"].get<std::string>()) == Lower(name)) return &column;
  }
  return nullptr;
}
// Shares the search with the const version. Casting const away is allowed here because the
// caller's project is not const.
Json* FindColumn(Json& project, const std::string& name) {
  return const_cast<Json*>(FindColumn(static_cast<const Json&>(project), name));
}

// A bound as a sortable pair: numbers by value, date-times by day and seconds.
std::pair<double, double> Key(const Json& value) {
  // Pairs compare by their first part, then the second, so date-times order by day and then by
  // seconds. Type 0 marks a number, whose second part stays 0. Text bounds do not come here; the
  // init test compares them directly.
  if (value["type"] == 0) return {value["number"].get<double>(), 0};
  return {value["time"]["day"].get<double>(), value["time"]["seconds"].get<double>()};
}

// Runs init once and holds each column of the result against its kColumns entry, then builds a
// project file from the same description to show that it is complete enough to use.
TEST_P(DesignCommandsTest, InitDescribesEveryColumnTypeWithRangesAndHistograms) {
  const std::string output = dir_ + "/project.json";
  ToolRun run = Tool(RunInitCommand, InitArgs(table_, output));
  ASSERT_EQ(run.code, 0) << run.err;
  Json project = ReadJson(output);
  EXPECT_EQ(project["rowsToSearch"], kRows);
  EXPECT_EQ(project["grid"]["connection"]["dataSource"], source_.dsn);
  EXPECT_EQ(project["grid"]["connection"]["tableName"], table_);
  EXPECT_EQ(project["grid"]["connection"]["password"], source_.password);
  EXPECT_EQ(project["grades"]["symbolBaseName"], "grade");
  EXPECT_EQ(project["grades"]["symbolExtension"], "gif");
  ASSERT_EQ(project["grades"]["symbols"].size(), 5u);
  const Json& columns = project["grid"]["columns"];
  // The 15 table columns plus the unnamed one in front make 16. The check is fatal because the
  // next line indexes the list.
  ASSERT_EQ(columns.size(), std::size(kColumns) + 1);
  EXPECT_EQ(columns[0]["name"], "");  // the rank column first

  for (const ColumnCase& c : kColumns) {
    // Adds the column name to each failure message in this pass of the loop.
    SCOPED_TRACE(c.name);
    const Json* column = FindColumn(project, c.name);
    ASSERT_NE(column, nullptr);
    int code = ByDriver(c.sqliteCode, c.postgresCode, c.mariadbCode);
    EXPECT_EQ((*column)["sqlType"], code);
    std::string dataType = c.dataType, kind = c.kind;
    if (dataType.empty()) {  // BOOLEAN: a number on SQLite, '1'/'0' text on PostgreSQL
      // MariaDB's code -6 takes the numeric branch as SQLite's -7 does; only PostgreSQL's 12 leads
      // to text.
      dataType = code == 12 ? "TEXT" : "NUMERIC";
      kind = code == 12 ? "STRING LOOKUP" : "Target is Best";
    }
    EXPECT_EQ((*column)["dataTypeName"], dataType);
    EXPECT_EQ((*column)["targetKindName"], kind);
    EXPECT_EQ((*column)["importance"], dataType == "NONE" ? 0 : 8);
    EXPECT_EQ((*column)["heading"], (*column)["name"]);
    // Binary data has no order and so no bounds. Notes must still have a minimum and maximum,
    // although it gets no histogram.
    if (dataType == "NONE") {
      EXPECT_EQ((*column)["tableDisplayMode"], 0);
      EXPECT_EQ((*column)["minimum"]["isNull"], 1);
    } else {
      EXPECT_EQ((*column)["minimum"]["isNull"], 0);
      EXPECT_EQ((*column)["maximum"]["isNull"], 0);
    }
    if (!c.histogram) {
      EXPECT_TRUE((*column)["histogram"].is_null());
      continue;
    }
    const Json& buckets = (*column)["histogram"]["buckets"];
    ASSERT_FALSE(buckets.empty());
    std::uint64_t sum = 0;
    for (const Json& b : buckets) sum += b["rowCount"].get<std::uint64_t>();
    // These two columns are NULL in every tenth row, which leaves 240 - 24 = 216 rows to count.
    // The other columns count all 240.
    const bool nulls = std::string(c.name) == "Single" || std::string(c.name) == "Name";
    EXPECT_EQ(sum, static_cast<std::uint64_t>(nulls ? kRows - kRows / 10 : kRows));
    // Zip codes are text but are grouped into ranges like numbers and dates. Other text gets one
    // bucket per value.
    const bool range = dataType != "TEXT" || kind == "ZIP CODE";
    for (std::size_t i = 0; i < buckets.size(); ++i) {
      const Json& b = buckets[i];
      EXPECT_EQ(b["sqlType"], code);
      if (!range) {
        EXPECT_EQ(b["low"], b["high"]);
        // A bucket for a single value has equal bounds, and the buckets run from the most frequent
        // value down. Equal counts may follow each other.
        if (i > 0) {
          EXPECT_LE(b["rowCount"], buckets[i - 1]["rowCount"]);
        }
        continue;
      }
      // Buckets carry the code of the column's target kind: 5 for zip codes, 0 for "Target is
      // Best".
      EXPECT_EQ(b["kindCode"], kind == "ZIP CODE" ? 5 : 0);
      EXPECT_LE(Key(b["low"]), Key(b["high"])) << i;
      // Neighbouring ranges share their bound, so no gap lies between them. The last bucket has no
      // neighbour to compare.
      if (i + 1 < buckets.size()) {
        EXPECT_EQ(Key(b["high"]), Key(buckets[i + 1]["low"])) << i;
      }
    }
    // With the shared bounds above, matching both outer ends shows that the buckets cover the
    // column's whole range. Zip codes are left out of this comparison.
    if (range && kind != "ZIP CODE") {
      EXPECT_EQ(Key(buckets.back()["high"]), Key((*column)["maximum"]));
      EXPECT_EQ(Key(buckets.front()["low"]), Key((*column)["minimum"]));
    }
  }
  // The minimum and maximum as read: numbers, and a date's day.
  EXPECT_EQ((*FindColumn(project, "Id"))["maximum"]["number"], kRows);
  // 240 * 1e9 is a whole number far below 2^53, so a double holds it exactly and plain equality
  // works.
  EXPECT_EQ((*FindColumn(project, "Big"))["maximum"]["number"], kRows * 1e9);

  // The description builds into a project file.
  project_json::Json json = ReadJson(output);
  std::string bytes, error;
  std::vector<std::string> warnings;
  EXPECT_TRUE(project_json::BuildFileBytes(json, bytes, error, warnings)) << error;
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Edits the description written by init, adds a row and scans. What the designer chose must
// survive, and what comes from the data must be new. The same is then repeated with the binary
// form of the project.
TEST_P(DesignCommandsTest, ScanRereadsTheDataAndKeepsTheDesignersChoices) {
  const std::string output = dir_ + "/project.json";
  ASSERT_EQ(Tool(RunInitCommand, InitArgs(table_, output)).code, 0);
  Json project = ReadJson(output);
  // A reference into project, so the assignments below change the document that is written out for
  // the scan.
  Json& designed = *FindColumn(project, "Id");
  designed["importance"] = 32;
  designed["targetKindName"] = "More is Best";
  designed["heading"] = "Number";
  designed["histogram"] = nullptr;                                    // scan makes it again
  designed["sqlType"] = 5;                                            // and corrects the type
  (*FindColumn(project, "Zip"))["targetKindName"] = "STRING LOOKUP";  // now plain text
  project["pageTitle"] = "Designed";
  // With this marker in place of the password, the scan has to take the password from its
  // arguments.
  project["grid"]["connection"]["password"] = Json{{"omitted", true}};
  ASSERT_TRUE(fs::WriteFileAtomic(output, project.dump(2)));
  // The new row raises the largest Id from 240 to 1000 and the row count to 241. The columns it
  // does not name are NULL in it.
  ASSERT_EQ(dbtest::ExecuteSql(source_, {"INSERT INTO " + table_ +
                                         " (Id, Name, Zip) VALUES "
                                         "(1000, 'New', '99999')"}),
            "");

  std::vector<std::string> args = {"scan", output};
  if (!source_.password.empty()) args.insert(args.end(), {"--password", source_.password});
  ToolRun run = Tool(RunScanCommand, args);
  ASSERT_EQ(run.code, 0) << run.err;
  Json scanned = ReadJson(output);
  EXPECT_EQ(scanned["pageTitle"], "Designed");
  EXPECT_EQ(scanned["rowsToSearch"], kRows + 1);
  // The marker must still be there: a password given on the command line is not written into the
  // file.
  EXPECT_EQ(scanned["grid"]["connection"]["password"], project["grid"]["connection"]["password"]);
  const Json& id = *FindColumn(scanned, "Id");
  EXPECT_EQ(id["importance"], 32);
  EXPECT_EQ(id["targetKindName"], "More is Best");
  EXPECT_EQ(id["heading"], "Number");
  EXPECT_EQ(id["sqlType"], 4);
  EXPECT_EQ(id["maximum"]["number"], 1000);
  std::uint64_t sum = 0;
  for (const Json& b : id["histogram"]["buckets"]) {
    sum += b["rowCount"].get<std::uint64_t>();
    // Code 1 goes with "More is Best", where init's default gave 0, so the new histogram follows
    // the designer's kind.
    EXPECT_EQ(b["kindCode"], 1);
  }
  EXPECT_EQ(sum, static_cast<std::uint64_t>(kRows + 1));
  // The zip column is now searched as text: one bucket per value.
  const Json& zip = *FindColumn(scanned, "Zip");
  for (const Json& b : zip["histogram"]["buckets"]) EXPECT_EQ(b["low"]["type"], 4);

  // A .zlt scans in place as well.
  const std::string file = dir_ + "/project.zlt";
  // The scan of the .zlt below gets no --password and connects with the stored one, so the real
  // password has to replace the marker before the build.
  Json withPassword = scanned;
  withPassword["grid"]["connection"]["password"] = source_.password;
  std::string bytes, error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(project_json::BuildFileBytes(withPassword, bytes, error, warnings)) << error;
  ASSERT_TRUE(fs::WriteFileAtomic(file, bytes));
  // Row 242, with an Id above the 1000 of the first scan, so an unchanged maximum would show that
  // the file was not scanned again.
  ASSERT_EQ(dbtest::ExecuteSql(source_, {"INSERT INTO " + table_ + " (Id) VALUES (2000)"}), "");
  run = Tool(RunScanCommand, {"scan", file});
  ASSERT_EQ(run.code, 0) << run.err;
  // The file is binary, so it is turned back into JSON before its fields are compared.
  project_json::DumpOptions options;
  Json dumped;
  ASSERT_TRUE(project_json::DumpFileBytes(*fs::ReadFile(file), options, dumped, error)) << error;
  EXPECT_EQ(dumped["rowsToSearch"], kRows + 2);
  EXPECT_EQ((*FindColumn(dumped, "Id"))["maximum"]["number"], 2000);
  EXPECT_EQ((*FindColumn(dumped, "Id"))["heading"], "Number");
}

TEST_P(DesignCommandsTest, BadInputFailsClearlyAndWritesNothing) {
  // One table has no rows at all. The other has two rows whose Unknown column is NULL in both, so
  // it has rows but no value to take a range from.
  const std::string empty = dbtest::UniqueTableName("empty");
  const std::string nulls = dbtest::UniqueTableName("nulls");
  ASSERT_EQ(
      dbtest::ExecuteSql(source_, {"CREATE TABLE " + empty + " (Id INTEGER)",
                                   "CREATE TABLE " + nulls + " (Id INTEGER, Unknown VARCHAR(9))",
                                   "INSERT INTO " + nulls + " (Id) VALUES (1), (2)"}),
      "");
  const std::string output = dir_ + "/bad.json";
  struct Case {
    std::vector<std::string> args;
    // Part of the message that must appear; empty means that the command must succeed.
    std::string expected;
  } cases[] = {
      {InitArgs(table_, output), ""},  // control
      {InitArgs("no_such_table", output), "table no_such_table cannot be read"},
      {InitArgs(empty, output), "table " + empty + " has no rows"},
      {InitArgs(nulls, output), "column Unknown of table " + nulls + " holds only NULL values"},
      {{"init", "--dsn", "zelto_no_such_source", "--table", table_, "-o", output},
       "cannot connect to data source zelto_no_such_source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The control case writes this file. Without removing it, the later checks for a missing file
    // would find the old one.
    fs::DiscardFile(output);
    ToolRun run = Tool(RunInitCommand, c.args);
    if (c.expected.empty()) {
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_TRUE(fs::FileExists(output));
      continue;
    }
    EXPECT_EQ(run.code, 1);
    // Both sides are lowered because a driver may report a table or column name in its own case.
    EXPECT_NE(Lower(run.err).find(Lower(c.expected)), std::string::npos) << run.err;
    EXPECT_FALSE(fs::FileExists(output));
  }
  // A scan whose table lost a column leaves the file as it was.
  const std::string good = dir_ + "/good.json";
  ASSERT_EQ(Tool(RunInitCommand, InitArgs(nulls, good)).code, 1);
  ASSERT_EQ(Tool(RunInitCommand, InitArgs(table_, good)).code, 0);
  Json project = ReadJson(good);
  // Index 0 is the rank column, so this renames the first table column, Id.
  project["grid"]["columns"][1]["name"] = "Gone";
  std::string before = project.dump(2);
  ASSERT_TRUE(fs::WriteFileAtomic(good, before));
  ToolRun run = Tool(RunScanCommand, {"scan", good, "--password", source_.password});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(Lower(run.err).find(Lower("column Gone of the project is not in table " + table_)),
            std::string::npos)
      << run.err;
  // Compares the whole text, so a file written again with even a different layout would fail.
  EXPECT_EQ(*fs::ReadFile(good), before);
  // Without --dsn the command line itself is wrong, which gives 2 and not the 1 of an unusable
  // source.
  EXPECT_EQ(Tool(RunInitCommand, {"init", "--table", table_}).code, 2);
}

// init writes the short form, the fields that differ from their defaults (--complete: every
// stored field); both stand for one project, and scan keeps the form it is given.
TEST_P(DesignCommandsTest, InitWritesTheShortFormUnlessAskedForTheCompleteOne) {
  const std::string shortPath = dir_ + "/short.json", completePath = dir_ + "/complete.json";
  ASSERT_EQ(Tool(RunInitCommand, InitArgs(table_, shortPath)).code, 0);
  std::vector<std::string> args = InitArgs(table_, completePath);
  args.push_back("--complete");
  ASSERT_EQ(Tool(RunInitCommand, args).code, 0);
  const std::string shortText = fs::ReadFile(shortPath).value_or("");
  const std::string completeText = fs::ReadFile(completePath).value_or("");
  EXPECT_TRUE(project_json::IsShortProjectJson(Json::parse(shortText)));
  EXPECT_FALSE(project_json::IsShortProjectJson(Json::parse(completeText)));
  // The short form must be under a third of the complete one. Multiplying avoids the rounding of
  // an integer division.
  EXPECT_LT(shortText.size() * 3, completeText.size());
  // ReadJson fills in the defaults, so equality shows that the short form lost nothing.
  EXPECT_EQ(ReadJson(shortPath), Json::parse(completeText));

  ToolRun scan = Tool(RunScanCommand, {"scan", shortPath, "--password", source_.password});
  ASSERT_EQ(scan.code, 0) << scan.err;
  // Nothing changed in the table, so the scan must give back the same bytes. That also proves that
  // it kept the short form.
  EXPECT_EQ(fs::ReadFile(shortPath).value_or(""), shortText) << "the same data, the same file";
}

// Progress goes to standard error only when asked (the test's standard error is no terminal): a
// line per stage and a closing line with the rows read; the description is the same either way.
TEST_P(DesignCommandsTest, ProgressOnlyWhenAsked) {
  const std::string quiet = dir_ + "/quiet.json", told = dir_ + "/told.json";
  ToolRun silent = Tool(RunInitCommand, InitArgs(table_, quiet));
  ASSERT_EQ(silent.code, 0) << silent.err;
  EXPECT_EQ(silent.err.find("counting rows"), std::string::npos) << silent.err;
  std::vector<std::string> args = InitArgs(table_, told);
  args.push_back("--progress");
  ToolRun loud = Tool(RunInitCommand, args);
  ASSERT_EQ(loud.code, 0) << loud.err;
  EXPECT_NE(loud.err.find("zelto-project: table " + table_ + ": counting rows\n"),
            std::string::npos)
      << loud.err;
  // PostgreSQL reports the column as "id", so this line is compared without regard to case.
  EXPECT_NE(Lower(loud.err).find(Lower("zelto-project: table " + table_ + ": column Id\n")),
            std::string::npos)
      << loud.err;
  EXPECT_NE(loud.err.find(" rows read in "), std::string::npos) << loud.err;
  // Progress is written to the error stream and must leave no trace in the description.
  EXPECT_EQ(fs::ReadFile(quiet), fs::ReadFile(told));
  ToolRun scan = Tool(RunScanCommand, {"scan", told, "--progress", "--password", source_.password});
  ASSERT_EQ(scan.code, 0) << scan.err;
  EXPECT_NE(scan.err.find("counting rows"), std::string::npos) << scan.err;
}

// check asks the data source: a column or table that the database refuses is an error in the
// driver's words, markup in a text column is a warning while the server does not escape values.
TEST_P(DesignCommandsTest, CheckRunsAStatementPerColumn) {
  const std::string output = dir_ + "/check.json";
  ASSERT_EQ(Tool(RunInitCommand, InitArgs(table_, output)).code, 0);
  const Json designed = ReadJson(output);
  const std::string config = dir_ + "/zelto.conf";
  ASSERT_TRUE(fs::WriteFileAtomic(config, "[Administrator]\nEscape Database Values = 0\n"));
  // Points the command at the test's own settings file. It must stay alive through all the checks
  // below.
  cgienv::ScopedEnvironment env(cgienv::Variables{{"ZELTO_CONFIG", config}});
  // Writes the given project and checks it against the data source. No --password is passed, since
  // the description from init holds it.
  auto check = [&](const Json& project) {
    const std::string path = dir_ + "/checked.json";
    EXPECT_TRUE(fs::WriteFileAtomic(path, project.dump(2)));
    return Tool(RunCheckCommand, {"check", path});
  };

  ToolRun clean = check(designed);
  EXPECT_EQ(clean.code, 0) << clean.out;
  EXPECT_NE(clean.out.find("no problems found"), std::string::npos) << clean.out;

  // Works on a copy, as the unchanged description is needed again for the later checks.
  Json misnamed = designed;
  (*FindColumn(misnamed, "Name"))["name"] = "Nmae";
  ToolRun refused = check(misnamed);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.out.find(": error: column \"Nmae\": the database refuses SELECT "),
            std::string::npos)
      << refused.out;
  EXPECT_NE(Lower(refused.out).find("nmae"), std::string::npos);
  EXPECT_NE(refused.out.find("SQLSTATE"), std::string::npos) << refused.out;
  // One bad column must not bring errors for its neighbours, and the old name is no longer in the
  // project.
  EXPECT_EQ(refused.out.find("\"Name\""), std::string::npos) << "only the refused column";

  Json noTable = designed;
  noTable["grid"]["connection"]["tableName"] = "zelto_no_such_table";
  ToolRun missing = check(noTable);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find(": error: table \"zelto_no_such_table\": the database refuses"),
            std::string::npos)
      << missing.out;

  // Comes after the clean check because it changes the data that check relied on. Row 3 has a name
  // that is not NULL, and the project itself stays as it was.
  ASSERT_EQ(
      dbtest::ExecuteSql(source_, {"UPDATE " + table_ + " SET Name = '<b>x</b>' WHERE Id = 3"}),
      "");
  ToolRun markup = check(designed);
  // A warning alone leaves the exit code at 0.
  EXPECT_EQ(markup.code, 0);
  EXPECT_NE(markup.out.find(": warning: column \""), std::string::npos) << markup.out;
  EXPECT_NE(markup.out.find("holds markup"), std::string::npos) << markup.out;
  EXPECT_NE(markup.out.find("Escape Database Values = 1"), std::string::npos) << markup.out;
  // Only the setting changes here, not the data or the project. The next check must read the file
  // anew, or the warning would remain.
  ASSERT_TRUE(fs::WriteFileAtomic(config, "[Administrator]\nEscape Database Values = 1\n"));
  ToolRun escaped = check(designed);
  EXPECT_EQ(escaped.code, 0);
  EXPECT_EQ(escaped.out.find("markup"), std::string::npos) << escaped.out;
}

INSTANTIATE_TEST_SUITE_P(Drivers, DesignCommandsTest, dbtest::AllDrivers(), dbtest::DriverTestName);

}  // namespace
}  // namespace zelto
