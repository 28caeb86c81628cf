// The search engine against real SQLite and PostgreSQL databases: statement texts, operator
// conditions and their safety, range re-reading, the ranked row store and the row walk.
#include "engine/search_engine.h"
#include "model/project_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/sql_types.h"
#include "model/zelto_column.h"
#include "tests/db/db_test.h"
#include "tests/support/time_zone.h"

namespace zelto {
namespace {

using dbtest::Driver;

constexpr int kRows = 300;

// Row i (1-based): PRICE = (i * 37) % 200, MAKE by i % 3, NAME with an O'Brien every 50 rows.
double PriceOf(int i) { return (i * 37) % 200; }
const char* MakeOf(int i) { return i % 3 == 0 ? "Ford" : (i % 3 == 1 ? "Opel" : "Fiat"); }
std::string NameOf(int i) { return i % 50 == 0 ? "O'Brien" : "Name" + std::to_string(i); }
const char* StateOf(int i) { return i % 2 == 0 ? "TX" : "CA"; }

using zelto::testing::SearchableColumn;

class SearchEngineTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("search"));
    table_ = sqlite() ? "items" : dbtest::UniqueTableName("items");
    const std::string date = sqlite() ? "DATE" : "date";
    const std::string priceType = sqlite() ? "DOUBLE" : "float8";
    std::vector<std::string> sql = {
        "CREATE TABLE " + table_ + " (ID INTEGER, MAKE VARCHAR(20), PRICE " + priceType +
        ", \"Order Date\" " + date + ", NAME VARCHAR(40), STATE VARCHAR(2))"};
    sql.push_back(dbtest::InsertRows(table_, kRows, [](int i) {
      std::string quoted;
      for (char ch : NameOf(i)) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
      return "(" + std::to_string(i) + ",'" + MakeOf(i) + "'," +
             std::to_string(static_cast<int>(PriceOf(i))) + ",NULL,'" + quoted + "','" +
             StateOf(i) + "')";
    }));
    ASSERT_EQ(dbtest::ExecuteSql(source_, sql), "");

    columns_.push_back(SearchableColumn("ID", "NUMERIC", sqltype::kInteger, "Target is Best"));
    columns_.push_back(SearchableColumn("MAKE", "TEXT", sqltype::kVarchar, "STRING LOOKUP"));
    columns_.push_back(SearchableColumn("PRICE", "NUMERIC", sqltype::kDouble, "Target is Best"));
    columns_.push_back(SearchableColumn("Order Date", "DATE", sqltype::kDate, "Target is Best"));
    columns_.push_back(SearchableColumn("NAME", "TEXT", sqltype::kVarchar, "SUB STRING LOOKUP"));
    columns_.push_back(SearchableColumn("STATE", "TEXT", sqltype::kVarchar, "STRING LOOKUP"));
    columns_[0]->minimum.setNumber(1);
    columns_[0]->maximum.setNumber(kRows);
    columns_[2]->minimum.setNumber(0);
    columns_[2]->maximum.setNumber(199);
    ASSERT_TRUE(engine_.Connect(source_.dsn, source_.userId, source_.password))
        << engine_.driverMessage();
  }

  CZeltoColumn& col(const char* name) {
    for (auto& c : columns_) {
      if (c->name == name) return *c;
    }
    ADD_FAILURE() << name;
    return *columns_[0];
  }

  // Hands the columns and settings to the engine the way the driver does.
  void Prepare(int rowLimit = 10, int minimumRank = 0) {
    PrepareEngine(engine_, rowLimit, minimumRank);
  }
  void PrepareEngine(CSearchEngine& engine, int rowLimit = 10, int minimumRank = 0) {
    for (auto& c : columns_) engine.AddSearchColumn(*c);
    engine.setTable(table_);
    engine.setWalkMode(0);
    engine.setMinimumRank(minimumRank);
    engine.setRowLimit(rowLimit);
    engine.setThresholdRank(91);
    engine.setRowsToSearch(kRows);
  }

  // The expected statement text: brackets on SQLite, double quotes on PostgreSQL, backquotes on
  // MariaDB.
  std::string Sql(std::string text) const {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 5, "items") == 0) {
        out += table_;
        i += 4;
      } else if (!sqlite() && (text[i] == '[' || text[i] == ']')) {
        out += mariadb() ? '`' : '"';
      } else {
        out += text[i];
      }
    }
    return out;
  }

  struct Ranked {
    int id;
    int rank;
    bool operator==(const Ranked&) const = default;
  };
  std::vector<Ranked> Walk(int count) {
    std::vector<Ranked> out;
    for (int n = 0; n < count; ++n) {
      RowPosition position = engine_.GoToRow(n);
      EXPECT_TRUE(position.ok) << n;
      ColumnText id = engine_.GetColumnText(n, 0);
      EXPECT_TRUE(id.ok);
      out.push_back({std::atoi(id.text.c_str()), position.rank});
    }
    return out;
  }

  std::string table_;
  std::vector<std::unique_ptr<CZeltoColumn>> columns_;
  CSearchEngine engine_;
};

const char* kList = "ID,MAKE,PRICE,[Order Date],NAME,STATE";

TEST_P(SearchEngineTest, StatementTexts) {
  struct Case {
    const char* label;
    const char* column;  // target, operator and kind go to this column
    const char* target;
    int op;  // -1: no operator
    const char* restriction;
    const char* order;
    std::string where;  // expected text after the FROM clause
  };
  std::vector<Case> cases = {
      {"no target", nullptr, "", -1, "", "", ""},
      {"order", nullptr, "", -1, "", "PRICE DESC", " ORDER BY PRICE DESC"},
      {"target without operator", "PRICE", "100", -1, "", "", ""},
      {"numeric >", "PRICE", "100", 2, "", "", " WHERE PRICE > 100"},
      {"numeric <= with money text", "PRICE", "$1,200.50", 5, "", "", " WHERE PRICE <= 1200.5"},
      {"numeric = ", "ID", "7", 0, "", "", " WHERE ID = 7"},
      {"numeric <>", "ID", "7", 1, "", "", " WHERE ID <> 7"},
      {"numeric >=", "ID", "7", 3, "", "", " WHERE ID >= 7"},
      {"numeric <", "ID", "7", 4, "", "", " WHERE ID < 7"},
      {"unknown operator code", "ID", "7", 9, "", "", " WHERE ID = 7"},
      {"text =", "STATE", "TX", 0, "", "", " WHERE STATE = 'TX'"},
      {"text O'Brien", "NAME", "O'Brien", 0, "", "", " WHERE NAME LIKE '%O''Brien%' ESCAPE '\\'"},
      {"text with backslashes", "NAME", "\\' OR 1=1 -- \\", 0, "", "",
       " WHERE NAME LIKE '%\\\\'' OR 1=1 -- \\\\%' ESCAPE '\\'"},
      {"exact O'Brien", "MAKE", "O'Brien", 0, "", "", " WHERE MAKE = 'O''Brien'"},
      {"partial NOT LIKE", "NAME", "Bri", 1, "", "", " WHERE NAME NOT LIKE '%Bri%' ESCAPE '\\'"},
      {"partial wildcard", "NAME", "5_", 0, "", "", " WHERE NAME LIKE '%5_%' ESCAPE '\\'"},
      {"with restriction", "PRICE", "100", 2, "ID > 2", "ID",
       " WHERE ID > 2 and (PRICE > 100) ORDER BY ID"},
      {"restriction only", nullptr, "", -1, "ID > 2", "", " WHERE ID > 2"},
      {"injected number", "PRICE", "100; DROP TABLE items", 2, "", "", ""},
      {"injected number OR", "PRICE", "1 OR 1=1", 2, "", "", ""},
      {"injected text", "STATE", "x' OR '1'='1", 0, "", "", " WHERE STATE = 'x'' OR ''1''=''1'"},
      {"injected text statement", "MAKE", "'; DROP TABLE t; --", 1, "", "",
       " WHERE MAKE <> '''; DROP TABLE t; --'"},
      {"injected text with backslash", "MAKE", "\\' OR 1=1 -- ", 0, "", "",
       " WHERE MAKE = '\\'' OR 1=1 -- '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CSearchEngine engine;
    ASSERT_TRUE(engine.Connect(source_.dsn, source_.userId, source_.password));
    for (auto& column : columns_) {
      column->targetText.clear();
      column->operatorSet = 0;
      if (c.column != nullptr && column->name == c.column) {
        column->targetText = c.target;
        column->operatorSet = c.op >= 0;
        column->operatorCode = c.op;
      }
      engine.AddSearchColumn(*column);
    }
    engine.setTable(table_);
    engine.setRowLimit(10);
    engine.setRowsToSearch(kRows);
    engine.setRestriction(c.restriction);
    engine.setOrderClause(c.order);
    SearchResult result = engine.RunSearch();
    EXPECT_TRUE(result.ok) << engine.driverMessage();
    EXPECT_EQ(engine.statement(),
              Sql(std::string(" SELECT ") + kList + " FROM items") + Sql(c.where));
  }
  // Every injection left the table as it was.
  EXPECT_EQ(engine_.CountRows("1=1"), 0);  // not yet given a table: fails cleanly
  Prepare();
  int over100 = 0;
  for (int i = 1; i <= kRows; ++i) over100 += PriceOf(i) > 100;
  EXPECT_EQ(engine_.CountRows("PRICE > 100"), over100);
  EXPECT_EQ(engine_.CountRows("STATE = 'TX'"), kRows / 2);
  EXPECT_EQ(engine_.sideStatements().back(),
            Sql(" SELECT COUNT(*) FROM items WHERE (STATE = 'TX') "));
}

TEST_P(SearchEngineTest, RepeatedColumnsGetAliases) {
  auto again = SearchableColumn("MAKE", "TEXT", sqltype::kVarchar, "STRING LOOKUP");
  again->heading = "Make again";
  again->repeated = 1;
  auto third = SearchableColumn("Order Date", "DATE", sqltype::kDate, "Target is Best");
  third->heading = "Date again";
  third->repeated = 1;
  columns_.push_back(std::move(again));
  columns_.push_back(std::move(third));
  Prepare();
  ASSERT_TRUE(engine_.RunSearch().ok) << engine_.driverMessage();
  EXPECT_EQ(engine_.statement(), Sql(std::string(" SELECT ") + kList +
                                     ",MAKE AS MAKE1,[Order Date] AS [Order Date1] FROM items"));
  EXPECT_EQ(engine_.searchColumnCount(), 8);
}

TEST_P(SearchEngineTest, OperatorRereadsRangesOfOtherColumns) {
  col("PRICE").targetText = "max";  // stands for the stored maximum, as the request rule writes it
  col("PRICE").targetText = "199";
  col("ID").targetText = "10";
  col("ID").operatorSet = 1;
  col("ID").operatorCode = 4;  // ID < 10
  Prepare();
  ASSERT_TRUE(engine_.RunSearch().ok) << engine_.driverMessage();
  ASSERT_EQ(engine_.sideStatements().size(), 1u);
  EXPECT_EQ(engine_.sideStatements()[0],
            Sql(" SELECT MIN(PRICE),MAX(PRICE) FROM items WHERE ID < 10"));
  const CSearchColumn& price = engine_.searchColumn(2);
  // Prices of ids 1..9: 37, 74, 111, 148, 185, 22, 59, 96, 133.
  EXPECT_EQ(price.minimum.number, 22);
  EXPECT_EQ(price.maximum.number, 185);
  EXPECT_EQ(price.rangeWidth, 163);
  EXPECT_EQ(price.targetValue.number, 185);  // the target was the old maximum
  EXPECT_EQ(price.targetText, "185");
  EXPECT_EQ(engine_.searchColumn(0).maximum.number,
            kRows);  // the operator's column keeps its range
}

TEST_P(SearchEngineTest, NoRowUnderOperatorKeepsStoredRange) {
  col("PRICE").targetText = "50";
  col("ID").targetText = "0";
  col("ID").operatorSet = 1;
  col("ID").operatorCode = 4;  // ID < 0: nothing
  Prepare();
  SearchResult result = engine_.RunSearch();
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.rankedCount, 0);
  EXPECT_EQ(engine_.searchColumn(2).minimum.number, 0);
  EXPECT_EQ(engine_.searchColumn(2).maximum.number, 199);
}

// The key ranking case: one active numeric column, the best ten rows best first, scores as the
// closeness rule gives them; the same rows on both drivers.
// Conditions on text compare by the database's collation: MariaDB's default ignores case, SQLite's
// and PostgreSQL's do not. The engine leaves that to the database.
TEST_P(SearchEngineTest, TextConditionsFollowTheDatabasesCollation) {
  col("STATE").targetText = "tx";
  col("STATE").operatorSet = 1;
  col("STATE").operatorCode = 0;
  Prepare(kRows);
  SearchResult result = engine_.RunSearch();
  ASSERT_TRUE(result.ok) << engine_.driverMessage();
  EXPECT_EQ(result.rankedCount, mariadb() ? kRows / 2 : 0);
  EXPECT_EQ(engine_.CountRows("STATE = 'tx'"), mariadb() ? kRows / 2 : 0);
  EXPECT_EQ(engine_.CountRows("STATE = 'TX'"), kRows / 2);  // control: the stored spelling
}

TEST_P(SearchEngineTest, BestRowsInRankOrder) {
  col("PRICE").targetText = "100";
  col("PRICE").exponent = 1.0;
  col("MAKE").targetText = "Ford";
  col("MAKE").importance = 1;
  Prepare(10);
  SearchResult result = engine_.RunSearch();
  ASSERT_TRUE(result.ok) << engine_.driverMessage();
  EXPECT_EQ(result.rankedCount, 10);
  // The table is larger than the row limit: the certified search fetches the rows that can rank.
  EXPECT_GT(engine_.fetchedCount(), 10);
  EXPECT_LE(engine_.fetchedCount(), kRows);

  struct Expected {
    int id;
    double rank;
  };
  std::vector<Expected> all;
  for (int i = 1; i <= kRows; ++i) {
    const double price = 199.0;  // range width 199 - 0
    const double d = std::min(std::fabs(PriceOf(i) - 100), price);
    const double priceScore = (price - d) / price * 100;
    const double makeScore = std::string(MakeOf(i)) == "Ford" ? 100 : 0;
    all.push_back({i, (priceScore * 8 + makeScore * 1) / 9});
  }
  std::stable_sort(all.begin(), all.end(), [](const Expected& a, const Expected& b) {
    const int ia = static_cast<int>(a.rank), ib = static_cast<int>(b.rank);
    if (ia != ib) return ia > ib;
    return a.rank > b.rank;
  });
  std::vector<Ranked> expected;
  for (int n = 0; n < 10; ++n) expected.push_back({all[n].id, static_cast<int>(all[n].rank)});
  EXPECT_EQ(Walk(10), expected);

  ColumnText price = engine_.GetColumnText(9, 2);
  EXPECT_TRUE(price.ok);
  EXPECT_FALSE(engine_.GetColumnText(3, 2).ok);  // not the row selected last
  RowPosition beyond = engine_.GoToRow(10);
  EXPECT_FALSE(beyond.ok);
  EXPECT_EQ(beyond.rank, -1);
  EXPECT_FALSE(engine_.GoToRow(-1).ok);
  EXPECT_TRUE(engine_.GoToRow(0).ok);
  ColumnText nullDate = engine_.GetColumnText(0, 3);
  EXPECT_TRUE(nullDate.ok);
  EXPECT_EQ(nullDate.text, "");
  EXPECT_EQ(nullDate.score, 0);  // the column's null score
  EXPECT_EQ(engine_.bestOfColumn(), -1);
}

// Target 100 on a stored range 75..125 (width 50): price 100 scores 100, 125 scores 50, and 150
// and 60 lie outside the stored range and score 0.
TEST_P(SearchEngineTest, NumericCellsOutsideStoredRangeScoreZero) {
  col("PRICE").targetText = "100";
  col("PRICE").minimum.setNumber(75);
  col("PRICE").maximum.setNumber(125);
  Prepare(kRows);
  engine_.setWalkMode(1);
  SearchResult result = engine_.RunSearch();
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.rankedCount, kRows);
  std::map<int, int> scoreOfPrice;
  for (int n = 0; n < kRows; ++n) {
    ASSERT_TRUE(engine_.GoToRow(n).ok);
    ColumnText price = engine_.GetColumnText(n, 2);
    scoreOfPrice[std::atoi(price.text.c_str())] = price.score;
  }
  EXPECT_EQ(scoreOfPrice[100], 100);
  EXPECT_EQ(scoreOfPrice[125], 50);
  EXPECT_EQ(scoreOfPrice[126], 0);
  EXPECT_EQ(scoreOfPrice[150], 0);
  EXPECT_EQ(scoreOfPrice[60], 0);
  EXPECT_EQ(scoreOfPrice[75], 50);
}

// Date cells are not held to the stored range: beyond it they still score within 0..100.
TEST_P(SearchEngineTest, DatesBeyondStoredRangeStayWithinBounds) {
  ASSERT_EQ(dbtest::ExecuteSql(
                source_, {"UPDATE " + table_ + " SET \"Order Date\" = '2001-01-01' WHERE ID = 1",
                          "UPDATE " + table_ + " SET \"Order Date\" = '2012-06-15' WHERE ID = 2",
                          "UPDATE " + table_ + " SET \"Order Date\" = '2030-01-01' WHERE ID = 3"}),
            "");
  CZeltoColumn& date = col("Order Date");
  date.targetText = "1/1/2020";
  date.targetKindName = "More is Best";
  date.minimum = SCValue(ZTime(ZTime::JulianDay(1, 1, 2005), 0));
  date.maximum = SCValue(ZTime(ZTime::JulianDay(1, 1, 2020), 0));
  Prepare(3);
  engine_.setRestriction("ID <= 3");
  engine_.setOrderClause("ID");
  SearchResult result = engine_.RunSearch();
  ASSERT_TRUE(result.ok) << engine_.driverMessage();
  ASSERT_EQ(result.rankedCount, 3);
  std::map<int, int> scoreOfId;
  for (int n = 0; n < 3; ++n) {
    RowPosition position = engine_.GoToRow(n);
    ASSERT_TRUE(position.ok);
    EXPECT_GE(position.rank, 0);
    EXPECT_LE(position.rank, 100);
    scoreOfId[std::atoi(engine_.GetColumnText(n, 0).text.c_str())] =
        engine_.GetColumnText(n, 3).score;
  }
  EXPECT_EQ(scoreOfId[1], 0);    // before the stored minimum
  EXPECT_EQ(scoreOfId[3], 100);  // after the stored maximum, which is the target
  EXPECT_GT(scoreOfId[2], 0);
  EXPECT_LT(scoreOfId[2], 91);
}

// A date target in ISO order (year-month-day) ranks as the same date written month/day/year.
TEST_P(SearchEngineTest, IsoDateTargetRanksAsItsDate) {
  ASSERT_EQ(dbtest::ExecuteSql(
                source_, {"UPDATE " + table_ + " SET \"Order Date\" = '2001-01-01' WHERE ID = 1",
                          "UPDATE " + table_ + " SET \"Order Date\" = '2012-06-15' WHERE ID = 2",
                          "UPDATE " + table_ + " SET \"Order Date\" = '2013-01-01' WHERE ID = 3"}),
            "");
  std::map<std::string, std::map<int, int>> scores;  // target -> ID -> score
  for (const char* target : {"6/15/2012", "2012-06-15"}) {
    CZeltoColumn& date = col("Order Date");
    date.targetText = target;
    date.minimum = SCValue(ZTime(ZTime::JulianDay(1, 1, 2001), 0));
    date.maximum = SCValue(ZTime(ZTime::JulianDay(1, 1, 2013), 0));
    CSearchEngine engine;
    ASSERT_TRUE(engine.Connect(source_.dsn, source_.userId, source_.password));
    PrepareEngine(engine, 3);
    engine.setRestriction("ID <= 3");
    SearchResult result = engine.RunSearch();
    ASSERT_TRUE(result.ok) << engine.driverMessage();
    ASSERT_EQ(result.rankedCount, 3);
    for (int n = 0; n < 3; ++n) {
      ASSERT_TRUE(engine.GoToRow(n).ok);
      scores[target][std::atoi(engine.GetColumnText(n, 0).text.c_str())] =
          engine.GetColumnText(n, 3).score;
    }
  }
  EXPECT_EQ(scores["2012-06-15"], scores["6/15/2012"]);
  EXPECT_EQ(scores["2012-06-15"][2], 100);
  EXPECT_GT(scores["2012-06-15"][2], scores["2012-06-15"][1]);
}

TEST_P(SearchEngineTest, WithoutTargetsFirstRowsInFetchOrder) {
  Prepare(10);
  engine_.setOrderClause("ID");
  SearchResult result = engine_.RunSearch();
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.rankedCount, 10);
  EXPECT_EQ(engine_.fetchedCount(), 11);  // the row after the limit ends the walk
  EXPECT_EQ(engine_.walkMode(), CSearchEngine::kWalkUnranked);
  std::vector<Ranked> expected;
  for (int i = 1; i <= 10; ++i) expected.push_back({i, -1});
  EXPECT_EQ(Walk(10), expected);
}

TEST_P(SearchEngineTest, TiesEqualRanksMinimumRankPerfectRows) {
  // STATE alone: every TX row scores 100, every CA row 0.
  col("STATE").targetText = "TX";
  {
    Prepare(10);
    engine_.setRowsToSearch(10);  // a table the row limit covers: read without pre-selection
    engine_.setOrderClause("ID");
    SearchResult result = engine_.RunSearch();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.rankedCount, 10);
    EXPECT_EQ(engine_.fetchedCount(), 20);  // stops once ten perfect rows are kept
    std::vector<Ranked> expected;
    for (int i = 2; i <= 20; i += 2) expected.push_back({i, 100});
    EXPECT_EQ(Walk(10), expected);
  }
  {
    // Walk mode other than best-first reads on; ties at the lowest kept rank all stay.
    col("STATE").targetText = "CA";
    Prepare(3);
    engine_.setRowsToSearch(3);  // read without pre-selection
    engine_.setWalkMode(1);
    engine_.setOrderClause("ID");
    SearchResult result = engine_.RunSearch();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.rankedCount, 3);
    EXPECT_EQ(engine_.fetchedCount(), kRows);
    EXPECT_EQ(engine_.keptCount(), 3);
    EXPECT_EQ(Walk(3), (std::vector<Ranked>{{1, 100}, {3, 100}, {5, 100}}));
  }
  {
    // Minimum rank 50: the CA rows (0) are dropped.
    col("STATE").targetText = "CA";
    Prepare(200, 50);
    engine_.setWalkMode(1);
    SearchResult result = engine_.RunSearch();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.rankedCount, kRows / 2);
  }
}

TEST_P(SearchEngineTest, BestOfKeepsBestRowPerMake) {
  col("PRICE").targetText = "100";
  col("MAKE").bestOf = 1;  // an inactive best-of column
  Prepare(10);
  ASSERT_EQ(engine_.bestOfColumn(), 1);
  SearchResult result = engine_.RunSearch();
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.rankedCount, 3);
  EXPECT_EQ(engine_.bestOfColumn(), -1);  // reset after the search
  std::vector<std::string> makes;
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(engine_.GoToRow(n).ok);
    makes.push_back(engine_.GetColumnText(n, 1).text);
    if (n == 0) {
      EXPECT_EQ(engine_.GetColumnText(n, 2).text, "100");
    }
  }
  std::sort(makes.begin(), makes.end());
  EXPECT_EQ(makes, (std::vector<std::string>{"Fiat", "Ford", "Opel"}));
}

TEST_P(SearchEngineTest, ConnectionErrors) {
  EXPECT_FALSE(engine_.Connect(source_.dsn, source_.userId, source_.password));
  EXPECT_EQ(engine_.engineError(), 10);
  EXPECT_TRUE(engine_.connected());
  CSearchEngine refused;
  EXPECT_FALSE(refused.Connect("zelto_no_such_dsn", "", ""));
  EXPECT_EQ(refused.engineError(), 6);
  EXPECT_FALSE(refused.RunSearch().ok);
  EXPECT_EQ(refused.engineError(), 4);
  // A failing statement: a table that does not exist.
  Prepare();
  engine_.setTable("no_such_table");
  EXPECT_FALSE(engine_.RunSearch().ok);
  EXPECT_EQ(engine_.engineError(), 2);
}

// A locked database: the first statement gives up after the query time-out and the search stops
// there, whether that statement reads ranges under an operator, counts rows for narrowing or is
// the certified search's first.
TEST_P(SearchEngineTest, LockedDatabaseStopsTheSearchAtTheFirstStatement) {
  struct Case {
    const char* label;
    const char* column;
    const char* target;
    bool withOperator;
    bool certified;
  } cases[] = {
      {"ranges under an operator", "ID", "10", true, true},
      {"pre-selection counts", "MAKE", "Ford", false, false},
      {"certified search", "MAKE", "Ford", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (auto& column : columns_) {
      column->targetText.clear();
      column->operatorSet = 0;
    }
    col("PRICE").targetText = "50";
    col(c.column).targetText = c.target;
    if (!c.withOperator) col("STATE").targetText = "CA";  // a second condition to count
    if (c.withOperator) {
      col(c.column).operatorSet = 1;
      col(c.column).operatorCode = 4;
    }
    // The certified search sends no side statement: its first statement is the search's own.
    const bool side = c.withOperator || !c.certified;
    {  // Control: without the lock the search runs and sends its side statement.
      CSearchEngine engine;
      ASSERT_TRUE(engine.Connect(source_.dsn, source_.userId, source_.password));
      PrepareEngine(engine);
      engine.setCertifiedNarrowing(c.certified);
      ASSERT_TRUE(engine.RunSearch().ok) << engine.driverMessage();
      EXPECT_EQ(engine.sideStatements().size() >= 1u, side);
    }
    CSearchEngine engine;
    engine.setTimeouts(DbTimeouts{2, 1});
    ASSERT_TRUE(engine.Connect(source_.dsn, source_.userId, source_.password));
    PrepareEngine(engine);
    engine.setCertifiedNarrowing(c.certified);
    dbtest::HeldLock lock(source_, table_);
    ASSERT_TRUE(lock.held()) << lock.why();
    EXPECT_FALSE(engine.RunSearch().ok);
    EXPECT_NE(engine.engineError(), 0);
    EXPECT_EQ(engine.sideStatements().size(), side ? 1u : 0u);
    if (side) {
      EXPECT_EQ(engine.statement(), "") << "the search statement was not sent";
    }
    EXPECT_TRUE(engine.certification().statements.empty()) << "nothing was sent after it";
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SearchEngineTest, dbtest::AllDrivers(), dbtest::DriverTestName);

// Time and date-time targets are measured on the clock of the local day, whatever the zone: the
// clock time of a target read from text and the clock time of a cell compare as they read.
class TimeScoringTest : public dbtest::DbTestBase<std::tuple<Driver, const char*>> {
 protected:
  void SetUp() override {
    zone_.emplace(std::get<1>(GetParam()));
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("clock"));
    table_ = sqlite() ? "times" : dbtest::UniqueTableName("times");
    // Summer dates: daylight saving time in New York, unlike the 1901 date of parsed targets.
    ASSERT_EQ(dbtest::ExecuteSql(source_, {"CREATE TABLE " + table_ + " (ID INTEGER, T " +
                                               (sqlite() ? "TIME" : "time") + ", DT " +
                                               (sqlite() ? "TIMESTAMP" : "timestamp") + ")",
                                           "INSERT INTO " + table_ +
                                               " VALUES (1, '08:00:00', '2001-07-01 08:00:00'),"
                                               " (2, '10:30:00', '2001-07-02 10:30:00'),"
                                               " (3, '11:00:00', '2001-07-01 11:00:00'),"
                                               " (4, '23:00:00', '2001-06-30 10:00:00'),"
                                               " (5, '09:45:00', '2001-07-05 10:30:00')"}),
              "");
  }

  struct Ranked {
    int id;
    int rank;
    bool operator==(const Ranked&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Ranked& r) {
      return out << r.id << ":" << r.rank;
    }
  };
  // Ranks every row by the one targeted column.
  std::vector<Ranked> Search(std::unique_ptr<CZeltoColumn> targeted) {
    std::vector<std::unique_ptr<CZeltoColumn>> columns;
    columns.push_back(SearchableColumn("ID", "NUMERIC", sqltype::kInteger, "Target is Best"));
    columns.push_back(std::move(targeted));
    CSearchEngine engine;
    EXPECT_TRUE(engine.Connect(source_.dsn, source_.userId, source_.password))
        << engine.driverMessage();
    for (auto& c : columns) engine.AddSearchColumn(*c);
    engine.setTable(table_);
    engine.setWalkMode(0);
    engine.setRowLimit(10);
    engine.setThresholdRank(91);
    engine.setRowsToSearch(5);
    engine.setOrderClause("ID");
    SearchResult result = engine.RunSearch();
    EXPECT_TRUE(result.ok) << engine.driverMessage();
    std::vector<Ranked> out;
    for (int n = 0; n < result.rankedCount; ++n) {
      RowPosition position = engine.GoToRow(n);
      EXPECT_TRUE(position.ok) << n;
      out.push_back({std::atoi(engine.GetColumnText(n, 0).text.c_str()), position.rank});
    }
    return out;
  }

  std::string table_;
  std::optional<zelto::testing::ScopedTimeZone> zone_;
};

TEST_P(TimeScoringTest, ClosestClockTimeRanksFirst) {
  // 10:30 over a day of 86400 seconds: 11:00 is 30 minutes off, 09:45 45, 08:00 150, 23:00 750.
  auto time = SearchableColumn("T", "TIME", sqltype::kTime, "Target is Best");
  time->targetText = "10:30";
  time->minimum.time.setFromText("8:00");
  time->maximum.time.setFromText("23:00");
  EXPECT_EQ(Search(std::move(time)),
            (std::vector<Ranked>{{2, 100}, {3, 97}, {5, 96}, {1, 89}, {4, 47}}));

  // 7/1/2001 10:30 over the six days of the range: 11:00 that day is half an hour off, 08:00
  // two and a half hours, 10:30 the next day 24 hours, 10:00 the day before 24.5, 5 July 4 days.
  auto stamp = SearchableColumn("DT", "DATETIME", sqltype::kTimestamp, "Target is Best");
  stamp->targetText = "7/1/2001 10:30";
  stamp->minimum = SCValue(ZTime(ZTime::JulianDay(6, 30, 2001), 0));
  stamp->maximum = SCValue(ZTime(ZTime::JulianDay(7, 5, 2001), 0));
  EXPECT_EQ(Search(std::move(stamp)),
            (std::vector<Ranked>{{3, 99}, {1, 98}, {2, 83}, {4, 82}, {5, 33}}));
}

std::string ZoneName(const ::testing::TestParamInfo<std::tuple<Driver, const char*>>& info) {
  std::string zone = std::get<1>(info.param);
  for (char& ch : zone) {
    if (ch == '/') ch = '_';
  }
  return std::string(dbtest::DriverName(std::get<0>(info.param))) + "_" + zone;
}

INSTANTIATE_TEST_SUITE_P(DriversAndZones, TimeScoringTest,
                         ::testing::Combine(dbtest::AllDrivers(),
                                            ::testing::Values("UTC", "America/New_York")),
                         ZoneName);

}  // namespace
}  // namespace zelto
