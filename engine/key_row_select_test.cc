// Rows read by a visitor's key on the real SQLite and PostgreSQL drivers: the key column's type is
// learnt first, and the key reaches the database only as a parameter of that type.
#include "engine/key_row_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql_types.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

using dbtest::Driver;

// A plain TEST, since the check needs only the type code and the key text and no database; the
// cases below run once, not once per driver.
TEST(KeyFitsTypeTest, NumericColumnsTakeOnlyWholeDecimalNumbers) {
  struct Case {
    std::int16_t type;
    const char* key;
    bool fits;
  };
  // The numeric cases walk the edges of the accepted form: a point may lead or trail (".5", "5."),
  // but a sign or point without a digit, an exponent, a hex prefix or a leading space is refused.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, yet it fits. The character,
  // date and time cases pass whatever the text, even when empty.
  const Case cases[] = {
      {sqltype::kInteger, "12", true},
      {sqltype::kInteger, "-12", true},
      {sqltype::kDouble, "+1.5", true},
      {sqltype::kDecimal, ".5", true},
      {sqltype::kDecimal, "5.", true},
      {sqltype::kBigint, "9007199254740993", true},
      {sqltype::kInteger, "12 OR 1=1", false},
      {sqltype::kInteger, "", false},
      {sqltype::kInteger, "-", false},
      {sqltype::kInteger, ".", false},
      {sqltype::kDouble, "1e3", false},
      {sqltype::kInteger, " 12", false},
      {sqltype::kSmallint, "0x10", false},
      {sqltype::kVarchar, "12 OR 1=1", true},
      {sqltype::kChar, "", true},
      {sqltype::kLongVarchar, "it's", true},
      {sqltype::kDate, "2024-01-02", true},
      {sqltype::kTimestamp, "anything", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyFitsType(c.type, c.key), c.fits) << c.type << " " << c.key;
  }
}

class KeyRowSelectTest : public dbtest::DbTest {
 protected:
  // The order matters: OpenDataSource comes first because source_ is used both to create the table
  // and to connect. A fatal failure inside a helper only leaves that helper, so the
  // ASSERT_NO_FATAL_FAILURE wrapper is what ends SetUp as well.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("key_row"));
    table_ = dbtest::UniqueTableName("keys");
    ASSERT_EQ(dbtest::ExecuteSql(
                  source_, {"CREATE TABLE " + table_ +
                                " (id INTEGER, name VARCHAR(20), price DECIMAL(10,2), listed DATE)",
                            "INSERT INTO " + table_ +
                                " VALUES (12, 'O''Hara', 9.5, '2024-01-02'), (13, 'it''s', 12, "
                                "'2024-03-04'), (14, 'Opel', 9.25, '2023-12-31')"}),
              "");
    ASSERT_EQ(connection_.Connect(source_.dsn, source_.userId, source_.password),
              EngineError::kNone)
        << connection_.lastMessage();
  }

  // The ids of the rows whose `column` equals `key`; nothing when the selection failed.
  std::optional<std::vector<int>> Find(const std::string& column, const std::string& key) {
    std::optional<DbColumn> type = DescribeKeyColumn(connection_, table_, column);
    if (!type) return std::nullopt;
    DbStatement statement(connection_);
    if (!SelectByKey(statement, "id", table_, column, *type, key)) {
      // Saved here because the connection's message is otherwise out of sight of the caller's
      // assertion. It is not cleared by a later successful call.
      why_ = connection_.lastMessage();
      return std::nullopt;
    }
    std::vector<int> ids;
    while (statement.Fetch())
      ids.push_back(DbRow::Integer(statement.rowBuffer(), statement.column(0)));
    // Fetch() returns false both after the last row and on an error, so the loop's end alone does
    // not prove that the list is complete.
    if (statement.fetchFailed()) return std::nullopt;
    return ids;
  }

  std::string table_;
  DbConnection connection_;
  std::string why_;
};

TEST_P(KeyRowSelectTest, DescribesTheKeyColumnWithoutReadingRows) {
  std::optional<DbColumn> id = DescribeKeyColumn(connection_, table_, "id");
  ASSERT_TRUE(id.has_value()) << connection_.lastMessage();
  EXPECT_EQ(id->sqlType, sqltype::kInteger);
  std::optional<DbColumn> name = DescribeKeyColumn(connection_, table_, "name");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->sqlType, sqltype::kVarchar);
  EXPECT_FALSE(DescribeKeyColumn(connection_, table_, "nosuch").has_value());
  EXPECT_FALSE(DescribeKeyColumn(connection_, "nosuch_table", "id").has_value());

  // Through a view that fails on reading any row: described all the same, as nothing is read.
  const std::string view = dbtest::UniqueTableName("unreadable");
  ASSERT_EQ(dbtest::ExecuteSql(source_, FailingView(view, table_, "1 = 0", "id", "name")), "");
  std::optional<DbColumn> unread = DescribeKeyColumn(connection_, view, "id");
  ASSERT_TRUE(unread.has_value()) << connection_.lastMessage();
  DbStatement control(connection_);
  // The counter-check: without it, a view that could be read would let the description above pass
  // and prove nothing. The failure may come at any step of the chain.
  EXPECT_FALSE(control.Allocate() && control.ExecuteDirect("SELECT id FROM " + view) &&
               control.BindColumns() && control.Fetch())
      << "reading the view fails";
}

TEST_P(KeyRowSelectTest, KeysMatchAsValuesOfTheColumnsType) {
  using IdList = std::vector<int>;
  EXPECT_EQ(Find("id", "12"), IdList{12});
  EXPECT_EQ(Find("id", "13.0"), IdList{13}) << why_;
  EXPECT_EQ(Find("id", "99"), IdList{});
  // Ids 13 and 14 both exist, so a key rounded or cut to a whole number would find a row here
  // instead of being refused.
  EXPECT_FALSE(Find("id", "13.5").has_value());
  EXPECT_FALSE(Find("id", "12 OR 1=1").has_value());  // not a number: nothing runs
  EXPECT_EQ(Find("name", "O'Hara"), IdList{12});
  EXPECT_EQ(Find("name", "it's"), IdList{13});
  // Pasted between quotes, this key would make the condition name = 'x' OR '1'='1', which selects
  // all three rows; bound as a value, it equals no name.
  EXPECT_EQ(Find("name", "x' OR '1'='1"), IdList{});
  EXPECT_EQ(Find("name", "Opel and a very long tail"), IdList{});  // never cut to the size
  EXPECT_EQ(Find("price", "9.25"), IdList{14});
  EXPECT_EQ(Find("listed", "2024-03-04"), IdList{13});
}

INSTANTIATE_TEST_SUITE_P(Drivers, KeyRowSelectTest, dbtest::AllDrivers(), dbtest::DriverTestName);

}  // namespace
}  // namespace zelto
