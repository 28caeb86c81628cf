/*
 * Drives two lookups from tables: a library path to a driver kind, and a kind with a key to the
 * listed spelling or nothing. The rows set allowed keys against refused ones of the same driver,
 * so a change to a list that touches a tabled key shows as a failed row.
 */
#include "publisher/data_source_attributes.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

TEST(DataSourceAttributesTest, TellsTheDriverByItsLibrary) {
  // Only the text after the last slash is compared, by prefix and in lower case:
  // "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so" becomes "psqlodbcw.so" and starts with
  // "psqlodbc", while "/tmp/psqlodbc/evil.so" becomes "evil.so" and falls to kOther.
  struct Row {
    const char* library;
    DriverKind kind;
  } rows[] = {
      {"libsqlite3odbc.so", DriverKind::kSQLite},
      {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", DriverKind::kSQLite},
      {"libsqliteodbc.so", DriverKind::kSQLite},
      {"psqlodbca.so", DriverKind::kPostgreSQL},
      {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", DriverKind::kPostgreSQL},
      {"libmaodbc.so", DriverKind::kMariaDB},
      {"/usr/lib/libmyodbc8a.so", DriverKind::kOther},
      {"/tmp/psqlodbc/evil.so", DriverKind::kOther},
      {"", DriverKind::kOther},
  };
  for (const Row& row : rows) EXPECT_EQ(DriverKindOfLibrary(row.library), row.kind) << row.library;
}

// ALLOWED: the name is written as listed; a refused key gives nothing.
TEST(DataSourceAttributesTest, AllowsOnlyTheListedKeysOfEachDriver) {
  // The same key can differ by kind: "Servername" is listed for PostgreSQL and refused for SQLite,
  // and "Timeout" is refused for kOther, which falls back to the generic list.
  struct Row {
    DriverKind kind;
    const char* key;
    const char* allowed;  // nullptr: refused
  } rows[] = {
      {DriverKind::kSQLite, "Database", "Database"},
      {DriverKind::kSQLite, "database", "Database"},
      {DriverKind::kSQLite, "TIMEOUT", "Timeout"},
      {DriverKind::kSQLite, "NoCreat", "NoCreat"},
      {DriverKind::kSQLite, "StepAPI", "StepAPI"},
      {DriverKind::kSQLite, "LoadExt", nullptr},
      {DriverKind::kSQLite, "loadext", nullptr},
      {DriverKind::kSQLite, "Load Ext", nullptr},
      {DriverKind::kSQLite, "TraceFile", nullptr},
      {DriverKind::kSQLite, "Trace", nullptr},
      {DriverKind::kSQLite, "Driver", nullptr},
      {DriverKind::kSQLite, "Setup", nullptr},
      {DriverKind::kSQLite, "Servername", nullptr},
      {DriverKind::kPostgreSQL, "Servername", "Servername"},
      {DriverKind::kPostgreSQL, "port", "Port"},
      {DriverKind::kPostgreSQL, "UseDeclareFetch", "UseDeclareFetch"},
      {DriverKind::kPostgreSQL, "ConnSettings", nullptr},
      {DriverKind::kPostgreSQL, "Pqopt", nullptr},
      {DriverKind::kPostgreSQL, "Debug", nullptr},
      {DriverKind::kPostgreSQL, "CommLog", nullptr},
      {DriverKind::kPostgreSQL, "Logdir", nullptr},
      {DriverKind::kPostgreSQL, "A6", nullptr},
      {DriverKind::kPostgreSQL, "CX", nullptr},
      {DriverKind::kPostgreSQL, "LoadExt", nullptr},
      {DriverKind::kMariaDB, "Server", "SERVER"},
      {DriverKind::kMariaDB, "conn_timeout", "CONN_TIMEOUT"},
      {DriverKind::kMariaDB, "InitStmt", nullptr},
      {DriverKind::kMariaDB, "PLUGIN_DIR", nullptr},
      {DriverKind::kMariaDB, "USE_MYCNF", nullptr},
      {DriverKind::kMariaDB, "OPTION", nullptr},
      {DriverKind::kMariaDB, "OPTIONS", nullptr},
      {DriverKind::kMariaDB, "SSLKEY", nullptr},
      {DriverKind::kMariaDB, "SOCKET", nullptr},
      {DriverKind::kMariaDB, "SAVEFILE", nullptr},
      {DriverKind::kMariaDB, "TRACE", nullptr},
      {DriverKind::kOther, "Database", "Database"},
      {DriverKind::kOther, "Description", "Description"},
      {DriverKind::kOther, "Timeout", nullptr},
      {DriverKind::kOther, "LoadExt", nullptr},
  };
  for (const Row& row : rows) {
    // For "conn_timeout" the case-blind search stops at "CONN_TIMEOUT" and returns that listed
    // spelling; "Load Ext" matches nothing because blanks count.
    std::optional<std::string_view> got = AllowedAttribute(row.kind, row.key);
    if (row.allowed == nullptr) {
      EXPECT_FALSE(got) << row.key << " -> " << got.value_or("");
    } else {
      // Compares the characters with regard to case, so returning the caller's spelling "database"
      // instead of "Database" would fail.
      EXPECT_EQ(got, std::optional<std::string_view>(row.allowed)) << row.key;
    }
  }
}

}  // namespace
}  // namespace zelto
