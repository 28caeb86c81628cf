// Connections kept between requests, on the real SQLite and PostgreSQL drivers: a connection is
// taken again only under the same connection text, only when sound, with its session set up
// again and its transaction ended; a failure, an open statement, a replaced database file or
// changed data-source files keep it from being used again.
#include "engine/kept_connections.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "engine/db_connection.h"
#include "engine/db_statement.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

using dbtest::Driver;

class KeptConnectionsTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    kept::KeepConnections();
    kept::CloseAll();
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("kept"));
    table_ = dbtest::UniqueTableName("kept");
    ASSERT_NO_FATAL_FAILURE(Execute(
        {"CREATE TABLE " + table_ + " (N INTEGER)", "INSERT INTO " + table_ + " VALUES (1)"}));
  }
  void TearDown() override { kept::CloseAll(); }

  bool Connect(DbConnection& connection) {
    return connection.Connect(source_.dsn, source_.userId, source_.password) == EngineError::kNone;
  }

  std::string table_;
};

// The first column of the first row of `sql` as text; "failed" when the statement fails.
std::string Value(DbConnection& connection, const std::string& sql) {
  DbStatement statement(connection);
  if (!statement.Allocate() || !statement.ExecuteDirect(sql) || !statement.BindColumns(false) ||
      !statement.Fetch()) {
    return "failed";
  }
  std::optional<std::string_view> text = statement.LongText(0);
  return text ? std::string(*text) : "NULL";
}

bool Runs(DbConnection& connection, const std::string& sql) {
  DbStatement statement(connection);
  return statement.Allocate() && statement.ExecuteDirect(sql);
}

// The server session of a PostgreSQL or MariaDB connection; on SQLite nothing tells connections
// apart.
std::string Session(DbConnection& connection, bool sqlite) {
  if (sqlite) return "";
  return Value(connection, connection.dbmsName() == "MariaDB" ? "SELECT CONNECTION_ID()"
                                                              : "SELECT pg_backend_pid()");
}

TEST_P(KeptConnectionsTest, TakenAgainUnderTheSameConnectionTextOnly) {
  std::string session;
  {
    DbConnection first;
    ASSERT_TRUE(Connect(first)) << first.lastMessage();
    session = Session(first, sqlite());
    EXPECT_EQ(Value(first, "SELECT N FROM " + table_), "1");
  }
  EXPECT_EQ(kept::KeptCount(), 1);

  DbConnection writer;  // another connection text: read-write
  writer.setReadOnly(false);
  ASSERT_TRUE(Connect(writer));
  EXPECT_EQ(kept::KeptCount(), 1) << "a read-write session does not take a read-only one";
  DbConnection slower;  // another login time-out
  slower.setTimeouts(DbTimeouts{11, 30});
  ASSERT_TRUE(Connect(slower));
  EXPECT_EQ(kept::KeptCount(), 1);

  DbConnection again;
  ASSERT_TRUE(Connect(again));
  EXPECT_EQ(kept::KeptCount(), 0);
  EXPECT_EQ(Session(again, sqlite()), session);
  EXPECT_EQ(again.dbmsName(), ByDriver("SQLite", "PostgreSQL", "MariaDB"));
  EXPECT_EQ(again.lastNativeError(), 0);
  again.Disconnect();
  writer.Disconnect();
  slower.Disconnect();
  EXPECT_EQ(kept::KeptCount(), 3);

  // A session that may not be kept connects afresh and is closed when done.
  DbConnection tagSession;
  tagSession.setKeptBetweenRequests(false);
  ASSERT_TRUE(Connect(tagSession));
  EXPECT_EQ(kept::KeptCount(), 3) << "a session that may not be kept takes none";
  if (!sqlite()) {
    EXPECT_NE(Session(tagSession, false), session);
  }
  tagSession.Disconnect();
  EXPECT_EQ(kept::KeptCount(), 3);
}

TEST_P(KeptConnectionsTest, AFailedCallOrAnOpenStatementKeepsNothing) {
  {
    DbConnection failed;
    ASSERT_TRUE(Connect(failed));
    EXPECT_FALSE(Runs(failed, "SELECT * FROM no_such_table_here"));
  }
  EXPECT_EQ(kept::KeptCount(), 0) << "a connection with a failure is closed";

  DbConnection open;
  ASSERT_TRUE(Connect(open));
  DbStatement statement(open);
  ASSERT_TRUE(statement.Allocate());
  ASSERT_TRUE(statement.ExecuteDirect("SELECT N FROM " + table_));
  open.Disconnect();
  EXPECT_EQ(kept::KeptCount(), 0) << "a statement still allocated on it";

  DbConnection sound;
  ASSERT_TRUE(Connect(sound));
  EXPECT_EQ(Value(sound, "SELECT N FROM " + table_), "1");
  sound.Disconnect();
  EXPECT_EQ(kept::KeptCount(), 1);
}

// What one request did to its session is undone for the next: the open transaction is rolled
// back and the session settings are made again.
TEST_P(KeptConnectionsTest, TheNextTakerFindsTheSessionAsNew) {
  std::string session;
  {
    DbConnection first;
    first.setReadOnly(false);
    ASSERT_TRUE(Connect(first));
    session = Session(first, sqlite());
    ASSERT_TRUE(Runs(first, "BEGIN"));
    ASSERT_TRUE(Runs(first, "INSERT INTO " + table_ + " VALUES (2)"));
    ASSERT_TRUE(
        Runs(first, ByDriver("PRAGMA busy_timeout = 1", "SET standard_conforming_strings = off",
                             "SET SESSION sql_mode = ''")));
  }
  ASSERT_EQ(kept::KeptCount(), 1);
  DbConnection next;
  next.setReadOnly(false);
  ASSERT_TRUE(Connect(next));
  EXPECT_EQ(Session(next, sqlite()), session);
  EXPECT_EQ(Value(next, "SELECT COUNT(*) FROM " + table_), "1") << "the insert was rolled back";
  EXPECT_EQ(Value(next, ByDriver("PRAGMA busy_timeout", "SHOW standard_conforming_strings",
                                 "SELECT @@SESSION.sql_mode LIKE '%NO_BACKSLASH_ESCAPES%'")),
            ByDriver("30000", "on", "1"));

  // A read-only session that was made writable by its statements is read-only again.
  next.Disconnect();
  {
    DbConnection reader;
    ASSERT_TRUE(Connect(reader));
    ASSERT_TRUE(Runs(reader, ByDriver("PRAGMA query_only = 0",
                                      "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE",
                                      "SET SESSION TRANSACTION READ WRITE")));
  }
  DbConnection reader;
  ASSERT_TRUE(Connect(reader));
  EXPECT_FALSE(Runs(reader, "INSERT INTO " + table_ + " VALUES (3)"));
}

TEST_P(KeptConnectionsTest, ChangedDataSourceFilesCloseEveryKeptConnection) {
  {
    DbConnection first;
    ASSERT_TRUE(Connect(first));
  }
  ASSERT_EQ(kept::KeptCount(), 1);
  dbtest::WriteDataSource("zelto_kept_other", "SQLite3", {{"Database", "/nonexistent.db"}});
  DbConnection next;
  ASSERT_TRUE(Connect(next));
  EXPECT_EQ(kept::KeptCount(), 0) << "the kept one was closed, not taken";
  next.Disconnect();
  EXPECT_EQ(kept::KeptCount(), 1);
}

TEST_P(KeptConnectionsTest, IdleConnectionsAreClosed) {
  {
    DbConnection first;
    DbConnection second;
    ASSERT_TRUE(Connect(first));
    ASSERT_TRUE(Connect(second));
  }
  ASSERT_EQ(kept::KeptCount(), 2);
  EXPECT_GE(kept::SecondsUntilIdle(60), 59);
  EXPECT_LE(kept::SecondsUntilIdle(60), 60);
  kept::CloseIdle(60);
  EXPECT_EQ(kept::KeptCount(), 2) << "not idle long enough";
  kept::CloseIdle(0);
  EXPECT_EQ(kept::KeptCount(), 0);
  EXPECT_EQ(kept::SecondsUntilIdle(60), 0);
}

TEST_P(KeptConnectionsTest, ADeadConnectionIsReplacedWithoutATrace) {
  if (sqlite()) {
    // A SQLite connection dies with its file: a new file under the same name is another database.
    // (The replacement is made first: its data source changes the data-source files.)
    const std::string replacement = dbtest::NewSqliteDatabase("kept-replacement");
    ASSERT_EQ(dbtest::ExecuteSql(dbtest::SqliteDataSource(replacement),
                                 {"CREATE TABLE " + table_ + " (N INTEGER)",
                                  "INSERT INTO " + table_ + " VALUES (7)"}),
              "");
    std::string file;
    {
      DbConnection first;
      ASSERT_TRUE(Connect(first));
      file = Value(first, "SELECT file FROM pragma_database_list WHERE name = 'main'");
    }
    ASSERT_EQ(kept::KeptCount(), 1);
    {
      DbConnection unchanged;
      ASSERT_TRUE(Connect(unchanged));
      EXPECT_EQ(kept::KeptCount(), 0) << "the same file: the kept connection is taken";
    }
    ASSERT_EQ(::rename(replacement.c_str(), file.c_str()), 0) << file;
    DbConnection next;
    ASSERT_TRUE(Connect(next));
    EXPECT_EQ(Value(next, "SELECT N FROM " + table_), "7");
    EXPECT_EQ(kept::KeptCount(), 0);
    return;
  }
  std::string session;
  {
    DbConnection first;
    ASSERT_TRUE(Connect(first));
    session = Session(first, false);
  }
  ASSERT_EQ(kept::KeptCount(), 1);
  ASSERT_EQ(dbtest::ExecuteSql(
                source_,
                {mariadb() ? "KILL " + session : "SELECT pg_terminate_backend(" + session + ")"}),
            "");
  DbConnection next;
  ASSERT_TRUE(Connect(next)) << next.lastMessage();
  EXPECT_NE(Session(next, false), session);
  EXPECT_EQ(next.lastNativeError(), 0);
  EXPECT_EQ(next.lastMessage(), "");
  EXPECT_EQ(kept::KeptCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KeptConnectionsTest, dbtest::AllDrivers(),
                         dbtest::DriverTestName);

}  // namespace
}  // namespace zelto
