// The database layer against the real SQLite, PostgreSQL and MariaDB ODBC drivers: what each
// declared type becomes in the row buffer, NULLs, long text, binary values, and failures with
// native errors.
#include "engine/db_statement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/db_connection.h"
#include "engine/sql_types.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

using dbtest::Driver;

// Runs DbStatement against real databases and checks that what went in as SQL text comes back
// unchanged from the row buffer. For the parameterised tests the fixture opens a data source,
// picks a table name of its own and connects. A test then creates its table with Setup, which
// works from source_ instead of connection_, runs its query through Open and walks the rows with
// Fetch. The tests near the end do without the fixture: one opens its own SQLite database, the
// others need no database at all. Table and data must be in place before Open, and values read on
// demand must be read before the next Fetch.
class DbStatementTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    // A fatal assertion inside a called function only returns from that function. The wrapper
    // makes SetUp stop as well, so that it doesn't go on to connect with a source that was never
    // opened.
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("statement"));
    table_ = dbtest::UniqueTableName("t");
    ASSERT_EQ(connection_.Connect(source_.dsn, source_.userId, source_.password),
              EngineError::kNone)
        << connection_.lastMessage();
  }

  // Not to be confused with SetUp: tests call this one themselves, as often as they need.
  // ExecuteSql answers with an error text, and the empty string means every statement went
  // through. A failed ASSERT here leaves only this helper, so the calling test still runs on.
  void Setup(const std::vector<std::string>& statements) {
    const std::string error = dbtest::ExecuteSql(source_, statements);
    ASSERT_EQ(error, "");
  }

  // Runs the query and binds its result; fails the test on any error.
  void Open(DbStatement& statement, const std::string& sql, bool bindValues = true) {
    // The three steps build on each other: executing needs the handle, and binding needs a result
    // to describe. A failure ends Open but not the test that called it, so callers still assert
    // their first Fetch.
    ASSERT_TRUE(statement.Allocate());
    ASSERT_TRUE(statement.ExecuteDirect(sql)) << connection_.lastMessage();
    ASSERT_TRUE(statement.BindColumns(bindValues)) << connection_.lastMessage();
  }

  std::string table_;
  // Statements hold a reference to this connection. The tests declare them as locals, so they are
  // destroyed before the fixture and its connection are.
  DbConnection connection_;
};

// One declared column type per row: how each database declares it, the value written and the
// ODBC 2 type its driver reports, and what the kept copy of the row holds.
struct Declared {
  // Both strings are pasted into the SQL as they stand, so a text or date literal has to bring its
  // own quotes.
  const char* type;
  const char* literal;
  // Compared with the column's sqlType, which is the code after conversion to ODBC 2, and not with
  // the raw reportedType.
  std::int16_t reported;
};
struct TypeCase {
  const char* label;
  Declared sqlite, postgres, mariadb;
  // Receives the copied block and not the statement's buffer, so it can use only the DbRow
  // functions and the column description. It runs for the row with values, never for the row of
  // NULLs.
  std::function<void(const unsigned char* row, const DbColumn& column)> check;
};

// The position in this list is the link between the parts: case i becomes table column "c" + i and
// result column i. Cases can be added or reordered freely, since the test derives all its SQL from
// the list.
std::vector<TypeCase> TypeCases() {
  using namespace sqltype;
  auto text = [](std::string expected) {
    // Captured by value because the returned check outlives this call; a reference to the
    // parameter would dangle by the time the check runs.
    return [expected](const unsigned char* row, const DbColumn& column) {
      EXPECT_EQ(DbRow::Text(row, column), expected);
    };
  };
  // Serves the types on which the drivers disagree: a REAL column arrives as a double from SQLite
  // and as a float from PostgreSQL, and Number hides the difference. Comparing exactly is fine
  // here because 3.5 and 6.25 have exact binary forms. An empty result never equals a number, so a
  // NULL fails too.
  auto number = [](double expected) {
    return [expected](const unsigned char* row, const DbColumn& column) {
      EXPECT_EQ(DbRow::Number(row, column), expected);
    };
  };
  return {
      {"integer",
       {"INTEGER", "42", kInteger},
       {"integer", "42", kInteger},
       {"INTEGER", "42", kInteger},
       [](const unsigned char* row, const DbColumn& column) {
         EXPECT_EQ(DbRow::Integer(row, column), 42);
       }},
      {"smallint",
       {"SMALLINT", "-7", kSmallint},
       {"smallint", "-7", kSmallint},
       {"SMALLINT", "-7", kSmallint},
       [](const unsigned char* row, const DbColumn& column) {
         EXPECT_EQ(DbRow::Smallint(row, column), -7);
       }},
      {"double",
       {"DOUBLE", "4.5", kDouble},
       {"double precision", "4.5", kFloat},
       {"DOUBLE", "4.5", kDouble},
       [](const unsigned char* row, const DbColumn& column) {
         EXPECT_EQ(DbRow::Double(row, column), 4.5);
       }},
      {"real",
       {"REAL", "3.5", kDouble},
       {"real", "3.5", kReal},
       {"FLOAT", "3.5", kReal},
       number(3.5)},
      {"numeric",
       {"NUMERIC(10,2)", "6.25", kDouble},
       {"numeric(10,2)", "6.25", kNumeric},
       {"NUMERIC(10,2)", "6.25", kDecimal},
       number(6.25)},
      {"varchar",
       {"VARCHAR(20)", "'abc'", kVarchar},
       {"varchar(20)", "'abc'", kVarchar},
       {"VARCHAR(20)", "'abc'", kVarchar},
       text("abc")},
      {"varchar utf8",
       {"VARCHAR(6)", "'Zürich'", kVarchar},
       {"varchar(6)", "'Zürich'", kVarchar},
       {"VARCHAR(6)", "'Zürich'", kVarchar},
       text("Zürich")},
      {"char",
       {"CHAR(5)", "'ch'", kVarchar},
       {"char(5)", "'ch'", kChar},
       {"CHAR(5)", "'ch'", kChar},
       [](const unsigned char* row, const DbColumn& column) {
         // PostgreSQL pads CHAR values with blanks.
         std::string value(DbRow::Text(row, column));
         EXPECT_EQ(value.substr(0, 2), "ch");
         // Passes for "ch" as well as for "ch" followed by three blanks: the search starts at
         // offset 2 and finds nothing in either case.
         EXPECT_EQ(value.find_first_not_of(' ', 2), std::string::npos);
       }},
      {"bigint as text",
       {"BIGINT", "9000000000", kBigint},
       {"bigint", "9000000000", kBigint},
       {"BIGINT", "9000000000", kBigint},
       [](const unsigned char* row, const DbColumn& column) {
         // 9000000000 is beyond 32 bits, so an integer slot couldn't hold it. A double still
         // represents it exactly, which is why the second check can ask for equality.
         EXPECT_EQ(DbRow::Text(row, column), "9000000000");
         EXPECT_EQ(DbRow::Number(row, column), 9000000000.0);
       }},
      {"bit",
       {"BIT", "1", kBit},
       {"boolean", "true", kVarchar},
       {"BIT(1)", "1", kBit},
       [](const unsigned char* row, const DbColumn& column) {
         // PostgreSQL reports its boolean as VARCHAR, so there the slot holds text, and that text
         // must read as the number 1. A word such as "true" would make Number return nothing.
         EXPECT_EQ(DbRow::Number(row, column), 1.0);
       }},
      {"date",
       {"DATE", "'2002-03-04'", kDate},
       {"date", "'2002-03-04'", kDate},
       {"DATE", "'2002-03-04'", kDate},
       [](const unsigned char* row, const DbColumn& column) {
         DbDate d = DbRow::Date(row, column);
         EXPECT_EQ(d.year, 2002);
         EXPECT_EQ(d.month, 3);
         EXPECT_EQ(d.day, 4);
       }},
      {"time",
       {"TIME", "'12:34:56'", kTime},
       {"time", "'12:34:56'", kTime},
       {"TIME", "'12:34:56'", kTime},
       [](const unsigned char* row, const DbColumn& column) {
         DbTime t = DbRow::Time(row, column);
         EXPECT_EQ(t.hour, 12);
         EXPECT_EQ(t.minute, 34);
         EXPECT_EQ(t.second, 56);
       }},
      {"timestamp",
       {"TIMESTAMP", "'2002-03-04 12:34:56.5'", kTimestamp},
       {"timestamp", "'2002-03-04 12:34:56.5'", kTimestamp},
       {"DATETIME(3)", "'2002-03-04 12:34:56.5'", kTimestamp},
       [](const unsigned char* row, const DbColumn& column) {
         DbTimestamp ts = DbRow::Timestamp(row, column);
         EXPECT_EQ(ts.year, 2002);
         EXPECT_EQ(ts.month, 3);
         EXPECT_EQ(ts.day, 4);
         EXPECT_EQ(ts.hour, 12);
         EXPECT_EQ(ts.minute, 34);
         EXPECT_EQ(ts.second, 56);
         // Half a second is 500000000 billionths. MariaDB's column is declared DATETIME(3) because
         // a plain DATETIME keeps no fraction.
         EXPECT_EQ(ts.fraction, 500000000u);
       }},
      {"text",
       {"TEXT", "'long'", kLongVarchar},
       {"text", "'long'", kLongVarchar},
       {"TEXT", "'long'", kLongVarchar},
       [](const unsigned char* row, const DbColumn& column) {
         EXPECT_EQ(column.storage, DbColumn::Storage::kLongText);
         // The stored value isn't NULL, yet the pointer is: a null pointer in this slot only says
         // that nobody has stored a text there, so it can't be used to test for SQL NULL.
         EXPECT_EQ(DbRow::LongTextPointer(row, column), nullptr);
       }},
      {"binary",
       {"BLOB", "x'4749463800'", kBinary},
       {"bytea", "decode('4749463800','hex')", kLongVarbinary},
       {"BLOB", "x'4749463800'", kLongVarbinary},
       [](const unsigned char*, const DbColumn& column) {
         // SQLite reports a different binary type from the other two, and both must end up
         // unbound. The row goes unused because such a column has an empty slot.
         EXPECT_EQ(column.storage, DbColumn::Storage::kOnDemand);
       }},
  };
}

TEST_P(DbStatementTest, EachTypeLandsInItsSlotAndSurvivesABlockCopy) {
  const std::vector<TypeCase> cases = TypeCases();
  // Column k exists only for ORDER BY, which puts the row of values (1) ahead of the row of NULLs
  // (2). It isn't selected, so result column 0 is c0.
  std::string create = "CREATE TABLE " + table_ + " (k INTEGER";
  std::string insert = "INSERT INTO " + table_ + " VALUES (1";
  std::string nulls = "INSERT INTO " + table_ + " VALUES (2";
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "c" + std::to_string(i);
    const Declared& declared = ByDriver(cases[i].sqlite, cases[i].postgres, cases[i].mariadb);
    create += "," + name + " " + declared.type;
    insert += "," + std::string(declared.literal);
    nulls += ",NULL";
    // The other three strings already begin with k or its value, so each addition can start with a
    // comma. The select list starts empty and must skip the first one, giving "SELECT c0,c1" and
    // so on.
    select += (i == 0 ? "" : ",") + name;
  }
  Setup({create + ")", insert + ")", nulls + ")"});

  DbStatement statement(connection_);
  Open(statement, select + " FROM " + table_ + " ORDER BY k");
  // Two methods that differ only in case: ColumnCount reports the columns of the executed
  // statement and can fail with -1, while columnCount is the size of the list that BindColumns
  // filled.
  ASSERT_EQ(statement.ColumnCount(), static_cast<int>(cases.size()));
  ASSERT_EQ(statement.columnCount(), static_cast<int>(cases.size()));

  ASSERT_TRUE(statement.Fetch());
  // Keep the row the way the row store does: one block copy, here at an odd address.
  std::vector<unsigned char> copy(statement.rowSize() + 1);
  // The extra byte shifts every slot off its natural alignment. A DbRow function that read through
  // a cast pointer instead of copying the bytes out would be doing a misaligned access here.
  std::memcpy(copy.data() + 1, statement.rowBuffer(), statement.rowSize());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    const DbColumn& column = statement.column(static_cast<int>(i));
    EXPECT_EQ(column.sqlType,
              ByDriver(cases[i].sqlite, cases[i].postgres, cases[i].mariadb).reported);
    EXPECT_EQ(statement.SqlType(static_cast<int>(i)), column.sqlType);
    EXPECT_EQ(sqltype::ToOdbc2Type(column.reportedType), column.sqlType);
    // A slot reaching past rowSize() would lose its tail in the block copy.
    EXPECT_LE(column.slotOffset + column.slotSize, statement.rowSize());
    // Asked of the statement and not of the copy: for an unbound column this call is what reads
    // the value, and the copy was taken before that, so its indicator means nothing for such
    // columns.
    EXPECT_FALSE(statement.IsNull(static_cast<int>(i)));
    cases[i].check(copy.data() + 1, column);
  }

  // The second row is NULL everywhere, bound or not.
  ASSERT_TRUE(statement.Fetch());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_TRUE(statement.IsNull(static_cast<int>(i)));
    // Has to follow the call above. For unbound columns the indicator in the buffer becomes
    // meaningful only once statement.IsNull has read the value of the current row.
    EXPECT_TRUE(DbRow::IsNull(statement.rowBuffer(), statement.column(static_cast<int>(i))));
    EXPECT_EQ(DbRow::Number(statement.rowBuffer(), statement.column(static_cast<int>(i))),
              std::nullopt);
  }
  // Fetch returns false both at the end and on failure, so the end of the rows is proven only
  // together with fetchFailed() being false.
  EXPECT_FALSE(statement.Fetch());
  EXPECT_FALSE(statement.fetchFailed());
  EXPECT_EQ(statement.error(), EngineError::kNone);
}

// Whole numbers keep their sign and their whole range: the slot's C type follows the column's
// size and signedness. Per declared type (nullptr where the database has no such type) the edge
// values of its range, each read back as its number; BIGINT as text, all its digits kept.
TEST_P(DbStatementTest, WholeNumbersKeepTheirSignAndRange) {
  struct EdgeCase {
    const char* label;
    const char* sqlite;
    const char* postgres;
    const char* mariadb;
    // Kept as text so that the same characters go into the INSERT and serve as the expected value.
    // That also leaves room for 18446744073709551615, which no signed 64-bit type can hold.
    std::vector<const char*> values;
  };
  const std::vector<EdgeCase> cases = {
      {"tinyint", "TINYINT", nullptr, "TINYINT", {"-128", "-19", "0", "127"}},
      {"tinyint unsigned", nullptr, nullptr, "TINYINT UNSIGNED", {"0", "237", "255"}},
      {"smallint", "SMALLINT", "smallint", "SMALLINT", {"-32768", "-7", "32767"}},
      {"smallint unsigned", nullptr, nullptr, "SMALLINT UNSIGNED", {"0", "40000", "65535"}},
      {"mediumint", nullptr, nullptr, "MEDIUMINT", {"-8388608", "8388607"}},
      {"mediumint unsigned", nullptr, nullptr, "MEDIUMINT UNSIGNED", {"0", "16777215"}},
      {"integer", "INTEGER", "integer", "INTEGER", {"-2147483648", "-19", "2147483647"}},
      {"integer unsigned",
       nullptr,
       nullptr,
       "INTEGER UNSIGNED",
       {"0", "2147483648", "3987500652", "4294967295"}},
      {"bigint",
       "BIGINT",
       "bigint",
       "BIGINT",
       {"-9223372036854775808", "-19", "9223372036854775807"}},
      {"bigint unsigned", nullptr, nullptr, "BIGINT UNSIGNED", {"0", "18446744073709551615"}},
  };
  int tried = 0;
  for (const EdgeCase& c : cases) {
    const char* declared = ByDriver(c.sqlite, c.postgres, c.mariadb);
    if (declared == nullptr) continue;
    SCOPED_TRACE(c.label);
    ++tried;
    const std::string table = dbtest::UniqueTableName("edges");
    std::vector<std::string> setup = {"CREATE TABLE " + table + " (k INTEGER, v " +
                                      std::string(declared) + ")"};
    // The index goes into k, and the query orders by k, so the fetch loop below meets the values
    // in the order of c.values.
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      setup.push_back("INSERT INTO " + table + " VALUES (" + std::to_string(i) + ", " +
                      c.values[i] + ")");
    }
    Setup(setup);
    DbStatement statement(connection_);
    Open(statement, "SELECT v FROM " + table + " ORDER BY k");
    const bool big = statement.SqlType(0) == sqltype::kBigint;
    for (const char* value : c.values) {
      SCOPED_TRACE(value);
      ASSERT_TRUE(statement.Fetch()) << connection_.lastMessage();
      if (big) {
        // Compared as text because a double would not do: 9223372036854775807 would round to
        // 9223372036854775808 and a lost last digit would go unnoticed.
        EXPECT_EQ(DbRow::Text(statement.rowBuffer(), statement.column(0)), value);
      } else {
        // These values have at most 32 bits, so a double holds each exactly. Reading a slot with
        // the wrong sign shows up at once: 237 in one byte would come back as -19, and 40000 in
        // two bytes as -25536.
        EXPECT_EQ(DbRow::Number(statement.rowBuffer(), statement.column(0)), std::stod(value));
      }
    }
    EXPECT_FALSE(statement.Fetch());
  }
  // Guards against a run in which every case was skipped. PostgreSQL has the fewest types in the
  // list, exactly three: smallint, integer and bigint.
  EXPECT_GE(tried, 3);
}

TEST_P(DbStatementTest, LongTextIsWholeOrCutAt32767) {
  Setup({"CREATE TABLE " + table_ + " (id INTEGER, body TEXT, n INTEGER)"});
  // The letter changes exactly at the cut, so one byte too many would show as a trailing "b" and
  // one too few as a missing "a".
  const std::string big = std::string(32767, 'a') + std::string(7233, 'b');  // 40000 characters
  // "é" takes two bytes in UTF-8, making 32768 bytes in all. A cut at 32767 would keep half of it,
  // so the whole character goes and 32766 bytes remain.
  const std::string accented = std::string(32766, 'a') + "é";  // the cut falls inside "é"
  Setup({"INSERT INTO " + table_ + " VALUES (1, 'short', 10)",
         "INSERT INTO " + table_ + " VALUES (2, '" + big + "', 20)",
         "INSERT INTO " + table_ + " VALUES (3, '" + accented + "', 30)",
         "INSERT INTO " + table_ + " VALUES (4, NULL, 40)",
         "INSERT INTO " + table_ + " VALUES (5, '', 50)"});
  DbStatement statement(connection_);
  Open(statement, "SELECT id, body, n FROM " + table_ + " ORDER BY id");
  ASSERT_EQ(statement.SqlType(1), sqltype::kLongVarchar);
  // The cut depends on the declared size and not on the length of the value, so without this the
  // expectations below would not hold.
  EXPECT_GT(statement.ColumnSize(1), DbStatement::kLongTextCut);

  struct Row {
    std::optional<std::string> body;
    std::int32_t n;
  };
  const std::vector<Row> expected = {{"short", 10},
                                     {std::string(32767, 'a'), 20},
                                     {std::string(32766, 'a'), 30},
                                     {std::nullopt, 40},
                                     {"", 50}};
  for (const Row& row : expected) {
    ASSERT_TRUE(statement.Fetch());
    // Asking for NULL first already reads the value from the driver. LongText must then still
    // deliver all of it, and must keep NULL (row 4) apart from an empty text (row 5).
    EXPECT_EQ(statement.IsNull(1), !row.body.has_value());
    auto body = statement.LongText(1);
    ASSERT_EQ(body.has_value(), row.body.has_value());
    if (body) {
      EXPECT_EQ(std::string(*body), *row.body);
    }
    // Reading the long text leaves the bound column after it intact.
    EXPECT_EQ(DbRow::Integer(statement.rowBuffer(), statement.column(2)), row.n);
  }
  EXPECT_FALSE(statement.Fetch());
  EXPECT_FALSE(statement.fetchFailed());
}

TEST_P(DbStatementTest, BinaryValuesComeBackAsBytes) {
  // 70000 bytes: several chunks, with NUL bytes inside.
  std::string hex;
  std::string bytes;
  for (int i = 0; i < 70000; ++i) {
    // 7 and 256 share no factor, so the sequence passes through all 256 byte values before it
    // repeats, with a zero byte at every 256th position.
    const int byte = (i * 7) % 256;
    bytes += static_cast<char>(byte);
    const char* digits = "0123456789abcdef";
    // High digit first: for i = 20 the byte is 140, which gives 140 / 16 = 8 and 140 % 16 = 12,
    // written "8c".
    hex += digits[byte / 16];
    hex += digits[byte % 16];
  }
  const std::string declared = BlobType();
  auto literal = [&](const std::string& h) { return BlobLiteral(h); };
  Setup({"CREATE TABLE " + table_ + " (id INTEGER, picture " + declared + ")",
         "INSERT INTO " + table_ + " VALUES (1, " + literal("474946380001") + ")",
         "INSERT INTO " + table_ + " VALUES (2, " + literal(hex) + ")",
         "INSERT INTO " + table_ + " VALUES (3, NULL)"});
  for (bool bindValues : {true, false}) {
    SCOPED_TRACE(bindValues ? "bound" : "nothing bound");
    DbStatement statement(connection_);
    // The picture is selected ahead of id on purpose. ODBC allows a driver to support on-demand
    // reads only for columns after the last bound one, so with id bound this is the harder order.
    Open(statement, "SELECT picture, id FROM " + table_ + " ORDER BY id", bindValues);
    EXPECT_TRUE(sqltype::IsBinaryType(statement.SqlType(0)));

    ASSERT_TRUE(statement.Fetch());
    auto small = statement.BinaryValue(0);
    ASSERT_TRUE(small.has_value());
    // The length is spelled out because the bytes contain a NUL; without it the string would end
    // after "GIF8".
    EXPECT_EQ(std::string(*small), std::string("GIF8\0\x01", 6));

    ASSERT_TRUE(statement.Fetch());
    EXPECT_FALSE(statement.IsNull(0));
    auto large = statement.BinaryValue(0);
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ(large->size(), bytes.size());
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing 70000 bytes twice.
    EXPECT_TRUE(*large == bytes);

    ASSERT_TRUE(statement.Fetch());
    EXPECT_TRUE(statement.IsNull(0));
    EXPECT_EQ(statement.BinaryValue(0), std::nullopt);
    EXPECT_FALSE(statement.Fetch());
    EXPECT_FALSE(statement.fetchFailed());
  }
}

TEST_P(DbStatementTest, SingleValueStatementsReadAsNumbers) {
  Setup({"CREATE TABLE " + table_ + " (price INTEGER, made DATE)",
         "INSERT INTO " + table_ + " VALUES (5, '2001-01-01')",
         "INSERT INTO " + table_ + " VALUES (9, '2003-05-06')",
         "INSERT INTO " + table_ + " VALUES (7, '2002-02-02')"});
  struct Case {
    std::string sql;
    std::optional<double> first, second;
  };
  const std::vector<Case> cases = {
      {"SELECT COUNT(*) FROM " + table_ + " WHERE (price > 5) ", 2, std::nullopt},
      {"SELECT MIN(price),MAX(price) FROM " + table_ + " WHERE price > 5", 7, 9},
      {"SELECT MIN(price),MAX(price) FROM " + table_ + " WHERE price > 100", std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    DbStatement statement(connection_);
    Open(statement, c.sql);
    // An aggregate without GROUP BY yields one row even when nothing matches. For price > 100 that
    // row holds NULLs, so Fetch succeeds and Number returns nothing.
    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(DbRow::Number(statement.rowBuffer(), statement.column(0)), c.first);
    if (statement.columnCount() > 1) {
      EXPECT_EQ(DbRow::Number(statement.rowBuffer(), statement.column(1)), c.second);
    }
    // The destructor closes again at the end of the block, so this also exercises a second Close
    // on the same statement.
    statement.Close();
    EXPECT_FALSE(statement.allocated());
  }
}

TEST_P(DbStatementTest, FailuresGiveTheirEngineErrorAndTheNativeError) {
  // Control: a good statement succeeds and leaves no error.
  {
    DbStatement statement(connection_);
    Open(statement, "SELECT 1");
    EXPECT_EQ(statement.error(), EngineError::kNone);
  }
  // Execution failure: a missing table.
  {
    DbStatement statement(connection_);
    ASSERT_TRUE(statement.Allocate());
    EXPECT_FALSE(statement.ExecuteDirect("SELECT * FROM no_such_table_here"));
    EXPECT_EQ(statement.error(), EngineError::kExecute);
    EXPECT_NE(connection_.lastNativeError(), 0);
    EXPECT_FALSE(connection_.lastSqlState().empty());
    EXPECT_NE(connection_.lastMessage().find("no_such_table_here"), std::string::npos)
        << connection_.lastMessage();
  }
  // Brackets: SQLite accepts them, PostgreSQL and MariaDB refuse with a syntax error.
  {
    Setup({"CREATE TABLE " + table_ + " (a INTEGER)"});
    DbStatement statement(connection_);
    ASSERT_TRUE(statement.Allocate());
    // One line covers both outcomes: the call must succeed exactly when the driver is SQLite.
    EXPECT_EQ(statement.ExecuteDirect("SELECT [a] FROM " + table_), sqlite());
    if (!sqlite()) {
      EXPECT_EQ(connection_.lastSqlState(), mariadb() ? "42000" : "42601");
    }
  }
  // Steps out of order fail with the code of the step, never crash.
  {
    DbStatement statement(connection_);
    // Allocate was left out, yet the error is that of the step that was called, kExecute and not
    // kStatementSetup. The later calls replace it with kResult, since error() keeps the most
    // recent failure.
    EXPECT_FALSE(statement.ExecuteDirect("SELECT 1"));
    EXPECT_EQ(statement.error(), EngineError::kExecute);
    EXPECT_EQ(statement.ColumnCount(), -1);
    EXPECT_FALSE(statement.Fetch());
    EXPECT_TRUE(statement.fetchFailed());
    EXPECT_EQ(statement.error(), EngineError::kResult);
  }
  // A statement whose connection went away.
  {
    DbStatement statement(connection_);
    Open(statement, "SELECT 1");
    // Cuts the connection under a statement that still has an unread row. Fetch must report a
    // failure and not an end of rows, and Close must still work. This block has to stay last,
    // because the shared connection is gone from here on.
    connection_.Disconnect();
    EXPECT_FALSE(statement.Fetch());
    EXPECT_TRUE(statement.fetchFailed());
    statement.Close();
    DbStatement late(connection_);
    EXPECT_FALSE(late.Allocate());
    EXPECT_EQ(late.error(), EngineError::kStatementSetup);
  }
}

TEST_P(DbStatementTest, IdentifiersQuotedForTheConnectionWork) {
  const IdentifierQuoting& quoting = connection_.quoting();
  EXPECT_EQ(quoting.bracketsAccepted, sqlite());
  EXPECT_EQ(quoting.quoteChar, mariadb() ? '`' : '"');
  const std::string column = quoting.Quote("Order Date");
  // SQLite also has the double quote as its quoteChar, but Quote prefers brackets where they are
  // accepted. The blank in the name makes the quoting necessary.
  EXPECT_EQ(column, ByDriver("[Order Date]", "\"Order Date\"", "`Order Date`"));
  Setup({"CREATE TABLE " + table_ + " (" + column + " INTEGER)",
         "INSERT INTO " + table_ + " VALUES (3)"});
  DbStatement statement(connection_);
  Open(statement, "SELECT " + column + " FROM " + table_);
  // The quotes belong to the SQL only; the driver describes the column by its bare name.
  EXPECT_EQ(statement.column(0).name, "Order Date");
  ASSERT_TRUE(statement.Fetch());
  EXPECT_EQ(DbRow::Integer(statement.rowBuffer(), statement.column(0)), 3);
}

TEST_P(DbStatementTest, ManyRowsStreamWithoutSurprises) {
  // More rows than one PostgreSQL fetch block (1000), read to the end.
  Setup({"CREATE TABLE " + table_ + " (n INTEGER, label VARCHAR(10))"});
  std::vector<std::string> inserts;
  std::string values;
  for (int i = 1; i <= 2500; ++i) {
    values += (values.empty() ? "" : ",") + std::string("(") + std::to_string(i) + ",'r" +
              std::to_string(i) + "')";
    // Sends the rows in five INSERTs of 500 each. The total must stay a multiple of 500, as rows
    // left in values after the loop would never be inserted.
    if (i % 500 == 0) {
      inserts.push_back("INSERT INTO " + table_ + " VALUES " + values);
      values.clear();
    }
  }
  Setup(inserts);
  DbStatement statement(connection_);
  Open(statement, "SELECT n, label FROM " + table_ + " ORDER BY n");
  int count = 0;
  long long sum = 0;
  while (statement.Fetch()) {
    ++count;
    sum += DbRow::Integer(statement.rowBuffer(), statement.column(0));
    if (count == 2500) {
      EXPECT_EQ(DbRow::Text(statement.rowBuffer(), statement.column(1)), "r2500");
    }
  }
  EXPECT_FALSE(statement.fetchFailed());
  EXPECT_EQ(count, 2500);
  // The sum, 3126250, catches one row delivered twice in place of another, which the count alone
  // would miss.
  EXPECT_EQ(sum, 2500LL * 2501 / 2);
}

// TEST_P only defines the tests; this line makes them run, once for each driver that AllDrivers
// supplies.
INSTANTIATE_TEST_SUITE_P(Drivers, DbStatementTest, dbtest::AllDrivers(), dbtest::DriverTestName);

// SQLite keeps any text in any column, so the slot limits show there.
TEST(DbStatementSqliteTest, TextLongerThanItsSlotIsCutWithoutBreakingACharacter) {
  const std::string file = dbtest::NewSqliteDatabase("slots");
  const dbtest::DataSource source = dbtest::SqliteDataSource(file);
  const std::string long300(40000, 'x');
  ASSERT_EQ(dbtest::ExecuteSql(source, {"CREATE TABLE t (id INTEGER, v VARCHAR(2), w VARCHAR(300))",
                                        "INSERT INTO t VALUES (1, 'ab', 'short')",
                                        "INSERT INTO t VALUES (2, 'abcdefghij', '" + long300 + "')",
                                        "INSERT INTO t VALUES (3, 'abcdefgé', 'x')"}),
            "");
  // Declared before the statement so that it is destroyed after it.
  DbConnection connection;
  ASSERT_EQ(connection.Connect(source.dsn, "", ""), EngineError::kNone);
  DbStatement statement(connection);
  ASSERT_TRUE(statement.Allocate());
  ASSERT_TRUE(statement.ExecuteDirect("SELECT v, w FROM t ORDER BY id"));
  ASSERT_TRUE(statement.BindColumns());
  // Room for 2 characters of up to 4 bytes each, and the NUL.
  EXPECT_EQ(statement.column(0).slotSize, 9u);
  // VARCHAR(300) is declared long text of size 300: no cut applies, the value comes back whole.
  EXPECT_EQ(statement.SqlType(1), sqltype::kLongVarchar);
  EXPECT_EQ(statement.ColumnSize(1), 300u);
  struct Row {
    const char* v;
    std::string w;
  };
  // The slot has 8 bytes for text. Of "abcdefghij" the first 8 fit; "abcdefgé" has 9 bytes, and
  // since a cut at 8 would split the "é", only 7 remain. The 40000 characters of w exceed
  // kLongTextCut but stay whole because the declared size is just 300.
  for (const Row& row : {Row{"ab", "short"}, Row{"abcdefgh", long300}, Row{"abcdefg", "x"}}) {
    ASSERT_TRUE(statement.Fetch());
    EXPECT_EQ(DbRow::Text(statement.rowBuffer(), statement.column(0)), row.v);
    auto w = statement.LongText(1);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(std::string(*w), row.w);
  }
}

TEST(DbRowTest, NumberReadsNumericTypesAndWholeNumericText) {
  DbColumn text;
  // A column described by hand, matching the 24-byte rows below: the indicator at the start, then
  // 16 bytes of slot from offset 8.
  text.sqlType = sqltype::kVarchar;
  text.indicatorOffset = 0;
  text.slotOffset = 8;
  text.slotSize = 16;
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  const std::vector<Case> cases = {
      {"12", 12},
      {"-3.5", -3.5},
      {"+.5", 0.5},
      {"1e3", 1000},
      {"", std::nullopt},
      {"12 ", std::nullopt},
      {"1,000", std::nullopt},
      {"abc", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    unsigned char row[24] = {0};
    // Copies the NUL too, since that is where a text slot ends. The zeroed indicator in front
    // marks the value as not NULL.
    std::memcpy(row + 8, c.text, std::strlen(c.text) + 1);
    // The text must be a number from its first to its last byte. strtod alone would be more
    // lenient: it takes "0x10" as 16 and reads a 1 from "1e", while both must give nothing here.
    EXPECT_EQ(DbRow::Number(row, text), c.expected);
  }
  DbColumn small = text;
  // Only the type changes while the offsets stay, so it is the SQL type that decides how Number
  // reads the slot, and that makes Text return an empty view.
  small.sqlType = sqltype::kSmallint;
  unsigned char row[24] = {0};
  const std::int16_t value = -12;
  std::memcpy(row + 8, &value, sizeof value);
  EXPECT_EQ(DbRow::Number(row, small), -12.0);
  EXPECT_EQ(DbRow::Text(row, small), "");
}

TEST(SqlTypesTest, Odbc3AndUnicodeCodesMapToOdbc2) {
  struct Case {
    std::int16_t reported, expected;
  };
  // Written as plain numbers so that the check doesn't lean on the constants it is meant to
  // confirm. The first six are converted, such as 91 to 9; the last four, 0 among them, must pass
  // through unchanged.
  for (const Case& c : std::vector<Case>{{91, 9},
                                         {92, 10},
                                         {93, 11},
                                         {-8, 1},
                                         {-9, 12},
                                         {-10, -1},
                                         {4, 4},
                                         {-5, -5},
                                         {-11, -11},
                                         {0, 0}}) {
    EXPECT_EQ(sqltype::ToOdbc2Type(c.reported), c.expected) << c.reported;
  }
}

}  // namespace
}  // namespace zelto
