// Test support for code that talks to real databases through ODBC: an ODBC configuration of the
// test process's own (never /etc or the home folder), data sources on SQLite files, on the
// PostgreSQL server of the `postgres` ctest fixture and on the MariaDB server of the `mariadb`
// fixture, and running setup SQL.
//
// A test process gets a folder of its own under the build tree (removed when the process ends)
// holding odbcinst.ini (drivers "SQLite3", "PostgreSQL ANSI" and "MariaDB") and odbc.ini (the data
// sources); ODBCSYSINI and ODBCINI are set to it on first use of any function here, before any
// ODBC call.
//
// PostgreSQL and MariaDB: tests registered with the fixtures postgres and mariadb (see
// cmake/zelto_tests.cmake) find the servers that scripts/pg-test-server.sh and
// scripts/mariadb-test-server.sh started; setting ZELTO_PG_STATE or ZELTO_MY_STATE to the state
// folder of a server started by hand works as well.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::dbtest {

// What SQLConnect needs.
struct DataSource {
  std::string dsn;
  std::string userId;
  std::string password;
};

// The folder that ODBCSYSINI names (odbcinst.ini and odbc.ini) and the data-source file that
// ODBCINI names. Give both to a program run as a web server runs it.
const std::string& OdbcSysIniDir();
const std::string& OdbcIniPath();

// A folder for this process's scratch files, removed when the process ends.
const std::string& ScratchDir();

// Adds or replaces a data source in this process's odbc.ini.
void WriteDataSource(const std::string& dsn, const std::string& driver,
                     const std::vector<std::pair<std::string, std::string>>& keys);

// A path in ScratchDir() for a new SQLite database file named after `name`; the file is created
// empty (a valid empty database), replacing any earlier one.
std::string NewSqliteDatabase(std::string_view name);

// A data source "zelto_sqlite_N" on the SQLite file (StepAPI=1 streams rows, NoCreat=1 refuses a
// missing file); no user id or password.
DataSource SqliteDataSource(const std::string& databaseFile);

// The data source "zelto_pg" on the fixture's PostgreSQL server (UseDeclareFetch=1, Fetch=1000,
// client encoding UTF8, MaxLongVarcharSize=65536 so that text columns are declared like SQLite's)
// with its user id and password; nothing when no server is running, with the reason in *why.
std::optional<DataSource> PostgresDataSource(std::string* why = nullptr);

// A data source named `dsn` on the fixture's PostgreSQL server whose odbc.ini keys differ from
// PostgresDataSource's by `changes` (a Port that nothing listens on, a Database that the server's
// host rules refuse): for connections that must fail. Nothing when no server is running.
std::optional<DataSource> ChangedPostgresDataSource(
    const std::string& dsn, const std::vector<std::pair<std::string, std::string>>& changes,
    std::string* why = nullptr);

// The data source "zelto_pg_nonstandard": the same server and database as PostgresDataSource,
// but every session starts with standard_conforming_strings off (a backslash escapes inside
// literals), as on servers configured that way.
std::optional<DataSource> PostgresNonStandardDataSource(std::string* why = nullptr);

// The data source "zelto_my" on the fixture's MariaDB server (utf8mb4) with its user id and
// password; nothing when no server is running, with the reason in *why.
std::optional<DataSource> MariaDbDataSource(std::string* why = nullptr);

// A data source named `dsn` on the fixture's MariaDB server whose odbc.ini keys differ from
// MariaDbDataSource's by `changes` (a User and Password kept in the data source, a Port that
// nothing listens on). Nothing when no server is running.
std::optional<DataSource> ChangedMariaDbDataSource(
    const std::string& dsn, const std::vector<std::pair<std::string, std::string>>& changes,
    std::string* why = nullptr);

// A data source of the PostgreSQL or MariaDB fixture server that keeps the fixture's user and
// password in odbc.ini (PostgreSQL Username and Password, MariaDB User and Password); the
// returned texts are its name and the credentials, for a connect that must not need them.
// Nothing when the server is not running.
enum class Driver;
std::optional<DataSource> DataSourceWithStoredCredentials(Driver driver,
                                                          std::string* why = nullptr);

// The drivers database tests run on; kPostgresNonStandard is PostgreSQL with
// standard_conforming_strings off, for the tests of literals.
enum class Driver { kSqlite, kPostgres, kPostgresNonStandard, kMariaDb };
// "SQLite", "PostgreSQL", "PostgreSQLNonStandard", "MariaDB": for parameterised test names
const char* DriverName(Driver driver);
// Lets GoogleTest print a Driver by its name.
inline void PrintTo(Driver driver, std::ostream* out) { *out << DriverName(driver); }

// A data source for one test: on SQLite a fresh database file named after `name`, on PostgreSQL
// (either kind) and MariaDB the fixture's database (shared: use UniqueTableName). Nothing when the
// server is not running, with the reason in *why.
std::optional<DataSource> TestDataSource(Driver driver, std::string_view name,
                                         std::string* why = nullptr);

// Runs the statements in order on a connection of their own; on MariaDB in a session that reads
// "name" as a name (ANSI_QUOTES) and a backslash in a literal as a plain character. Empty on
// success, else a text naming the failing statement and the driver's message.
std::string ExecuteSql(const DataSource& source, const std::vector<std::string>& statements);

// The driver's native error number of a connect to `source` that fails, asked directly; nothing
// when the connect succeeds.
std::optional<int> NativeConnectError(const DataSource& source);

// A lock that keeps every other session from reading `table` until the object is destroyed, held
// on a connection of its own: on SQLite an exclusive lock on the whole database file
// (BEGIN EXCLUSIVE), on PostgreSQL LOCK TABLE ... IN ACCESS EXCLUSIVE MODE in an open
// transaction, on MariaDB LOCK TABLES ... WRITE. held() tells whether the lock was taken; why()
// says why not.
class HeldLock {
 public:
  HeldLock(const DataSource& source, const std::string& table);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool held() const { return held_; }
  const std::string& why() const { return why_; }

 private:
  void* env_ = nullptr;
  void* dbc_ = nullptr;
  bool held_ = false;
  std::string why_;
};

// A table name unique to this process and call, e.g. "items_4711_3": tests that share the
// fixture's database never meet.
std::string UniqueTableName(std::string_view prefix);

}  // namespace zelto::dbtest
