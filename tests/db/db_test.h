// The base of the tests that run on real databases, once per driver: the test's data source,
// setup statements, a project pointed at a table of it, and the configuration a request reads.
//
//   class CarsTest : public dbtest::DbTest {
//     void SetUp() override {
//       ASSERT_NO_FATAL_FAILURE(OpenDataSource("cars"));
//       ASSERT_NO_FATAL_FAILURE(Execute({"CREATE TABLE ..."}));
//     }
//   };
//   INSTANTIATE_TEST_SUITE_P(Drivers, CarsTest, dbtest::AllDrivers(), dbtest::DriverTestName);
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "model/zelto_doc.h"
#include "platform/file_system.h"
#include "tests/db/db_test_support.h"

namespace zelto::dbtest {

// SQLite, PostgreSQL and MariaDB, the drivers every database test runs on.
inline auto AllDrivers() {
  return ::testing::Values(Driver::kSqlite, Driver::kPostgres, Driver::kMariaDb);
}

// Test names after the driver: "SQLite", "PostgreSQL", "PostgreSQLNonStandard", "MariaDB".
inline std::string DriverTestName(const ::testing::TestParamInfo<Driver>& info) {
  return DriverName(info.param);
}

// `Param` is the driver, or a tuple whose first element is the driver.
template <typename Param = Driver>
class DbTestBase : public ::testing::TestWithParam<Param> {
 protected:
  Driver driver() const {
    if constexpr (std::is_same_v<Param, Driver>) {
      return this->GetParam();
    } else {
      return std::get<0>(this->GetParam());
    }
  }
  bool sqlite() const { return driver() == Driver::kSqlite; }
  bool mariadb() const { return driver() == Driver::kMariaDb; }
  // The value for this test's database: SQLite's, PostgreSQL's (either kind) or MariaDB's.
  template <typename T>
  T ByDriver(T sqliteValue, T postgresValue, T mariadbValue) const {
    if (sqlite()) return sqliteValue;
    return mariadb() ? mariadbValue : postgresValue;
  }

  // The declared type of a column of bytes, and a value of it from its hexadecimal digits.
  std::string BlobType() const { return ByDriver("BLOB", "bytea", "LONGBLOB"); }
  std::string BlobLiteral(std::string_view hex) const {
    if (sqlite() || mariadb()) return "x'" + std::string(hex) + "'";
    return "decode('" + std::string(hex) + "','hex')";
  }

  // The statements that make `view`: the rows of `table` with the column `key` read through a
  // function that fails the statement on every row where `inside` is false, and the columns
  // `others` (a select list) as they are. A statement that reads such a row fails; one that only
  // prepares, or reads rows where `inside` holds, succeeds.
  std::vector<std::string> FailingView(const std::string& view, const std::string& table,
                                       const std::string& inside, const std::string& key,
                                       const std::string& others) const {
    const std::string rest = others.empty() ? "" : ", " + others;
    if (sqlite()) {
      return {"CREATE VIEW " + view + " AS SELECT CASE WHEN " + inside + " THEN " + key +
              " ELSE abs(-9223372036854775807 - 1) END AS " + key + rest + " FROM " + table};
    }
    const std::string function = UniqueTableName("fails_outside");
    const std::string create =
        mariadb() ? "CREATE FUNCTION " + function +
                        "(inside BOOLEAN, id INTEGER) RETURNS INTEGER BEGIN IF NOT inside THEN "
                        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'row'; END IF; RETURN id; END"
                  : "CREATE FUNCTION " + function +
                        "(inside boolean, id integer) RETURNS integer AS $$ BEGIN IF NOT inside "
                        "THEN RAISE EXCEPTION 'row %', id; END IF; RETURN id; END $$ "
                        "LANGUAGE plpgsql";
    return {create, "CREATE VIEW " + view + " AS SELECT " + function + "(" + inside + ", " + key +
                        ") AS " + key + rest + " FROM " + table};
  }

  // Opens this test's data source, named after `name`, into source_: on SQLite a fresh database,
  // on PostgreSQL and MariaDB the fixture's shared one (name tables with UniqueTableName). A fatal
  // failure when there is none.
  void OpenDataSource(std::string_view name) {
    std::string why;
    std::optional<DataSource> source = TestDataSource(driver(), name, &why);
    ASSERT_TRUE(source.has_value()) << why;
    source_ = *source;
  }

  // Runs setup statements on source_; a fatal failure names the failing statement.
  void Execute(const std::vector<std::string>& statements) {
    ASSERT_EQ(ExecuteSql(source_, statements), "");
  }

  // Points `project` at `table` of source_, with its user and password.
  void ReadFrom(CR7zeltoDoc& project, const std::string& table) const {
    project.grid.connection.dataSource = source_.dsn;
    project.grid.connection.userId = source_.userId;
    project.grid.connection.password = source_.password;
    project.grid.connection.tableName = table;
  }

  DataSource source_;
};

using DbTest = DbTestBase<Driver>;

// "INSERT INTO `table` VALUES r1,r2,...": the rows 1 .. `count`, `row(i)` giving row i in
// parentheses.
template <typename RowValues>
std::string InsertRows(const std::string& table, int count, const RowValues& row) {
  std::string insert = "INSERT INTO " + table + " VALUES ";
  for (int i = 1; i <= count; ++i) insert += (i > 1 ? "," : "") + row(i);
  return insert;
}

// Writes the configuration `path`: `projects` as the project directory of the server address
// 127.0.0.1, then the lines `more`; and makes it the configuration of this process (ZELTO_CONFIG)
// for requests that name no server (SERVER_NAME and SERVER_SOFTWARE unset).
inline void UseConfiguration(const std::string& path, const std::string& projects,
                             const std::string& more = "ZeltoIcons = /ZeltoIcons/\n") {
  ASSERT_TRUE(
      fs::WriteFileAtomic(path, "[Directories\\127.0.0.1]\nZLT = " + projects + "\n" + more));
  ::setenv("ZELTO_CONFIG", path.c_str(), 1);
  ::unsetenv("SERVER_NAME");
  ::unsetenv("SERVER_SOFTWARE");
}

}  // namespace zelto::dbtest
