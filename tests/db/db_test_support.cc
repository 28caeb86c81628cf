/*
 * Gives a test process its own ODBC configuration and runs setup SQL through it on SQLite,
 * PostgreSQL or MariaDB. A single Config object owns a folder named after the process id, points
 * ODBCSYSINI and ODBCINI at it, and rewrites odbc.ini whenever a data source is added. The server
 * data sources take host, port and credentials from an env file in a fixture's state folder, while
 * SQLite ones name a database file. Callers get back a DataSource, which ExecuteSql,
 * NativeConnectError and HeldLock each open on a connection of their own. The configuration has to
 * exist before the first ODBC environment is allocated, so these three ask for it first.
 */
#include "tests/db/db_test_support.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#ifndef ZELTO_DBTEST_RUN_DIR
#error "ZELTO_DBTEST_RUN_DIR must name the folder for the per-process ODBC configuration"
#endif
#ifndef ZELTO_DBTEST_PG_STATE
#error "ZELTO_DBTEST_PG_STATE must name the state folder of the PostgreSQL fixture"
#endif
#ifndef ZELTO_DBTEST_MY_STATE
#error "ZELTO_DBTEST_MY_STATE must name the state folder of the MariaDB fixture"
#endif
#ifndef ZELTO_DBTEST_SQLITE_DRIVER
// The driver paths are joined to neighbouring string literals in Config's constructor, so a value
// given by the build must be a quoted literal as well.
#define ZELTO_DBTEST_SQLITE_DRIVER "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
#endif
#ifndef ZELTO_DBTEST_PG_DRIVER
#define ZELTO_DBTEST_PG_DRIVER "/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so"
#endif
#ifndef ZELTO_DBTEST_MY_DRIVER
#define ZELTO_DBTEST_MY_DRIVER "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so"
#endif

namespace zelto::dbtest {

namespace {

namespace stdfs = std::filesystem;

using Section = std::vector<std::pair<std::string, std::string>>;

// This process's ODBC folder; written once, removed at exit.
class Config {
 public:
  // The local static is built by the first call, even one made during static initialisation, and
  // destroyed at normal program exit, which is when the folder goes away.
  static Config& Get() {
    static Config config;
    return config;
  }

  const std::string& dir() const { return dir_; }
  const std::string& iniPath() const { return iniPath_; }
  const std::string& scratch() const { return scratch_; }

  // The file is rendered again from all of sources_, so a second Put with the same dsn replaces
  // its section instead of adding a duplicate. The lock must also cover the write, because
  // WriteWhole uses one fixed temporary name per path.
  void Put(const std::string& dsn, const Section& section) {
    std::lock_guard<std::mutex> lock(mutex_);
    sources_[dsn] = section;
    std::ostringstream out;
    for (const auto& [name, keys] : sources_) {
      out << "[" << name << "]\n";
      for (const auto& [key, value] : keys) out << key << "=" << value << "\n";
      out << "\n";
    }
    WriteWhole(iniPath_, out.str());
  }

  ~Config() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    stdfs::remove_all(dir_, ignored);
  }

 private:
  Config() {
    dir_ = std::string(ZELTO_DBTEST_RUN_DIR) + "/p" + std::to_string(getpid());
    std::error_code ignored;
    stdfs::remove_all(dir_, ignored);  // left by an earlier process with the same id
    stdfs::create_directories(dir_ + "/scratch");
    iniPath_ = dir_ + "/odbc.ini";
    scratch_ = dir_ + "/scratch";
    // The section names here are what WriteDataSource's callers pass as `driver`; renaming one
    // means changing those calls too.
    WriteWhole(dir_ + "/odbcinst.ini",
               "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" ZELTO_DBTEST_SQLITE_DRIVER
               "\n\n[PostgreSQL ANSI]\nDescription=PostgreSQL ODBC driver (ANSI version)\n"
               "Driver=" ZELTO_DBTEST_PG_DRIVER
               "\n\n[MariaDB]\nDescription=MariaDB Connector/ODBC\n"
               "Driver=" ZELTO_DBTEST_MY_DRIVER "\n\n");
    WriteWhole(iniPath_, "");
    // The last argument, 1, overwrites values inherited from the caller's environment. Programs
    // started later with this environment inherit the same two paths.
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINI", iniPath_.c_str(), 1);
  }

  // Writes beside the target and renames over it, so a reader that opens the file meanwhile sees
  // the old text or the new one, not half of it.
  static void WriteWhole(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    {
      // The inner block closes the stream, which flushes it, before the rename.
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
    }
    stdfs::rename(temp, path);
  }

  std::mutex mutex_;
  std::string dir_, iniPath_, scratch_;
  // Every data source put so far, by name; odbc.ini is a copy of this map, so anything written to
  // the file by other means is lost at the next Put.
  std::map<std::string, Section> sources_;
};

// The configuration is made when the test program starts, before any test allocates an ODBC
// environment: the driver manager reads where the driver list lives when the first one is
// allocated, and would otherwise look in /etc.
const bool kConfiguredAtStart = (Config::Get(), true);

// Splits each line at its first '=', so "A=b=c" gives A the value "b=c". Lines without '=' are
// skipped, a repeated name keeps its last value, and a file that cannot be opened gives an empty
// map. Nothing is trimmed or unquoted.
std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// A fixture server's env file values (`file` in the state folder that the variable `override`
// or else `state` names), or nothing (the reason in *why) when none is running.
std::optional<std::map<std::string, std::string>> FixtureServer(
    const char* product, const char* override, const std::string& fallback, const char* file,
    const char* port, const char* script, std::string* why) {
  const char* given = std::getenv(override);
  // A variable that is set but empty counts as unset.
  const std::string state = given != nullptr && *given != '\0' ? given : fallback;
  auto values = ReadEnvFile(state + "/" + file);
  // A non-empty port in the file is what counts as a running server; no connection is tried here.
  // A missing file and a file without the port both end in this branch, since operator[] yields an
  // empty string for an absent name.
  if (values[port].empty()) {
    if (why != nullptr) {
      *why = std::string("no ") + product + " test server (" + state + "/" + file +
             " is missing): run the test through ctest, which starts one, or start one with " +
             script + " start DIR and set " + override + "=DIR";
    }
    return std::nullopt;
  }
  return values;
}

std::optional<std::map<std::string, std::string>> PostgresServer(std::string* why) {
  return FixtureServer("PostgreSQL", "ZELTO_PG_STATE", ZELTO_DBTEST_PG_STATE, "pg.env",
                       "ZELTO_PG_PORT", "scripts/pg-test-server.sh", why);
}

std::optional<std::map<std::string, std::string>> MariaDbServer(std::string* why) {
  return FixtureServer("MariaDB", "ZELTO_MY_STATE", ZELTO_DBTEST_MY_STATE, "my.env",
                       "ZELTO_MY_PORT", "scripts/mariadb-test-server.sh", why);
}

// Replaces or adds the keys of `changes` in `keys`.
void ChangeKeys(Section& keys, const Section& changes) {
  for (const auto& [name, value] : changes) {
    // The init-capture is needed because a C++17 lambda cannot capture a structured binding by its
    // plain name. Names are compared exactly, including case.
    auto same = [&wanted = name](const auto& key) { return key.first == wanted; };
    if (auto it = std::find_if(keys.begin(), keys.end(), same); it != keys.end()) {
      // Replacing in place keeps the order of the keys: a change {"Port", "1"} overwrites the
      // existing Port, while a name not yet present, such as "Password", is appended.
      it->second = value;
    } else {
      keys.emplace_back(name, value);
    }
  }
}

// The odbc.ini keys of a data source on the fixture server.
Section PostgresKeys(std::map<std::string, std::string>& values) {
  // The map is taken by non-const reference because operator[] may insert; a name missing from the
  // env file becomes an empty value in odbc.ini.
  return {{"Servername", values["ZELTO_PG_HOST"]},
          {"Port", values["ZELTO_PG_PORT"]},
          {"Database", values["ZELTO_PG_DATABASE"]},
          {"UseDeclareFetch", "1"},
          {"Fetch", "1000"},
          {"MaxLongVarcharSize", "65536"},
          {"ConnSettings", "SET client_encoding TO 'UTF8'"}};
}

// The odbc.ini keys of a data source on the MariaDB fixture server: over TCP to the loopback
// address, text in utf8mb4.
Section MariaDbKeys(std::map<std::string, std::string>& values) {
  return {{"Server", values["ZELTO_MY_HOST"]},
          {"Port", values["ZELTO_MY_PORT"]},
          {"Database", values["ZELTO_MY_DATABASE"]},
          {"Charset", "utf8mb4"}};
}

// Formats the handle's first diagnostic record as "SQLSTATE native message". It must run before
// the handle is freed. A message too long for the buffer is cut, which still counts as success.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0}, message[1024] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(
          SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
    return "(no diagnostic)";
  }
  return std::string(reinterpret_cast<char*>(state)) + " " + std::to_string(native) + " " +
         reinterpret_cast<char*>(message);
}

}  // namespace

const std::string& OdbcSysIniDir() { return Config::Get().dir(); }
const std::string& OdbcIniPath() { return Config::Get().iniPath(); }
const std::string& ScratchDir() { return Config::Get().scratch(); }

void WriteDataSource(const std::string& dsn, const std::string& driver, const Section& keys) {
  Section section;
  section.emplace_back("Driver", driver);
  section.insert(section.end(), keys.begin(), keys.end());
  Config::Get().Put(dsn, section);
}

// SQLite accepts a zero-length file as an empty database, and the file must exist because
// SqliteDataSource sets NoCreat. Two calls with the same name in one process share a path, so the
// second empties the first one's database.
std::string NewSqliteDatabase(std::string_view name) {
  const std::string path = ScratchDir() + "/" + std::string(name) + ".db";
  std::ofstream created(path, std::ios::binary | std::ios::trunc);
  return path;
}

DataSource SqliteDataSource(const std::string& databaseFile) {
  static std::mutex mutex;
  static int count = 0;
  std::string dsn;
  {
    // Guards only the counter; Config::Put takes its own lock for the write. Each call gets a new
    // name, even for the same file: zelto_sqlite_1, then zelto_sqlite_2.
    std::lock_guard<std::mutex> lock(mutex);
    dsn = "zelto_sqlite_" + std::to_string(++count);
  }
  WriteDataSource(dsn, "SQLite3", {{"Database", databaseFile}, {"StepAPI", "1"}, {"NoCreat", "1"}});
  return {dsn, "", ""};
}

std::optional<DataSource> PostgresDataSource(std::string* why) {
  auto values = PostgresServer(why);
  if (!values) return std::nullopt;
  static std::once_flag written;
  // Reached only once a server was found, so an earlier failed lookup does not use up the flag.
  // Both data sources are written here together, and PostgresNonStandardDataSource relies on that.
  // The credentials returned below are read afresh on every call.
  std::call_once(written, [&] {
    Section keys = PostgresKeys(*values);
    WriteDataSource("zelto_pg", "PostgreSQL ANSI", keys);
    // libpq's startup options: the session begins with the setting off, as the server's own
    // configuration would make it.
    keys.push_back({"Pqopt", "options='-c standard_conforming_strings=off'"});
    WriteDataSource("zelto_pg_nonstandard", "PostgreSQL ANSI", keys);
  });
  return DataSource{"zelto_pg", (*values)["ZELTO_PG_USER"], (*values)["ZELTO_PG_PASSWORD"]};
}

// Writes the section on every call, so `dsn` should differ from the shared names: replacing
// "zelto_pg" would affect later tests, and the once_flag in PostgresDataSource would not restore
// it.
std::optional<DataSource> ChangedPostgresDataSource(const std::string& dsn, const Section& changes,
                                                    std::string* why) {
  auto values = PostgresServer(why);
  if (!values) return std::nullopt;
  Section keys = PostgresKeys(*values);
  ChangeKeys(keys, changes);
  WriteDataSource(dsn, "PostgreSQL ANSI", keys);
  return DataSource{dsn, (*values)["ZELTO_PG_USER"], (*values)["ZELTO_PG_PASSWORD"]};
}

std::optional<DataSource> PostgresNonStandardDataSource(std::string* why) {
  std::optional<DataSource> source = PostgresDataSource(why);
  // Only the name differs; PostgresDataSource has already written this section along with its own.
  if (source) source->dsn = "zelto_pg_nonstandard";
  return source;
}

std::optional<DataSource> MariaDbDataSource(std::string* why) {
  auto values = MariaDbServer(why);
  if (!values) return std::nullopt;
  static std::once_flag written;
  std::call_once(written, [&] { WriteDataSource("zelto_my", "MariaDB", MariaDbKeys(*values)); });
  return DataSource{"zelto_my", (*values)["ZELTO_MY_USER"], (*values)["ZELTO_MY_PASSWORD"]};
}

std::optional<DataSource> ChangedMariaDbDataSource(const std::string& dsn, const Section& changes,
                                                   std::string* why) {
  auto values = MariaDbServer(why);
  if (!values) return std::nullopt;
  Section keys = MariaDbKeys(*values);
  ChangeKeys(keys, changes);
  WriteDataSource(dsn, "MariaDB", keys);
  return DataSource{dsn, (*values)["ZELTO_MY_USER"], (*values)["ZELTO_MY_PASSWORD"]};
}

std::optional<DataSource> DataSourceWithStoredCredentials(Driver driver, std::string* why) {
  // Any driver other than kMariaDb takes the PostgreSQL path below. The branches differ in the key
  // that holds the user: "User" for MariaDB, "Username" for PostgreSQL.
  if (driver == Driver::kMariaDb) {
    auto values = MariaDbServer(why);
    if (!values) return std::nullopt;
    return ChangedMariaDbDataSource(
        "zelto_my_stored",
        {{"User", (*values)["ZELTO_MY_USER"]}, {"Password", (*values)["ZELTO_MY_PASSWORD"]}}, why);
  }
  auto values = PostgresServer(why);
  if (!values) return std::nullopt;
  return ChangedPostgresDataSource(
      "zelto_pg_stored",
      {{"Username", (*values)["ZELTO_PG_USER"]}, {"Password", (*values)["ZELTO_PG_PASSWORD"]}},
      why);
}

const char* DriverName(Driver driver) {
  switch (driver) {
    case Driver::kSqlite:
      return "SQLite";
    case Driver::kPostgres:
      return "PostgreSQL";
    case Driver::kPostgresNonStandard:
      return "PostgreSQLNonStandard";
    case Driver::kMariaDb:
      return "MariaDB";
  }
  // Reached only by a value outside the enumeration. With no default label, compilers can warn
  // when a new enumerator lacks a case.
  return "?";
}

std::optional<DataSource> TestDataSource(Driver driver, std::string_view name, std::string* why) {
  if (driver == Driver::kPostgres) return PostgresDataSource(why);
  if (driver == Driver::kPostgresNonStandard) return PostgresNonStandardDataSource(why);
  if (driver == Driver::kMariaDb) return MariaDbDataSource(why);
  // The SQLite path needs no server, so it always returns a data source and leaves *why untouched.
  return SqliteDataSource(NewSqliteDatabase(name));
}

// Stops at the first failing statement. ODBC connections start in autocommit mode, so statements
// that ran before the failure normally stay in effect.
std::string ExecuteSql(const DataSource& source, const std::vector<std::string>& statements) {
  OdbcSysIniDir();  // the configuration must exist before the first ODBC call
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    return "cannot allocate an ODBC environment";
  }
  // The ODBC version must be set before a connection handle is allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string error;
  // SQLConnect takes non-const character pointers, hence the local copies.
  std::string dsn = source.dsn, user = source.userId, password = source.password;
  if (!SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(user.data()), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(password.data()), SQL_NTS))) {
    error = "connect to " + dsn + ": " + Diagnostic(SQL_HANDLE_DBC, dbc);
  } else {
    // MariaDB reads setup SQL as the other databases do: "name" is a name, '\' a backslash.
    char name[64] = {0};
    SQLSMALLINT length = 0;
    SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length);
    std::vector<std::string> all = statements;
    if (std::string(name) == "MariaDB") {
      // Put first so that it governs all the statements after it, and built with CONCAT so that
      // the session's existing modes are kept.
      all.insert(all.begin(),
                 "SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES,NO_BACKSLASH_ESCAPES')");
    }
    for (const std::string& sql : all) {
      SQLHSTMT stmt = SQL_NULL_HSTMT;
      SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
      SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data())),
                                   static_cast<SQLINTEGER>(sql.size()));
      // ODBC 3 returns SQL_NO_DATA for an UPDATE or DELETE that matches no row, which is no
      // failure for setup SQL.
      if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        error = "statement \"" + sql.substr(0, 200) + "\": " + Diagnostic(SQL_HANDLE_STMT, stmt);
      }
      // Freed before the break so that the failing statement's handle is released too; its
      // diagnostic has been copied into `error` by then.
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      if (!error.empty()) break;
    }
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return error;
}

std::optional<int> NativeConnectError(const DataSource& source) {
  OdbcSysIniDir();
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string dsn = source.dsn, user = source.userId, password = source.password;
  std::optional<int> native;
  if (SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                               reinterpret_cast<SQLCHAR*>(user.data()), SQL_NTS,
                               reinterpret_cast<SQLCHAR*>(password.data()), SQL_NTS))) {
    SQLDisconnect(dbc);
  } else {
    SQLCHAR state[6] = {0}, message[512] = {0};
    SQLINTEGER number = 0;
    SQLSMALLINT length = 0;
    // Takes the first diagnostic record; `number` stays 0 if there is none, so a failed connect
    // still returns a value.
    SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &number, message, sizeof message, &length);
    native = number;
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return native;
}

HeldLock::HeldLock(const DataSource& source, const std::string& table) {
  OdbcSysIniDir();
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  // Stored before connecting, because the destructor also runs after the early return below and
  // frees both handles.
  env_ = env;
  dbc_ = dbc;
  std::string dsn = source.dsn, user = source.userId, password = source.password;
  if (!SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(user.data()), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(password.data()), SQL_NTS))) {
    why_ = "connect: " + Diagnostic(SQL_HANDLE_DBC, dbc);
    return;
  }
  char name[64] = {0};
  SQLSMALLINT length = 0;
  SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length);
  const bool sqlite = std::string(name).find("SQLite") != std::string::npos;
  const bool mysql = std::string(name).find("MariaDB") != std::string::npos ||
                     std::string(name).find("MySQL") != std::string::npos;
  // Used as it stands for SQLite, where the lock covers the whole file and `table` plays no part.
  // The other databases replace it, with the table name pasted in unquoted.
  std::string sql = "BEGIN EXCLUSIVE";
  if (mysql) {
    sql = "LOCK TABLES " + table + " WRITE";
  } else if (!sqlite) {
    // With autocommit on, the transaction would end with the LOCK statement and release the lock
    // at once.
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      SQL_IS_UINTEGER);
    sql = "LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE";
  }
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  held_ = SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
  if (!held_) why_ = sql + ": " + Diagnostic(SQL_HANDLE_STMT, stmt);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

HeldLock::~HeldLock() {
  SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
  // The ROLLBACK text ends the transaction that SQLite began with a BEGIN statement, and
  // SQLEndTran ends the one opened by turning autocommit off. MariaDB's table lock is not tied to
  // a rollback; it goes when the session ends at SQLDisconnect.
  if (held_) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    char rollback[] = "ROLLBACK";
    SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(rollback), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
  }
  // Also runs when the connect failed; the error it then returns is ignored, and the handles are
  // freed connection first, then environment.
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
}

// The process id separates test programs running at the same time, and the counter separates calls
// within one. All prefixes share the counter: after "items_4711_3", a call with "cars" gives
// "cars_4711_4".
std::string UniqueTableName(std::string_view prefix) {
  static std::mutex mutex;
  static int count = 0;
  std::lock_guard<std::mutex> lock(mutex);
  return std::string(prefix) + "_" + std::to_string(getpid()) + "_" + std::to_string(++count);
}

}  // namespace zelto::dbtest
