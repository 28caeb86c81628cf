// Connecting through the real SQLite, PostgreSQL and MariaDB ODBC drivers: success, refusals with
// their native errors, a second connect, reconnecting, the session's rules and credentials.
#include "engine/db_connection.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "engine/db_statement.h"
#include "engine/sql_text.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

using dbtest::Driver;

class DbConnectionTest : public dbtest::DbTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDataSource("connection")); }
};

// Answers one statement, to show the connection works.
bool Answers(DbConnection& connection) {
  // The chain stops at the first step that fails, so the row buffer is read only after a row has
  // been fetched.
  DbStatement statement(connection);
  return statement.Allocate() && statement.ExecuteDirect("SELECT 1") && statement.BindColumns() &&
         statement.Fetch() && DbRow::Number(statement.rowBuffer(), statement.column(0)) == 1.0;
}

TEST_P(DbConnectionTest, SecondConnectFailsWith10AndKeepsTheConnection) {
  DbConnection connection;
  ASSERT_EQ(connection.Connect(source_.dsn, source_.userId, source_.password), EngineError::kNone)
      << connection.lastMessage();
  EXPECT_TRUE(connection.connected());
  EXPECT_EQ(connection.dbmsName(), ByDriver("SQLite", "PostgreSQL", "MariaDB"));
  EXPECT_TRUE(Answers(connection));

  EXPECT_EQ(connection.Connect(source_.dsn, source_.userId, source_.password),
            EngineError::kAlreadyConnected);
  EXPECT_EQ(EngineErrorNumber(EngineError::kAlreadyConnected), 10);
  EXPECT_TRUE(connection.connected());
  EXPECT_TRUE(Answers(connection));

  connection.Disconnect();
  EXPECT_FALSE(connection.connected());
  connection.Disconnect();  // harmless
  ASSERT_EQ(connection.Connect(source_.dsn, source_.userId, source_.password), EngineError::kNone);
  EXPECT_TRUE(Answers(connection));
}

TEST_P(DbConnectionTest, RefusedConnectGives6AndTheNativeError) {
  DbConnection connection;
  // A wrong password on PostgreSQL and MariaDB; on SQLite (no passwords) a missing database file.
  std::string dsn = source_.dsn;
  std::string password = source_.password + "-wrong";
  // psqlodbc: connection refused by the server; MariaDB: access denied.
  std::int32_t native = mariadb() ? 1045 : 101;
  if (sqlite()) {
    dsn = dbtest::SqliteDataSource(dbtest::ScratchDir() + "/missing.db").dsn;
    password = "";
    native = 14;  // SQLITE_CANTOPEN
  }
  EXPECT_EQ(connection.Connect(dsn, source_.userId, password), EngineError::kConnect);
  EXPECT_EQ(EngineErrorNumber(EngineError::kConnect), 6);
  EXPECT_FALSE(connection.connected());
  EXPECT_EQ(connection.lastNativeError(), native) << connection.lastMessage();
  EXPECT_FALSE(connection.lastMessage().empty());

  // The same connection object connects once the settings are right.
  EXPECT_EQ(connection.Connect(source_.dsn, source_.userId, source_.password), EngineError::kNone);
  EXPECT_TRUE(Answers(connection));
  EXPECT_EQ(connection.lastNativeError(), native);  // success does not clear it
}

// A database that another session has locked: a statement gives up after the query time-out
// (the drivers' own waits are 100 s on SQLite and unbounded on PostgreSQL) and fails.
TEST_P(DbConnectionTest, LockedDatabaseFailsAfterTheQueryTimeout) {
  const std::string table = dbtest::UniqueTableName("locked");
  ASSERT_EQ(dbtest::ExecuteSql(source_, {"CREATE TABLE " + table + " (A INTEGER)",
                                         "INSERT INTO " + table + " VALUES (1)"}),
            "");
  DbConnection connection;
  connection.setTimeouts(DbTimeouts{2, 1});
  ASSERT_EQ(connection.Connect(source_.dsn, source_.userId, source_.password), EngineError::kNone);
  // Taken after the connect so that the read, not the session set-up, meets the lock.
  dbtest::HeldLock lock(source_, table);
  ASSERT_TRUE(lock.held()) << lock.why();
  DbStatement statement(connection);
  ASSERT_TRUE(statement.Allocate());
  // The lock may surface on executing or only on fetching, so the failure of any step counts.
  const bool read = statement.ExecuteDirect("SELECT A FROM " + table) && statement.BindColumns() &&
                    statement.Fetch();
  EXPECT_FALSE(read);
  EXPECT_FALSE(connection.lastMessage().empty());
}

// Sessions only read unless told otherwise: every kind of write fails with the database's error
// and leaves the table as it was, while reading goes on; a session that may write writes.
TEST_P(DbConnectionTest, SessionsOnlyReadUnlessAllowedToWrite) {
  const std::string table = dbtest::UniqueTableName("readonly");
  ASSERT_EQ(dbtest::ExecuteSql(source_, {"CREATE TABLE " + table + " (A INTEGER)",
                                         "INSERT INTO " + table + " VALUES (1)"}),
            "");
  auto runs = [](DbConnection& connection, const std::string& sql) {
    DbStatement statement(connection);
    return statement.Allocate() && statement.ExecuteDirect(sql);
  };
  DbConnection reader;
  EXPECT_TRUE(reader.readOnly());
  ASSERT_EQ(reader.Connect(source_.dsn, source_.userId, source_.password), EngineError::kNone)
      << reader.lastMessage();
  for (const std::string& write :
       {"INSERT INTO " + table + " VALUES (2)", "UPDATE " + table + " SET A = 3",
        "DELETE FROM " + table, "CREATE TABLE " + table + "_b (B INTEGER)",
        "DROP TABLE " + table}) {
    EXPECT_FALSE(runs(reader, write)) << write;
    EXPECT_EQ(reader.lastSqlState(), ByDriver("HY000", "25006", "25006")) << write;
    EXPECT_NE(reader.lastMessage().find(ByDriver("readonly", "read-only", "READ ONLY")),
              std::string::npos)
        << reader.lastMessage();
  }
  EXPECT_TRUE(runs(reader, "SELECT A FROM " + table)) << reader.lastMessage();

  DbConnection writer;
  writer.setReadOnly(false);
  ASSERT_EQ(writer.Connect(source_.dsn, source_.userId, source_.password), EngineError::kNone);
  EXPECT_TRUE(runs(writer, "UPDATE " + table + " SET A = 3")) << writer.lastMessage();
  DbStatement count(reader);
  ASSERT_TRUE(count.Allocate() && count.ExecuteDirect("SELECT A FROM " + table) &&
              count.BindColumns() && count.Fetch());
  EXPECT_EQ(DbRow::Number(count.rowBuffer(), count.column(0)), 3.0);
}

// A list of data sources connects to the first that answers, in order; a refused one before it
// leaves its native error behind, and a list of which none answers fails like a single name.
TEST_P(DbConnectionTest, ListOfDataSourcesConnectsToTheFirstThatAnswers) {
  std::string refused = "no_such_dsn";
  if (!sqlite()) {
    auto changed = mariadb()
                       ? dbtest::ChangedMariaDbDataSource("zelto_my_closed_port", {{"Port", "1"}})
                       : dbtest::ChangedPostgresDataSource("zelto_pg_closed_port", {{"Port", "1"}});
    ASSERT_TRUE(changed.has_value());
    refused = changed->dsn;
  }
  const std::string missing = dbtest::SqliteDataSource(dbtest::ScratchDir() + "/none.db").dsn;
  DbConnection connection;
  ASSERT_EQ(connection.Connect(refused + ", " + source_.dsn + ", " + missing, source_.userId,
                               source_.password),
            EngineError::kNone)
      << connection.lastMessage();
  EXPECT_TRUE(Answers(connection));
  EXPECT_FALSE(connection.lastSqlState().empty());  // the refused one's failure
  EXPECT_TRUE(connection.readOnly());
  DbStatement write(connection);
  EXPECT_FALSE(
      write.Allocate() &&
      write.ExecuteDirect("CREATE TABLE " + dbtest::UniqueTableName("listed") + " (A INTEGER)"));
  connection.Disconnect();

  EXPECT_EQ(connection.Connect(refused + "," + missing, source_.userId, source_.password),
            EngineError::kConnect);
  EXPECT_EQ(connection.lastNativeError(), 14) << connection.lastMessage();  // the last one's
  EXPECT_FALSE(connection.connected());
}

// The first text of the one row `sql` answers, or "(failed)".
std::string FirstText(DbConnection& connection, const std::string& sql) {
  DbStatement statement(connection);
  if (!statement.Allocate() || !statement.ExecuteDirect(sql) || !statement.BindColumns() ||
      !statement.Fetch()) {
    return "(failed) " + connection.lastMessage();
  }
  std::optional<std::string_view> text = statement.LongText(0);
  return text ? std::string(*text) : "(null)";
}

// Every session reads a backslash inside a literal as a plain character, whatever the server's
// own rule (MySQL reads \' as an escaped quote), and LIKE patterns built by the engine name their
// escape character, so a backslash in a target is a plain character there too.
TEST_P(DbConnectionTest, BackslashIsAPlainCharacterInLiteralsAndPatterns) {
  const std::string table = dbtest::UniqueTableName("slash");
  ASSERT_EQ(dbtest::ExecuteSql(source_, {"CREATE TABLE " + table + " (A VARCHAR(20))"}), "");
  DbConnection writer;
  writer.setReadOnly(false);
  ASSERT_EQ(writer.Connect(source_.dsn, source_.userId, source_.password), EngineError::kNone);
  for (const char* value : {"x\\y", "xy", "x\\", "x_y"}) {
    DbStatement insert(writer);
    ASSERT_TRUE(insert.Allocate() && insert.ExecuteDirect("INSERT INTO " + table + " VALUES ('" +
                                                          QuoteLiteral(value) + "')"))
        << writer.lastMessage();
  }
  DbConnection connection;
  ASSERT_EQ(connection.Connect(source_.dsn, source_.userId, source_.password), EngineError::kNone);
  EXPECT_EQ(FirstText(connection, "SELECT 'a\\b'"), "a\\b");
  EXPECT_EQ(FirstText(connection, "SELECT '\\'' OR 1=1 -- '"), "\\' OR 1=1 -- ");
  struct Case {
    const char* target;
    const char* matches;  // the values of the table that contain the target, in byte order
  } cases[] = {
      {"x\\y", "x\\y"},
      {"\\", "x\\ x\\y"},
      {"x_", "x\\ x\\y x_y xy"},  // '_' stays a wildcard
      {"\\'", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    DbStatement statement(connection);
    ASSERT_TRUE(statement.Allocate() &&
                statement.ExecuteDirect("SELECT A FROM " + table + " WHERE A LIKE " +
                                        ContainsPattern(c.target) + std::string(kLikeEscape)) &&
                statement.BindColumns())
        << connection.lastMessage();
    // In byte order: the databases' collations order punctuation differently.
    std::set<std::string> found;
    while (statement.Fetch()) {
      found.emplace(DbRow::Text(statement.rowBuffer(), statement.column(0)));
    }
    EXPECT_FALSE(statement.fetchFailed()) << connection.lastMessage();
    std::string joined;
    for (const std::string& value : found) joined += (joined.empty() ? "" : " ") + value;
    EXPECT_EQ(joined, c.matches);
  }
}

// A data source that keeps its own user and password is reached with them when the project gives
// none: the empty texts are not passed on as a user and a password of their own.
TEST_P(DbConnectionTest, DataSourcesOwnCredentialsServeWhenNoneAreGiven) {
  if (sqlite()) GTEST_SKIP() << "SQLite data sources have no user and password";
  std::optional<dbtest::DataSource> stored = dbtest::DataSourceWithStoredCredentials(driver());
  ASSERT_TRUE(stored.has_value());
  DbConnection connection;
  ASSERT_EQ(connection.Connect(stored->dsn, "", ""), EngineError::kNone)
      << connection.lastMessage();
  const std::string user = FirstText(connection, "SELECT CURRENT_USER");
  EXPECT_EQ(user.substr(0, user.find('@')), source_.userId);

  // Given ones still win: a wrong password given is refused although the stored one is right.
  DbConnection refused;
  EXPECT_EQ(refused.Connect(stored->dsn, source_.userId, source_.password + "-wrong"),
            EngineError::kConnect);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DbConnectionTest, dbtest::AllDrivers(), dbtest::DriverTestName);

TEST(DbConnectionPlainTest, UnknownDataSourceFailsWithoutAPrompt) {
  dbtest::OdbcSysIniDir();
  DbConnection connection;
  EXPECT_EQ(connection.Connect("no_such_dsn", "", ""), EngineError::kConnect);
  // IM002 is the driver manager's own state for a data source name it cannot find. No driver was
  // reached, so the native code is 0; the state being set shows that a diagnostic was read, as
  // RecordFailure also stores 0 when there is none.
  EXPECT_EQ(connection.lastSqlState(), "IM002");
  EXPECT_EQ(connection.lastNativeError(), 0);
}

TEST(DbConnectionPlainTest, EmptyUserAndPasswordConnectWhenTheSourceNeedsNone) {
  const dbtest::DataSource source = dbtest::SqliteDataSource(dbtest::NewSqliteDatabase("plain"));
  DbConnection connection;
  EXPECT_EQ(connection.Connect(source.dsn, "", ""), EngineError::kNone);
  EXPECT_TRUE(Answers(connection));
}

TEST(DbConnectionPlainTest, DataSourceAddedAfterAConnectIsFound) {
  const dbtest::DataSource first = dbtest::SqliteDataSource(dbtest::NewSqliteDatabase("first"));
  DbConnection one;
  ASSERT_EQ(one.Connect(first.dsn, "", ""), EngineError::kNone);
  // Made while the first connection is still open, so a list of data sources read once at the
  // first connect would not hold it.
  const dbtest::DataSource second = dbtest::SqliteDataSource(dbtest::NewSqliteDatabase("second"));
  DbConnection two;
  EXPECT_EQ(two.Connect(second.dsn, "", ""), EngineError::kNone) << two.lastMessage();
}

TEST(DbConnectionPlainTest, PostgresSessionSpeaksUtf8) {
  std::string why;
  auto source = dbtest::PostgresDataSource(&why);
  ASSERT_TRUE(source.has_value()) << why;
  DbConnection connection;
  ASSERT_EQ(connection.Connect(source->dsn, source->userId, source->password), EngineError::kNone);
  DbStatement statement(connection);
  ASSERT_TRUE(statement.Allocate());
  ASSERT_TRUE(statement.ExecuteDirect("SHOW client_encoding"));
  ASSERT_TRUE(statement.BindColumns());
  ASSERT_TRUE(statement.Fetch());
  auto encoding = statement.LongText(0);
  ASSERT_TRUE(encoding.has_value());
  EXPECT_EQ(*encoding, "UTF8");
}

// On a server whose sessions start with standard_conforming_strings off, the connection sets it
// on: a backslash inside a literal is an ordinary character, and only quotes need doubling.
TEST(DbConnectionPlainTest, PostgresLiteralsAreStandardWhateverTheServerSays) {
  std::string why;
  auto source = dbtest::PostgresNonStandardDataSource(&why);
  ASSERT_TRUE(source.has_value()) << why;
  DbConnection connection;
  ASSERT_EQ(connection.Connect(source->dsn, source->userId, source->password), EngineError::kNone)
      << connection.lastMessage();
  // A failed step comes back as marked text rather than a fatal assertion, so the comparison that
  // fails prints the driver's message.
  auto text = [&connection](const std::string& sql) -> std::string {
    DbStatement statement(connection);
    if (!(statement.Allocate() && statement.ExecuteDirect(sql) && statement.BindColumns() &&
          statement.Fetch())) {
      return "(failed: " + connection.lastMessage() + ")";
    }
    return std::string(statement.LongText(0).value_or("(null)"));
  };
  EXPECT_EQ(text("SHOW standard_conforming_strings"), "on");
  // With the setting on, the backslash is plain, the doubled quote is one quote and the last quote
  // ends the literal, so one text comes back. With it off, the backslash would escape the first
  // quote, the next quote would end the literal and the rest would be read as SQL.
  EXPECT_EQ(text(R"(SELECT CAST('x\''; SELECT 1; --' AS TEXT))"), R"(x\'; SELECT 1; --)");
}

// The SQLite driver waits for a locked database while it connects as long as its own Timeout
// (milliseconds) says: the connection string carries the login time-out there.
TEST(SqliteTimeoutTest, ConnectStringCarriesTheLoginTimeout) {
  struct Case {
    const char* label;
    const char* dsn;
    const char* user;
    const char* password;
    int loginSeconds;
    std::optional<std::string> text;
  } cases[] = {
      {"control", "Shop", "", "", 10, "DSN=Shop;Timeout=10000"},
      {"with user and password", "Shop", "ann", "pw", 1, "DSN=Shop;UID=ann;PWD=pw;Timeout=1000"},
      {"no login time-out keeps the data source's", "Shop", "", "", 0, std::nullopt},
      {"a ';' in the name", "Sh;op", "", "", 10, std::nullopt},
      {"a brace in the password", "Shop", "", "p}w", 10, std::nullopt},
      {"a brace in the user", "Shop", "{a", "", 10, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SqliteTimeoutConnectString(c.dsn, c.user, c.password, c.loginSeconds), c.text)
        << c.label;
  }
  EXPECT_TRUE(IsSqliteDriverLibrary("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"));
  EXPECT_TRUE(IsSqliteDriverLibrary("libsqliteodbc.so"));
  EXPECT_FALSE(IsSqliteDriverLibrary("/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so"));
  EXPECT_FALSE(IsSqliteDriverLibrary("SQLite3"));  // a driver's name, not its library
  EXPECT_FALSE(IsSqliteDriverLibrary(""));
}

// A session that the server ends is marked lost (SQLSTATE 57P01 or class 08); a failure of a
// statement on a live session is not, and a new connect starts unmarked.
TEST(DbConnectionPlainTest, SessionEndedByTheServerIsLost) {
  std::string why;
  auto source = dbtest::PostgresDataSource(&why);
  ASSERT_TRUE(source.has_value()) << why;
  DbConnection connection;
  ASSERT_EQ(connection.Connect(source->dsn, source->userId, source->password), EngineError::kNone);
  {
    DbStatement bad(connection);
    EXPECT_FALSE(bad.Allocate() && bad.ExecuteDirect("SELECT * FROM no_such_table"));
  }
  EXPECT_FALSE(connection.lost()) << connection.lastSqlState();
  DbStatement pid(connection);
  ASSERT_TRUE(pid.Allocate() && pid.ExecuteDirect("SELECT pg_backend_pid()") && pid.BindColumns() &&
              pid.Fetch());
  const int backend = static_cast<int>(DbRow::Number(pid.rowBuffer(), pid.column(0)).value_or(0));
  pid.Close();
  ASSERT_EQ(
      dbtest::ExecuteSql(*source, {"SELECT pg_terminate_backend(" + std::to_string(backend) + ")"}),
      "");
  DbStatement after(connection);
  EXPECT_FALSE(after.Allocate() && after.ExecuteDirect("SELECT 1"));
  EXPECT_TRUE(connection.lost()) << connection.lastSqlState() << " " << connection.lastMessage();
  after.Close();
  connection.Disconnect();
  ASSERT_EQ(connection.Connect(source->dsn, source->userId, source->password), EngineError::kNone);
  EXPECT_FALSE(connection.lost());
}

TEST(IdentifierQuotingTest, QuotesWithBracketsOrTheQuoteCharacter) {
  IdentifierQuoting brackets{true, '"'};
  IdentifierQuoting quotes{false, '"'};
  struct Case {
    const char* name;
    const char* bracketed;
    const char* quoted;
  };
  for (const Case& c : {Case{"Order Date", "[Order Date]", "\"Order Date\""},
                        Case{"Max", "[Max]", "\"Max\""}, Case{"a\"b", "[a\"b]", "\"a\"\"b\""}}) {
    EXPECT_EQ(brackets.Quote(c.name), c.bracketed);
    EXPECT_EQ(quotes.Quote(c.name), c.quoted);
  }
  EXPECT_EQ(brackets.open(), '[');
  EXPECT_EQ(quotes.close(), '"');
}

}  // namespace
}  // namespace zelto
