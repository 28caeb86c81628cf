// Pre-selection on real SQLite and PostgreSQL tables: the narrowed statement, its rows against a
// full scan, the row limit it sets, and the searches that are never narrowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/search_engine.h"
#include "engine/sql_types.h"
#include "model/histogram.h"
#include "model/project_fixtures.h"
#include "model/zelto_column.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

using dbtest::Driver;

constexpr int kRows = 2000;
const std::uint32_t kFirstDay = ZTime::JulianDay(1, 1, 2001);

// Row i (1-based): QTY = i % 500 (four rows per value), D = 1 January 2001 + i % 100 days
// (twenty rows per day), NAME "Smith" on five rows, else unique.
int QtyOf(int i) { return i % 500; }
int DayOf(int i) { return i % 100; }
std::string NameOf(int i) { return i % 400 == 7 ? "Smith" : "N" + std::to_string(i); }

std::string DateText(std::uint32_t julianDay) {
  int y = 0, m = 0, d = 0;
  ZTime::CalendarDate(julianDay, y, m, d);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  return buffer;
}

SCValue DateValue(std::uint32_t julianDay) { return SCValue(ZTime(julianDay, 0)); }

// Range buckets as the design tool writes them: low included, high excluded, the last bucket's
// high the column's maximum.
std::unique_ptr<CZHistogram> QtyHistogram() {
  auto h = std::make_unique<CZHistogram>();
  for (int low = 0; low < 500; low += 10) {
    auto b = std::make_unique<CZBucket>();
    b->sqlType = sqltype::kInteger;
    b->low = SCValue(static_cast<double>(low));
    b->high = SCValue(static_cast<double>(low + 10 < 500 ? low + 10 : 499));
    b->rowCount = 40;
    h->buckets.push_back(std::move(b));
  }
  return h;
}

std::unique_ptr<CZHistogram> DateHistogram() {
  auto h = std::make_unique<CZHistogram>();
  for (int low = 0; low < 100; low += 10) {
    auto b = std::make_unique<CZBucket>();
    b->sqlType = sqltype::kDate;
    b->low = DateValue(kFirstDay + low);
    b->high = DateValue(kFirstDay + (low + 10 < 100 ? low + 10 : 99));
    b->rowCount = 200;
    h->buckets.push_back(std::move(b));
  }
  return h;
}

using zelto::testing::SearchableColumn;

class PreselectDbTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("preselect"));
    table_ = sqlite() ? "items" : dbtest::UniqueTableName("items");
    std::vector<std::string> sql = {"CREATE TABLE " + table_ + " (ID INTEGER, QTY INTEGER, NAME " +
                                    "VARCHAR(20), D " + (sqlite() ? "DATE" : "date") + ")"};
    sql.push_back(dbtest::InsertRows(table_, kRows, [](int i) {
      return "(" + std::to_string(i) + "," + std::to_string(QtyOf(i)) + ",'" + NameOf(i) + "','" +
             DateText(kFirstDay + DayOf(i)) + "')";
    }));
    ASSERT_EQ(dbtest::ExecuteSql(source_, sql), "");

    columns_.push_back(SearchableColumn("ID", "NUMERIC", sqltype::kInteger, "Target is Best"));
    columns_.push_back(SearchableColumn("QTY", "NUMERIC", sqltype::kInteger, "Target is Best"));
    columns_.push_back(SearchableColumn("NAME", "TEXT", sqltype::kVarchar, "STRING LOOKUP"));
    columns_.push_back(SearchableColumn("D", "DATE", sqltype::kDate, "Target is Best"));
    columns_[0]->minimum.setNumber(1);
    columns_[0]->maximum.setNumber(kRows);
    columns_[1]->minimum.setNumber(0);
    columns_[1]->maximum.setNumber(499);
    columns_[1]->histogram = QtyHistogram();
    columns_[3]->minimum = DateValue(kFirstDay);
    columns_[3]->maximum = DateValue(kFirstDay + 99);
    columns_[3]->histogram = DateHistogram();
  }

  struct Settings {
    int rowLimit = 10;
    int rowsToSearch = kRows;
    int preselectMinimum = 300;
    std::string restriction;
    bool certified = false;  // the narrowing alone unless a test certifies it
  };

  // A connected engine with the columns' current targets and the settings.
  std::unique_ptr<CSearchEngine> Engine(const Settings& s) {
    auto engine = std::make_unique<CSearchEngine>();
    EXPECT_TRUE(engine->Connect(source_.dsn, source_.userId, source_.password))
        << engine->driverMessage();
    for (auto& c : columns_) engine->AddSearchColumn(*c);
    engine->setTable(table_);
    engine->setWalkMode(0);
    engine->setRowLimit(s.rowLimit);
    engine->setThresholdRank(91);
    engine->setPreselectMinimum(s.preselectMinimum);
    engine->setRowsToSearch(s.rowsToSearch);
    engine->setOrderClause("ID");
    engine->setCertifiedNarrowing(s.certified);
    if (!s.restriction.empty()) engine->setRestriction(s.restriction);
    return engine;
  }

  void Target(const char* name, const char* target) {
    for (auto& c : columns_) {
      if (c->name == name) c->targetText = target;
    }
  }

  // The text after FROM table, up to ORDER BY.
  std::string Where(const CSearchEngine& engine) const {
    const std::string& s = engine.statement();
    const std::string from = " FROM " + table_;
    std::size_t at = s.find(from);
    std::size_t end = s.rfind(" ORDER BY ID");
    if (at == std::string::npos || end == std::string::npos) return "?" + s;
    at += from.size();
    return s.substr(at, end - at);
  }

  struct Row {
    std::string id;
    int rank;
    bool operator==(const Row&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& r) {
      return out << r.id << ":" << r.rank;
    }
  };
  std::vector<Row> Rows(CSearchEngine& engine, int count) {
    std::vector<Row> out;
    for (int n = 0; n < count; ++n) {
      RowPosition p = engine.GoToRow(n);
      EXPECT_TRUE(p.ok);
      out.push_back({engine.GetColumnText(n, 0).text, p.rank});
    }
    return out;
  }

  std::string table_;
  std::vector<std::unique_ptr<CZeltoColumn>> columns_;
};

TEST_P(PreselectDbTest, NarrowedSearchKeepsTheBestRows) {
  Target("QTY", "250");
  Target("D", "1/20/2001");

  // Full scan: the table is no larger than the row limit says.
  Settings full;
  full.rowsToSearch = 10;
  auto scan = Engine(full);
  SearchResult all = scan->RunSearch();
  ASSERT_TRUE(all.ok) << scan->driverMessage();
  EXPECT_EQ(Where(*scan), "");
  EXPECT_EQ(scan->fetchedCount(), kRows);

  auto narrowed = Engine(Settings{});
  SearchResult some = narrowed->RunSearch();
  ASSERT_TRUE(some.ok) << narrowed->driverMessage() << "\n" << narrowed->statement();
  // Both ranges reach 300 rows in the histograms; the date range (600 rows) holds more than a
  // fifth of the table and is left out, the quantity range around 250 (360 rows) narrows.
  EXPECT_EQ(Where(*narrowed), " WHERE (QTY >= 210 AND QTY < 300) ");
  EXPECT_LT(narrowed->fetchedCount(), kRows);
  EXPECT_GT(narrowed->fetchedCount(), 300);
  EXPECT_EQ(some.rankedCount, 10);
  EXPECT_EQ(Rows(*narrowed, 10), Rows(*scan, 10));
}

TEST_P(PreselectDbTest, RowLimitZeroTakesThePreselectionCount) {
  Target("QTY", "250");
  Settings s;
  s.rowLimit = 0;
  auto engine = Engine(s);
  SearchResult result = engine->RunSearch();
  ASSERT_TRUE(result.ok) << engine->driverMessage();
  EXPECT_EQ(Where(*engine), " WHERE (QTY >= 210 AND QTY < 300) ");
  EXPECT_EQ(engine->rowLimit(), 360);  // nine buckets of 40 rows
  EXPECT_EQ(engine->fetchedCount(), 360);
  EXPECT_EQ(result.rankedCount, 360);
}

TEST_P(PreselectDbTest, DateRangeOnTheDriver) {
  Target("D", "3/1/2001");  // day 59: the bucket of days 50..59, then 40..69
  Settings s;
  s.preselectMinimum = 500;
  auto engine = Engine(s);
  SearchResult result = engine->RunSearch();
  ASSERT_TRUE(result.ok) << engine->driverMessage();
  EXPECT_EQ(Where(*engine), " WHERE (D >= {ts '2001-02-10'} AND D < {ts '2001-03-12'}) ");
  // (The walk itself stops early, at ten perfect rows.)
  EXPECT_EQ(engine->CountRows(Where(*engine).substr(7)), 600);

  // Up to the last day, which is included.
  Target("D", "4/10/2001");  // the last day, beyond the last bucket's low..high
  s.preselectMinimum = 300;
  engine = Engine(s);
  result = engine->RunSearch();
  ASSERT_TRUE(result.ok) << engine->driverMessage();
  EXPECT_EQ(Where(*engine), " WHERE (D >= {ts '2001-03-22'} AND D <= {ts '2001-04-10'}) ");
  EXPECT_EQ(engine->CountRows(Where(*engine).substr(7)), 400);
  EXPECT_EQ(Rows(*engine, 1)[0].rank, 100);
}

TEST_P(PreselectDbTest, SingleExactTextTarget) {
  Target("NAME", "Smith");
  auto engine = Engine(Settings{});
  SearchResult result = engine->RunSearch();
  ASSERT_TRUE(result.ok) << engine->driverMessage();
  EXPECT_EQ(Where(*engine), " WHERE NAME IN('Smith')");
  EXPECT_EQ(engine->fetchedCount(), 5);
  ASSERT_EQ(result.rankedCount, 5);
  for (const Row& r : Rows(*engine, 5)) EXPECT_EQ(r.rank, 100) << r.id;
}

// Text targets match without regard to case on a narrowed table as on a full scan: the Smith
// rows rank first whether the visitor types Smith, smith or SMITH, for an exact target alone and
// for exact and part targets next to a quantity target whose range alone leaves them out.
TEST_P(PreselectDbTest, TextTargetsIgnoreCaseOnNarrowedTables) {
  const std::vector<std::string> smiths = {"1207", "1607", "407", "7", "807"};  // sorted as text
  struct Case {
    const char* kind;
    const char* target;
    bool withQuantity;
    const char* where;  // the narrowing, when checked
    // The narrowing on MariaDB, whose collation already compares without regard to case: the
    // target as typed finds its rows.
    const char* caseBlindWhere = nullptr;
  } cases[] = {
      {"STRING LOOKUP", "Smith", false, " WHERE NAME IN('Smith')",
       " WHERE NAME IN('Smith')"},  // control: stored spelling
      {"STRING LOOKUP", "smith", false, " WHERE UPPER(NAME) IN(UPPER('smith'))",
       " WHERE NAME IN('smith')"},
      {"STRING LOOKUP", "SMITH", false, " WHERE UPPER(NAME) IN(UPPER('SMITH'))",
       " WHERE NAME IN('SMITH')"},
      {"STRING LOOKUP", "Smith", true, nullptr},
      {"STRING LOOKUP", "smith", true, nullptr},
      {"SUB STRING LOOKUP", "Smith", true, nullptr},
      {"SUB STRING LOOKUP", "smith", true, nullptr},
      {"SUB STRING LOOKUP", "SMITH", true, nullptr},
  };
  CZeltoColumn& name = *columns_[2];
  name.importance = 32;
  for (const Case& c : cases) {
    const std::string label =
        std::string(c.kind) + " " + c.target + (c.withQuantity ? " with quantity" : "");
    name.targetKindName = c.kind;
    Target("NAME", c.target);
    Target("QTY", c.withQuantity ? "250" : "");

    Settings full;
    full.rowsToSearch = 10;
    auto scan = Engine(full);
    ASSERT_TRUE(scan->RunSearch().ok) << label << ": " << scan->driverMessage();
    auto narrowed = Engine(Settings{});
    SearchResult result = narrowed->RunSearch();
    ASSERT_TRUE(result.ok) << label << ": " << narrowed->driverMessage();
    EXPECT_NE(Where(*narrowed), "") << label;
    if (c.where != nullptr) {
      EXPECT_EQ(Where(*narrowed), mariadb() ? c.caseBlindWhere : c.where) << label;
    }
    ASSERT_GE(result.rankedCount, 5) << label << Where(*narrowed);
    const std::vector<Row> best = Rows(*narrowed, 5);
    EXPECT_EQ(best, Rows(*scan, 5)) << label << Where(*narrowed);
    std::vector<std::string> ids;
    for (const Row& r : best) ids.push_back(r.id);
    std::sort(ids.begin(), ids.end());  // ranked by their quantity scores
    EXPECT_EQ(ids, smiths) << label << Where(*narrowed);
    EXPECT_GE(best[4].rank, 80) << label;
  }
}

TEST_P(PreselectDbTest, ExactTextTargetWithoutRowsScoresZero) {
  Target("NAME", "Nobody");
  Target("QTY", "250");
  auto engine = Engine(Settings{});
  SearchResult result = engine->RunSearch();
  ASSERT_TRUE(result.ok) << engine->driverMessage();
  EXPECT_EQ(Where(*engine), " WHERE (QTY >= 210 AND QTY < 300) ");
  // Counted as typed, then without regard to case.
  const std::vector<std::string>& asked = engine->sideStatements();
  const std::string anyCase =
      " SELECT COUNT(*) FROM " + table_ + " WHERE (UPPER(NAME) IN(UPPER('Nobody'))) ";
  EXPECT_NE(std::find(asked.begin(), asked.end(), anyCase), asked.end());
  ASSERT_EQ(result.rankedCount, 10);
  const int name = engine->FindSearchColumn("NAME");
  for (int n = 0; n < 10; ++n) {
    ASSERT_TRUE(engine->GoToRow(n).ok);
    EXPECT_EQ(engine->GetColumnText(n, name).score, 0) << n;
  }
}

TEST_P(PreselectDbTest, SearchesThatAreNotNarrowed) {
  struct Case {
    const char* label;
    Settings settings;
    bool withOperator;
    std::string where;
  } cases[] = {
      {"control", Settings{}, false, " WHERE (QTY >= 210 AND QTY < 300) "},
      {"table not larger than the row limit", Settings{10, 10, 300, ""}, false, ""},
      {"row limit above the table", Settings{kRows, kRows, 300, ""}, false, ""},
      {"operator", Settings{}, true, " WHERE QTY > 250"},
      {"restriction", Settings{10, kRows, 300, "ID > 0"}, false, " WHERE ID > 0"},
      {"histogram total below the wanted count", Settings{10, 100000, 5000, ""}, false, ""},
  };
  Target("QTY", "250");
  for (const Case& c : cases) {
    columns_[1]->operatorSet = c.withOperator ? 1 : 0;
    columns_[1]->operatorCode = 2;
    auto engine = Engine(c.settings);
    SearchResult result = engine->RunSearch();
    ASSERT_TRUE(result.ok) << c.label << ": " << engine->driverMessage();
    EXPECT_EQ(Where(*engine), c.where) << c.label;
  }
}

// Certified narrowing: where the narrowing alone misses rows that rank better on all columns
// together (the leading column's best bucket holds rows that are poor on the others), the
// certified search returns exactly the full scan's rows, and it never fetches a row twice.
TEST_P(PreselectDbTest, CertifiedSearchReturnsTheFullScanRows) {
  struct Case {
    const char* label;
    const char* qty;
    int qtyImportance;
    const char* day;
    int dayImportance;
    const char* name;
    int rowLimit;
    int minimumRank;
  } cases[] = {
      {"quantity leads, days pull elsewhere", "250", 32, "1/20/2001", 16, "", 10, 0},
      {"equal weights", "100", 8, "3/1/2001", 8, "", 10, 0},
      {"three columns", "400", 16, "2/1/2001", 8, "Smith", 20, 0},
      {"exact text alone, fewer rows than the limit", "", 8, "", 8, "Smith", 10, 0},
      {"minimum rank", "250", 16, "1/20/2001", 16, "", 10, 60},
  };
  int missedByNarrowing = 0;
  for (const Case& c : cases) {
    Target("QTY", c.qty);
    Target("D", c.day);
    Target("NAME", c.name);
    columns_[1]->importance = static_cast<std::uint16_t>(c.qtyImportance);
    columns_[3]->importance = static_cast<std::uint16_t>(c.dayImportance);
    Settings full;
    full.rowsToSearch = c.rowLimit;
    full.rowLimit = c.rowLimit;
    auto scan = Engine(full);
    scan->setMinimumRank(c.minimumRank);
    SearchResult all = scan->RunSearch();
    ASSERT_TRUE(all.ok) << c.label << ": " << scan->driverMessage();
    ASSERT_EQ(Where(*scan), "") << c.label;

    Settings narrow;
    narrow.rowLimit = c.rowLimit;
    auto alone = Engine(narrow);
    alone->setMinimumRank(c.minimumRank);
    SearchResult some = alone->RunSearch();
    ASSERT_TRUE(some.ok) << c.label << ": " << alone->driverMessage();
    ASSERT_NE(Where(*alone), "") << c.label;

    narrow.certified = true;
    auto certified = Engine(narrow);
    certified->setMinimumRank(c.minimumRank);
    SearchResult result = certified->RunSearch();
    ASSERT_TRUE(result.ok) << c.label << ": " << certified->driverMessage();
    EXPECT_TRUE(certified->certification().ran) << c.label;
    ASSERT_EQ(result.rankedCount, all.rankedCount) << c.label;
    const std::vector<Row> expected = Rows(*scan, all.rankedCount);
    EXPECT_EQ(Rows(*certified, result.rankedCount), expected)
        << c.label << "\n"
        << certified->certification().condition;
    EXPECT_LE(certified->fetchedCount(), kRows) << c.label;
    if (some.rankedCount != all.rankedCount || Rows(*alone, some.rankedCount) != expected) {
      ++missedByNarrowing;
    }
  }
  EXPECT_GT(missedByNarrowing, 0);  // the table shows the fault of the narrowing alone
}

// The certified search against the full scan over many searches: random targets, kinds,
// importances and exponents on the number, date and text columns, with and without NULL scores
// that leave a column out. The exact ranks of the rows answered are the full scan's, row by row,
// and the certified search fetches fewer rows than the table holds.
TEST_P(PreselectDbTest, CertifiedSearchesRankAsTheFullScan) {
  std::mt19937 random(20270102);
  auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const char* kinds[] = {"Target is Best", "More is Best", "Less is Best"};
  const int importances[] = {1, 4, 8, 16, 32};
  const double exponents[] = {0.5, 1.0, 2.0, 3.0};
  int fewer = 0;
  for (int n = 0; n < 24; ++n) {
    const std::string qty = std::to_string(pick(500));
    const std::string day = "1/" + std::to_string(1 + pick(28)) + "/2001";
    Target("QTY", pick(5) == 0 ? "" : qty.c_str());
    Target("D", pick(4) == 0 ? "" : day.c_str());
    Target("NAME", pick(3) == 0 ? "Smith" : "");
    Target("ID", pick(4) == 0 ? std::to_string(1 + pick(kRows)).c_str() : "");
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      CZeltoColumn& c = *columns_[i];
      c.importance = static_cast<std::uint16_t>(importances[pick(5)]);
      c.exponent = exponents[pick(4)];
      if (i != 2) c.targetKindName = kinds[pick(3)];
      c.nullScore = pick(3) == 0 ? -1 : 0;
    }
    bool any = false;
    for (auto& c : columns_) any = any || !c->targetText.empty();
    if (!any) Target("QTY", qty.c_str());
    const int limit = 5 + pick(20);
    const std::string label = "search " + std::to_string(n);

    Settings full;
    full.rowLimit = limit;
    full.rowsToSearch = limit;
    auto scan = Engine(full);
    SearchResult all = scan->RunSearch();
    ASSERT_TRUE(all.ok) << label << ": " << scan->driverMessage();
    Settings certifying;
    certifying.rowLimit = limit;
    certifying.certified = true;
    auto certified = Engine(certifying);
    SearchResult result = certified->RunSearch();
    ASSERT_TRUE(result.ok) << label << ": " << certified->driverMessage();
    ASSERT_EQ(result.rankedCount, all.rankedCount) << label;
    for (int r = 0; r < all.rankedCount; ++r) {
      const RowPosition expected = scan->GoToRow(r), got = certified->GoToRow(r);
      ASSERT_TRUE(expected.ok && got.ok) << label << " row " << r;
      EXPECT_EQ(got.rank, expected.rank) << label << " row " << r;
      EXPECT_DOUBLE_EQ(got.exactRank, expected.exactRank) << label << " row " << r << "\n"
                                                          << certified->statement();
    }
    if (certified->fetchedCount() < kRows) ++fewer;
  }
  EXPECT_GT(fewer, 12);
}

// A statement that certifies a narrowed search fails (here on every row that only certifying
// fetches, as an error on a row, a time-out or a lost connection fails it): the search fails as
// it does when its main statement fails, never answering without the rows it could not read.
// The quantity histogram claims that most rows lie close to the target, so the certified search's
// first statement, aimed by it, holds too few rows and more statements follow.
TEST_P(PreselectDbTest, FailedCertifyingStatementFailsTheSearch) {
  Target("QTY", "100");
  Target("D", "3/1/2001");
  columns_[1]->importance = 8;
  columns_[3]->importance = 8;
  columns_[1]->histogram->bucket(10).rowCount = 60000;  // QTY 100 to 109
  Settings certifying;
  certifying.certified = true;
  auto control = Engine(certifying);
  ASSERT_TRUE(control->RunSearch().ok) << control->driverMessage();
  ASSERT_FALSE(control->certification().statements.empty()) << "certifying fetches more rows";
  const std::string where = Where(*control);
  ASSERT_EQ(where.rfind(" WHERE ", 0), 0u) << where;
  const std::string first = where.substr(7);

  // The same rows through a view that fails on reading the ID of a row outside the first
  // statement's condition.
  const std::string view = dbtest::UniqueTableName("failing_items");
  Execute(FailingView(view, table_, first, "ID", "QTY, NAME, D"));
  table_ = view;
  auto certified = Engine(certifying);
  SearchResult failed = certified->RunSearch();
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.rankedCount, 0);
  EXPECT_NE(certified->engineError(), EngineErrorNumber(EngineError::kNone));
  EXPECT_TRUE(certified->certification().ran) << "the first statement read the view";
  EXPECT_FALSE(certified->GoToRow(0).ok);
}

INSTANTIATE_TEST_SUITE_P(Drivers, PreselectDbTest, dbtest::AllDrivers(), dbtest::DriverTestName);

}  // namespace
}  // namespace zelto
