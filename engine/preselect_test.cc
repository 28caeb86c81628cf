// Pre-selection without a database: the column condition texts of every column type and kind,
// their widening, the wanted count and step rules, and the decision with a stand-in row counter.
#include "engine/preselect.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/histogram_condition.h"
#include "engine/search_column_fixture.h"
#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "engine/text_score.h"
#include "platform/ascii_text.h"

namespace zelto {
namespace {

struct BucketShape {
  SCValue low;
  SCValue high;
  int rows;
};

std::unique_ptr<CZHistogram> Histogram(const std::vector<BucketShape>& shapes, int sqlType,
                                       int kindCode) {
  auto h = std::make_unique<CZHistogram>();
  for (const BucketShape& s : shapes) {
    auto b = std::make_unique<CZBucket>();
    b->sqlType = static_cast<std::int16_t>(sqlType);
    b->kindCode = static_cast<std::int16_t>(kindCode);
    b->low = s.low;
    b->high = s.high;
    b->rowCount = static_cast<std::uint16_t>(s.rows);
    h->buckets.push_back(std::move(b));
  }
  return h;
}

SCValue Num(double v) { return SCValue(v); }
SCValue Text(const char* v) { return SCValue(std::string(v)); }
SCValue Date(int y, int m, int d) {
  SCValue v(ZTime::FromDateCell(y, m, d));
  v.setType(kTypeDate);
  return v;
}
SCValue Clock(int h, int m, int s) {
  SCValue v(ZTime::FromTimeCell(h, m, s));
  v.setType(kTypeTime);
  return v;
}
SCValue Stamp(int y, int mo, int d, int h, int mi) {
  return SCValue(ZTime::FromTimestampCell(y, mo, d, h, mi, 0));
}

// Ten buckets [0,10) ... [90,100], 100 rows each.
std::unique_ptr<CZHistogram> TenBuckets(int sqlType) {
  std::vector<BucketShape> shapes;
  for (int i = 0; i < 10; ++i) shapes.push_back({Num(i * 10), Num(i * 10 + 10), 100});
  return Histogram(shapes, sqlType, 0);
}

CSearchColumn NumberColumn(const char* name, int sqlType, int kind, double target, CZHistogram* h) {
  // `kind` is a stored kind code.
  CSearchColumn c =
      testing::NumericColumn(name, sqlType, static_cast<TargetKind>(kind), target, 0, 100);
  c.targetText = NumberText(target);
  c.histogram = h;
  return c;
}

CSearchColumn DateTimeColumn(const char* name, int sqlType, int typeCode, SCValue target,
                             SCValue minimum, SCValue maximum, CZHistogram* h) {
  CSearchColumn c = testing::ActiveColumn(name, typeCode, sqlType, TargetKind::kTargetIsBest);
  c.targetText = "x";
  c.targetValue = target;
  c.targetValue.setType(typeCode);
  c.minimum = minimum;
  c.minimum.setType(typeCode);
  c.maximum = maximum;
  c.maximum.setType(typeCode);
  c.rangeWidth = RangeWidth(typeCode, c.minimum, c.maximum, 0.0);
  c.histogram = h;
  return c;
}

CSearchColumn TextColumn(const char* name, int kind, const char* target, CZHistogram* h = nullptr,
                         bool withMap = false) {
  // `kind` is a stored kind code.
  CSearchColumn c = testing::TextTargetColumn(name, static_cast<TargetKind>(kind), target, 10000);
  c.histogram = h;
  if (withMap) {
    c.hasValueMap = true;
    for (auto [key, x] : std::vector<std::pair<std::string, int>>{
             {"SMITH", 0}, {"SMYTH", 100}, {"O'BRIEN", 5000}, {"JONES", 10000}}) {
      c.upperMap.emplace(key, MapXY{x, 0});
      c.upperKeys.emplace_back(key, MapXY{x, 0});
    }
  }
  return c;
}

// Names: Smith 200 rows (score 100 for the target Smith), Smyth 150 (99), O'Brien 120 (50),
// Jones 300 (0).
std::unique_ptr<CZHistogram> NameBuckets() {
  return Histogram({{Text("Smith"), Text("Smith"), 200},
                    {Text("Jones"), Text("Jones"), 300},
                    {Text("Smyth"), Text("Smyth"), 150},
                    {Text("O'Brien"), Text("O'Brien"), 120}},
                   sqltype::kVarchar, 4);
}

TEST(HistogramCondition, RangeTextsByColumnTypeAndKind) {
  auto ten = TenBuckets(sqltype::kInteger);
  auto gap = Histogram({{Num(0), Num(10), 100}, {Num(20), Num(30), 100}}, sqltype::kInteger, 0);
  auto fraction = Histogram({{Num(10.5), Num(20.25), 100}}, sqltype::kSmallint, 0);
  auto doubles =
      Histogram({{Num(1.5), Num(2.75), 100}, {Num(2.75), Num(4), 100}}, sqltype::kDouble, 0);
  auto zips = Histogram(
      {{Num(501), Num(2100), 100}, {Num(2100), Num(2200), 100}, {Num(2200), Num(90300), 100}},
      sqltype::kVarchar, 5);
  auto dates = Histogram({{Date(2001, 1, 1), Date(2001, 2, 1), 100},
                          {Date(2001, 2, 1), Date(2001, 3, 1), 100},
                          {Date(2001, 3, 1), Date(2001, 3, 31), 100}},
                         sqltype::kDate, 0);
  auto times =
      Histogram({{Clock(8, 0, 0), Clock(12, 0, 0), 100}, {Clock(12, 0, 0), Clock(17, 30, 0), 100}},
                sqltype::kTime, 0);
  auto stamps = Histogram({{Stamp(2001, 1, 1, 8, 0), Stamp(2001, 1, 2, 0, 0), 100},
                           {Stamp(2001, 1, 2, 0, 0), Stamp(2001, 1, 3, 9, 15), 100}},
                          sqltype::kTimestamp, 0);

  CSearchColumn zip = NumberColumn("ZIP", sqltype::kVarchar, 5, 0, zips.get());
  zip.typeCode = kTypeZipCode;
  zip.targetText = "02134";
  zip.minimum = Text("00501");
  zip.maximum = Text("90300");

  struct Case {
    const char* label;
    CSearchColumn column;
    int wanted;
    const char* text;
    int count;
  } cases[] = {
      {"target is best grows both ways", NumberColumn("QTY", sqltype::kInteger, 0, 45, ten.get()),
       300, "(QTY >= 30 AND QTY < 60) ", 300},
      {"one bucket is enough", NumberColumn("QTY", sqltype::kInteger, 0, 45, ten.get()), 100,
       "(QTY >= 40 AND QTY < 50) ", 100},
      {"more is best starts at the top", NumberColumn("QTY", sqltype::kInteger, 1, 45, ten.get()),
       300, "(QTY >= 70 AND QTY <= 100) ", 300},
      {"less is best starts at the bottom",
       NumberColumn("QTY", sqltype::kInteger, 2, 45, ten.get()), 300, "(QTY >= 0 AND QTY < 30) ",
       300},
      {"target above the range", NumberColumn("QTY", sqltype::kInteger, 0, 150, ten.get()), 250,
       "(QTY >= 70 AND QTY <= 100) ", 300},
      {"target below the range", NumberColumn("QTY", sqltype::kInteger, 0, -5, ten.get()), 200,
       "(QTY >= 0 AND QTY < 20) ", 200},
      {"target equal to the last bound", NumberColumn("QTY", sqltype::kInteger, 0, 100, ten.get()),
       100, "(QTY >= 90 AND QTY <= 100) ", 100},
      {"target between buckets", NumberColumn("QTY", sqltype::kInteger, 0, 15, gap.get()), 100, "",
       0},
      {"histogram holds too few rows", NumberColumn("QTY", sqltype::kInteger, 0, 45, ten.get()),
       1001, "", 0},
      {"whole numbers around fractions",
       NumberColumn("N", sqltype::kSmallint, 0, 15, fraction.get()), 50, "(N >= 10 AND N <= 21) ",
       100},
      {"other types written as numbers",
       NumberColumn("PRICE", sqltype::kDouble, 0, 2, doubles.get()), 100,
       "(PRICE >= 1.5 AND PRICE < 2.75) ", 100},
      {"zip codes held as text", zip, 100, "(ZIP >= '02100' AND ZIP < '02200') ", 100},
      {"date",
       DateTimeColumn("D", sqltype::kDate, kTypeDate, Date(2001, 1, 15), Date(2001, 1, 1),
                      Date(2001, 3, 31), dates.get()),
       100, "(D >= {ts '2001-01-01'} AND D < {ts '2001-02-01'}) ", 100},
      {"date range up to the last bucket",
       DateTimeColumn("D", sqltype::kDate, kTypeDate, Date(2001, 3, 15), Date(2001, 1, 1),
                      Date(2001, 3, 31), dates.get()),
       200, "(D >= {ts '2001-02-01'} AND D <= {ts '2001-03-31'}) ", 200},
      {"time",
       DateTimeColumn("T", sqltype::kTime, kTypeTime, Clock(9, 30, 0), Clock(8, 0, 0),
                      Clock(17, 30, 0), times.get()),
       100, "(T >= {ts '08:00:00'} AND T < {ts '12:00:00'}) ", 100},
      {"timestamp",
       DateTimeColumn("TS", sqltype::kTimestamp, kTypeDateTime, Stamp(2001, 1, 1, 9, 0),
                      Stamp(2001, 1, 1, 8, 0), Stamp(2001, 1, 3, 9, 15), stamps.get()),
       100, "(TS >= {ts '2001-01-01 08:00:00'} AND TS < {ts '2001-01-02 00:00:00'}) ", 100},
  };
  for (Case& c : cases) {
    CZHistogram& h = *c.column.histogram;
    h.clearWorkingState();
    ColumnCondition got = FirstRangeCondition(c.column, h, c.wanted, 91);
    EXPECT_EQ(got.text, c.text) << c.label;
    EXPECT_EQ(got.count, c.count) << c.label;
    EXPECT_EQ(h.lastCondition, c.text) << c.label;
    if (c.count == 0) {
      EXPECT_EQ(h.takenLow, -1) << c.label;
    }
  }
}

TEST(HistogramCondition, RangeCutoffAndWidening) {
  auto ten = TenBuckets(sqltype::kInteger);
  CSearchColumn qty = NumberColumn("QTY", sqltype::kInteger, 0, 45, ten.get());
  CZHistogram& h = *qty.histogram;
  h.clearWorkingState();
  h.step = 5;
  ASSERT_EQ(FirstRangeCondition(qty, h, 300, 91).text, "(QTY >= 30 AND QTY < 60) ");
  EXPECT_EQ(h.takenLow, 3);
  EXPECT_EQ(h.takenHigh, 5);
  EXPECT_DOUBLE_EQ(h.cutoff, 85.0);  // the low edge 30, 15 away from the target in a width of 100

  struct Step {
    const char* text;
    int count;
    double cutoff;
  } steps[] = {
      {"(QTY >= 20 AND QTY < 70) ", 0, 75},
      {"(QTY >= 10 AND QTY < 80) ", 0, 65},
      {"(QTY >= 0 AND QTY < 90) ", 0, 55},  // at the first bucket the high edge is scored
      {"", 1, 45},  // every bucket taken (edge 100 scored): no condition any more
      {"", 1, 45},
  };
  for (const Step& s : steps) {
    ColumnCondition got = WidenRangeCondition(qty, h, 91);
    EXPECT_EQ(got.text, s.text);
    EXPECT_EQ(got.count, s.count) << s.text;
    EXPECT_DOUBLE_EQ(h.cutoff, s.cutoff) << s.text;
  }

  // More is Best keeps the score of the low edge as its cutoff.
  CSearchColumn more = NumberColumn("QTY", sqltype::kInteger, 1, 45, ten.get());
  h.clearWorkingState();
  FirstRangeCondition(more, h, 300, 91);
  EXPECT_NEAR(h.cutoff, 91 + 9 * 25.0 / 55.0, 1e-9);

  // No range taken: the widening has nothing to give.
  h.clearWorkingState();
  EXPECT_EQ(FirstRangeCondition(qty, h, 5000, 91).text, "");
  ColumnCondition none = WidenRangeCondition(qty, h, 91);
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(none.count, 1);
}

TEST(HistogramCondition, ValueListsAndTheirWidening) {
  auto names = NameBuckets();
  CSearchColumn exact = TextColumn("NAME", 4, "Smith", names.get(), true);
  CSearchColumn partial = TextColumn("NAME", 3, "Smith", names.get(), true);
  CZHistogram& h = *exact.histogram;

  struct Case {
    const char* label;
    const CSearchColumn* column;
    int wanted;
    const char* text;
    int count;
    int cutoff;
  } cases[] = {
      {"exact, first level", &exact, 200, "(NAME IN('Smith')) ", 200, 100},
      {"exact, two levels", &exact, 300, "(NAME IN('Smith', 'Smyth')) ", 350, 99},
      {"exact, quoted value", &exact, 400, "(NAME IN('Smith', 'Smyth', 'O''Brien')) ", 470, 50},
      {"partial", &partial, 300,
       "(NAME LIKE '%Smith%' ESCAPE '\\' OR NAME LIKE '%Smyth%' ESCAPE '\\') ", 350, 99},
      {"every level without enough rows", &exact, 5000,
       "(NAME IN('Smith', 'Smyth', 'O''Brien', 'Jones')) ", 770, 0},
  };
  for (const Case& c : cases) {
    h.clearWorkingState();
    GroupBucketsByScore(*c.column, h);
    ColumnCondition got = FirstValueListCondition(*c.column, h, c.wanted);
    EXPECT_EQ(got.text, c.text) << c.label;
    EXPECT_EQ(got.count, c.count) << c.label;
    EXPECT_EQ(h.cutoff, c.cutoff) << c.label;
  }
  EXPECT_EQ(h.bucket(2).workingGroup, 99);  // Smyth, 100 apart on a map of 10000

  // Widening from level 99 by 30 levels, then by 30 more: O'Brien (50) comes in on the second.
  h.clearWorkingState();
  h.step = 30;
  GroupBucketsByScore(exact, h);
  FirstValueListCondition(exact, h, 300);
  ColumnCondition w1 = WidenValueListCondition(exact, h);
  EXPECT_EQ(w1.text, "(NAME IN('Smith', 'Smyth')) ");
  EXPECT_EQ(w1.count, 0);
  EXPECT_EQ(h.cutoff, 68);
  ColumnCondition w2 = WidenValueListCondition(exact, h);
  EXPECT_EQ(w2.text, "(NAME IN('Smith', 'Smyth', 'O''Brien')) ");
  EXPECT_EQ(h.cutoff, 37);
  ColumnCondition w3 = WidenValueListCondition(exact, h);
  EXPECT_EQ(h.cutoff, 6);
  ColumnCondition w4 = WidenValueListCondition(exact, h);  // levels down to 1: level 0 reached
  EXPECT_EQ(w4.count, 1);
  EXPECT_EQ(h.cutoff, -1);
  EXPECT_EQ(w4.text, "(NAME IN('Smith', 'Smyth', 'O''Brien')) ");  // Jones scores 0: never
  ColumnCondition w5 = WidenValueListCondition(exact, h);          // cutoff below 1: the same again
  EXPECT_EQ(w5.text, w4.text);
  EXPECT_EQ(w5.count, 1);
  (void)w3;
}

TEST(HistogramCondition, PlainTextTargets) {
  EXPECT_EQ(TextCountCondition(TextColumn("NAME", 4, "Smith")), "NAME IN('Smith')");
  EXPECT_EQ(TextCountCondition(TextColumn("NAME", 4, "O'Brien")), "NAME IN('O''Brien')");
  EXPECT_EQ(TextCountCondition(TextColumn("NAME", 3, "O'Brien")),
            "NAME LIKE '%O''Brien%' ESCAPE '\\'");
  EXPECT_EQ(TextCountCondition(TextColumn("[Last Name]", 3, "50%")),
            "[Last Name] LIKE '%50%%' ESCAPE '\\'");
  EXPECT_EQ(TextCountCondition(TextColumn("NAME", 3, "a\\' OR 1=1 -- ")),
            "NAME LIKE '%a\\\\'' OR 1=1 -- %' ESCAPE '\\'");

  EXPECT_EQ(AnyCaseTextCountCondition(TextColumn("NAME", 4, "smith")),
            "UPPER(NAME) IN(UPPER('smith'))");
  EXPECT_EQ(AnyCaseTextCountCondition(TextColumn("NAME", 4, "o'brien")),
            "UPPER(NAME) IN(UPPER('o''brien'))");
  EXPECT_EQ(AnyCaseTextCountCondition(TextColumn("[Last Name]", 3, "o'brien")),
            "UPPER([Last Name]) LIKE UPPER('%o''brien%') ESCAPE '\\'");
}

TEST(Preselect, WantedCountAndSteps) {
  struct Wanted {
    int rowsToSearch, rowLimit, minimum, expected;
  } wanted[] = {
      {100000, 10, 300, 300},   // the minimum when the limit is smaller
      {100000, 500, 300, 500},  // the limit when larger
      {100000, 0, 300, 300},
      {250, 10, 300, 250},  // a table smaller than the minimum: the whole table
      {300, 10, 300, 300},
  };
  for (const Wanted& w : wanted) {
    EXPECT_EQ(WantedCount({w.rowsToSearch, w.rowLimit, w.minimum, 91}), w.expected)
        << w.rowsToSearch << " " << w.rowLimit;
  }
  struct StepCase {
    int highest, own, step;
  } steps[] = {{32, 32, 5}, {32, 16, 10}, {32, 8, 15}, {32, 4, 20}, {64, 4, 25}, {32, 1, 30},
               {8, 8, 5},   {24, 8, 1},   {100, 1, 1}, {32, 3, 1},  {16, 32, 1}};
  for (const StepCase& s : steps) {
    EXPECT_EQ(WideningStep(s.highest, s.own), s.step) << s.highest << "/" << s.own;
  }

  // Steps land in the histograms; the most-only flag looks at the columns with a histogram only.
  auto a = TenBuckets(sqltype::kInteger);
  auto b = TenBuckets(sqltype::kInteger);
  std::vector<CSearchColumn> columns = {NumberColumn("A", sqltype::kInteger, 0, 45, a.get()),
                                        NumberColumn("B", sqltype::kInteger, 0, 45, b.get()),
                                        TextColumn("NAME", 4, "Smith")};
  columns[0].importance = 32;
  columns[1].importance = 4;
  auto counter = [](std::string_view) -> std::optional<int> { return 5; };
  PreselectResult r = BuildPreselection(columns, {100000, 10, 300, 91}, counter);
  EXPECT_FALSE(r.mostOnly);
  EXPECT_EQ(a->step, 5);
  EXPECT_EQ(b->step, 20);
  columns[1].importance = 32;
  r = BuildPreselection(columns, {100000, 10, 300, 91}, counter);
  EXPECT_TRUE(r.mostOnly);
  EXPECT_EQ(b->step, 5);
}

// A stand-in for the database: counts by condition text, and the texts it was asked.
struct FakeCounter {
  std::map<std::string, int> counts;
  std::vector<std::string> asked;
  RowCounter counter() {
    return [this](std::string_view condition) -> std::optional<int> {
      asked.emplace_back(condition);
      auto it = counts.find(std::string(condition));
      if (it == counts.end()) return std::nullopt;  // an unexpected statement fails
      return it->second;
    };
  }
};

TEST(Preselect, SingleExactTextTargetIsUsedAsItIs) {
  std::vector<CSearchColumn> columns = {TextColumn("NAME", 4, "Smith")};
  FakeCounter db;
  db.counts["NAME IN('Smith')"] = 3;
  PreselectResult r = BuildPreselection(columns, {100000, 10, 300, 91}, db.counter());
  EXPECT_TRUE(r.used);
  EXPECT_EQ(r.condition, "NAME IN('Smith')");
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.wanted, 300);
  EXPECT_EQ(db.asked, std::vector<std::string>{"NAME IN('Smith')"});
  EXPECT_EQ(columns[0].conditionCount, 3);
  EXPECT_TRUE(columns[0].textCondition);
}

TEST(Preselect, ExactTextTargetWithoutRowsScoresZeroEverywhere) {
  std::vector<CSearchColumn> columns = {TextColumn("NAME", 4, "Smith")};
  FakeCounter db;
  db.counts["NAME IN('Smith')"] = 0;
  db.counts["UPPER(NAME) IN(UPPER('Smith'))"] = 0;
  PreselectResult r = BuildPreselection(columns, {100000, 10, 300, 91}, db.counter());
  EXPECT_FALSE(r.used);
  EXPECT_EQ(r.condition, "");
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(db.asked,
            (std::vector<std::string>{"NAME IN('Smith')", "UPPER(NAME) IN(UPPER('Smith'))"}));
  EXPECT_FALSE(columns[0].textCondition);
  EXPECT_EQ(columns[0].conditionText, "");
  for (const char* cell : {"Smith", "SMITH", "Jones", ""}) {
    EXPECT_EQ(TextScore(columns[0], cell), 0.0) << cell;
  }

  // A COUNT that fails says nothing about the rows: no narrowing, but the target still scores.
  std::vector<CSearchColumn> failing = {TextColumn("NAME", 4, "Smith")};
  FakeCounter broken;  // knows no statement
  r = BuildPreselection(failing, {100000, 10, 300, 91}, broken.counter());
  EXPECT_FALSE(r.used);
  EXPECT_TRUE(failing[0].textCondition);
  EXPECT_EQ(TextScore(failing[0], "smith"), 100.0);
}

// A target typed in another case than the stored values: the plain condition finds no row, the
// count taken without regard to case does, and that condition narrows the search.
TEST(Preselect, TextTargetInAnotherCaseIsCountedAgainWithoutCase) {
  struct Case {
    int kind;
    const char* plain;
    const char* anyCase;
    std::optional<int> anyCaseCount;  // nothing: that statement fails
    bool used;
    bool textCondition;
  } cases[] = {
      {4, "NAME IN('smith')", "UPPER(NAME) IN(UPPER('smith'))", 3, true, true},
      {3, "NAME LIKE '%smith%' ESCAPE '\\'", "UPPER(NAME) LIKE UPPER('%smith%') ESCAPE '\\'", 4,
       true, true},
      {4, "NAME IN('smith')", "UPPER(NAME) IN(UPPER('smith'))", 0, false, false},
      {4, "NAME IN('smith')", "UPPER(NAME) IN(UPPER('smith'))", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    const std::string label =
        std::string(c.anyCase) + " " + (c.anyCaseCount ? std::to_string(*c.anyCaseCount) : "fails");
    std::vector<CSearchColumn> columns = {TextColumn("NAME", c.kind, "smith")};
    FakeCounter db;
    db.counts[c.plain] = 0;
    if (c.anyCaseCount) db.counts[c.anyCase] = *c.anyCaseCount;
    PreselectResult r = BuildPreselection(columns, {100000, 10, 300, 91}, db.counter());
    EXPECT_EQ(db.asked, (std::vector<std::string>{c.plain, c.anyCase})) << label;
    EXPECT_EQ(r.used, c.used) << label;
    EXPECT_EQ(r.condition, c.used ? c.anyCase : "") << label;
    EXPECT_EQ(r.count, c.used ? *c.anyCaseCount : 0) << label;
    EXPECT_EQ(columns[0].textCondition, c.textCondition) << label;
    EXPECT_EQ(TextScore(columns[0], "Smith"), c.textCondition ? 100.0 : 0.0) << label;
  }
}

TEST(Preselect, HistogramTotalBelowTheWantedCount) {
  auto small = Histogram({{Num(0), Num(50), 100}, {Num(50), Num(100), 100}}, sqltype::kInteger, 0);
  std::vector<CSearchColumn> columns = {NumberColumn("QTY", sqltype::kInteger, 0, 45, small.get())};
  FakeCounter db;
  PreselectResult r = BuildPreselection(columns, {100000, 10, 300, 91}, db.counter());
  EXPECT_FALSE(r.used);
  EXPECT_EQ(r.count, 0);
  EXPECT_TRUE(db.asked.empty());

  // Control: the same column over a histogram with enough rows narrows by its range.
  auto ten = TenBuckets(sqltype::kInteger);
  columns = {NumberColumn("QTY", sqltype::kInteger, 0, 45, ten.get())};
  r = BuildPreselection(columns, {100000, 10, 300, 91}, db.counter());
  EXPECT_TRUE(r.used);
  EXPECT_EQ(r.condition, "(QTY >= 30 AND QTY < 60) ");
  EXPECT_EQ(r.count, 300);
  EXPECT_TRUE(db.asked.empty());
}

TEST(Preselect, CombinationAroundTheLeadItem) {
  // Three text targets and a numeric range that selects too many rows to be combined (more
  // than a fifth of the table). The lead is the most important item; the passes move the small
  // items to its OR side. The combination selects too few rows, so the second stage counts it
  // together with the conditions of every column.
  auto ten = TenBuckets(sqltype::kInteger);
  std::vector<CSearchColumn> columns = {NumberColumn("QTY", sqltype::kInteger, 0, 45, ten.get()),
                                        TextColumn("A", 4, "a"), TextColumn("B", 4, "b"),
                                        TextColumn("C", 4, "c")};
  columns[0].importance = 1;
  columns[1].importance = 32;
  FakeCounter db;
  db.counts = {{"A IN('a')", 50}, {"B IN('b')", 20}, {"C IN('c')", 30}};
  const std::string first = "A IN('a')OR B IN('b')OR C IN('c')";
  const std::string second = "(QTY >= 30 AND QTY < 60) OR A IN('a')OR B IN('b')OR C IN('c')";
  db.counts["(" + first + ") OR (" + second + ")"] = 380;
  PreselectResult r = BuildPreselection(columns, {1000, 10, 300, 91}, db.counter());
  ASSERT_EQ(db.asked.size(), 4u);
  EXPECT_EQ(db.asked[3], "(" + first + ") OR (" + second + ")");
  EXPECT_TRUE(r.used);
  EXPECT_EQ(r.condition, "(" + first + ") OR (" + second + ")");
  EXPECT_EQ(r.count, 380);
  EXPECT_EQ(columns[0].conditionCount, 0);  // reset for the second stage
}

TEST(Preselect, SecondStageWidensUntilEnoughRows) {
  // An exact name (most important, 3 rows) and a quantity range. The first stage leads with the
  // name; the second stage widens the quantity range by its step until the count reaches 300.
  auto ten = TenBuckets(sqltype::kInteger);
  std::vector<CSearchColumn> columns = {NumberColumn("QTY", sqltype::kInteger, 0, 45, ten.get()),
                                        TextColumn("NAME", 4, "Smith")};
  columns[0].importance = 1;
  columns[1].importance = 32;
  FakeCounter db;
  db.counts["NAME IN('Smith')"] = 3;
  const std::string first = "NAME IN('Smith')";
  auto both = [&](const char* range) {
    return "(" + first + ") OR (" + std::string(range) + "OR NAME IN('Smith'))";
  };
  db.counts[both("(QTY >= 30 AND QTY < 60) ")] = 250;  // the histogram overestimated
  db.counts[both("(QTY >= 20 AND QTY < 70) ")] = 320;
  PreselectResult r = BuildPreselection(columns, {1000, 10, 300, 91}, db.counter());
  EXPECT_EQ(db.asked,
            (std::vector<std::string>{"NAME IN('Smith')", both("(QTY >= 30 AND QTY < 60) "),
                                      both("(QTY >= 20 AND QTY < 70) ")}));
  EXPECT_TRUE(r.used);
  EXPECT_EQ(r.condition, both("(QTY >= 20 AND QTY < 70) "));
  EXPECT_EQ(r.count, 320);

  // When even the widest condition counts too few rows there is no pre-selection.
  db.counts[both("(QTY >= 20 AND QTY < 70) ")] = 260;
  db.counts[both("(QTY >= 10 AND QTY < 80) ")] = 270;
  db.counts[both("(QTY >= 0 AND QTY < 90) ")] = 280;
  db.asked.clear();
  r = BuildPreselection(columns, {1000, 10, 300, 91}, db.counter());
  EXPECT_FALSE(r.used);
  EXPECT_EQ(r.condition, "");
  EXPECT_EQ(db.asked.back(), both("(QTY >= 0 AND QTY < 90) "));
  // The last pass has every bucket: its condition is the name alone, equal to the first stage.
  EXPECT_EQ(db.asked.size(), 5u);
}

TEST(Preselect, MostImportantColumnKeepsItsConditionUnlessAllAreMost) {
  auto qty = TenBuckets(sqltype::kInteger);
  auto age = TenBuckets(sqltype::kInteger);
  std::vector<CSearchColumn> columns = {NumberColumn("QTY", sqltype::kInteger, 0, 45, qty.get()),
                                        NumberColumn("AGE", sqltype::kInteger, 0, 45, age.get()),
                                        TextColumn("NAME", 4, "Smith")};
  columns[0].importance = 32;
  columns[1].importance = 8;
  columns[2].importance = 32;
  // The name leads (count 3); the ranges are too wide to be combined (a fifth of 1000 is 200).
  FakeCounter db;
  db.counts["NAME IN('Smith')"] = 3;
  const std::string first = "NAME IN('Smith')";
  auto both = [&](const char* ageRange) {
    return "(" + first + ") OR ((QTY >= 30 AND QTY < 60) AND " + std::string(ageRange) +
           "OR NAME IN('Smith'))";
  };
  db.counts[both("(AGE >= 30 AND AGE < 60) ")] = 100;
  db.counts[both("(AGE >= 10 AND AGE < 80) ")] = 400;  // step 15 from the cutoff 85
  PreselectResult r = BuildPreselection(columns, {1000, 10, 300, 91}, db.counter());
  EXPECT_TRUE(r.used) << (db.asked.empty() ? "" : db.asked.back());
  EXPECT_EQ(r.condition, both("(AGE >= 10 AND AGE < 80) "));
}

TEST(Preselect, RangesOfSeveralColumnsJoinTheLeadWithOr) {
  // Two ranges that each reach the wanted count; the more important one leads and the other is
  // OR-ed to it. Nothing is counted: histogram estimates are enough.
  auto a = TenBuckets(sqltype::kInteger);
  auto b = TenBuckets(sqltype::kInteger);
  std::vector<CSearchColumn> columns = {NumberColumn("A", sqltype::kInteger, 0, 45, a.get()),
                                        NumberColumn("B", sqltype::kInteger, 0, 45, b.get())};
  columns[1].importance = 16;
  FakeCounter db;
  PreselectResult r = BuildPreselection(columns, {10000, 10, 300, 91}, db.counter());
  EXPECT_TRUE(r.used);
  EXPECT_EQ(r.condition, "(B >= 30 AND B < 60) OR (A >= 30 AND A < 60) ");
  EXPECT_EQ(r.count, 300);

  // A row limit above the minimum widens both ranges to it.
  r = BuildPreselection(columns, {10000, 500, 300, 91}, db.counter());
  EXPECT_TRUE(r.used);
  EXPECT_EQ(r.condition, "(B >= 20 AND B < 70) OR (A >= 20 AND A < 70) ");
  EXPECT_EQ(r.count, 500);

  // A range of more than a fifth of the table is left out of the combination.
  r = BuildPreselection(columns, {1000, 10, 300, 91}, db.counter());
  EXPECT_TRUE(r.used);
  EXPECT_EQ(r.condition, "(B >= 30 AND B < 60) ");
  EXPECT_TRUE(db.asked.empty());
}

}  // namespace
}  // namespace zelto
