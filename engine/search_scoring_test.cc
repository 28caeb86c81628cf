// Scoring without a database: SQL text rules, closeness scores, text scores, row ranks and the
// row store's insert rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/closeness_score.h"
#include "engine/row_rank.h"
#include "engine/row_store.h"
#include "engine/search_column.h"
#include "engine/search_column_fixture.h"
#include "engine/sql_text.h"
#include "engine/text_score.h"
#include "platform/ascii_text.h"

namespace zelto {
namespace {

// Runs one table of names through both quoting styles, since the same name can end up in different
// forms. "Order Date" holds a space and "1st" starts with a digit, so neither can stand bare,
// while "a.b-c" passes because '.' and '-' count as bare characters. Max and between are rejected
// as reserved words whatever their case. The name with ']' inside takes the quote character even
// where brackets are accepted, because the ']' would end the bracketed name early.
TEST(SqlText, IdentifierQuoting) {
  const IdentifierQuoting brackets;  // SQLite and the like
  IdentifierQuoting quotes;
  quotes.bracketsAccepted = false;  // PostgreSQL
  struct Case {
    const char* name;
    const char* bracketed;
    const char* quoted;
  } cases[] = {
      {"unit_price", "unit_price", "unit_price"},
      {"Order Date", "[Order Date]", "\"Order Date\""},
      {"Max", "[Max]", "\"Max\""},
      {"between", "[between]", "\"between\""},
      {"[Order Date]", "[Order Date]", "\"Order Date\""},
      {"1st", "[1st]", "\"1st\""},
      {"a.b-c", "a.b-c", "a.b-c"},
      {"x]; DROP TABLE t; --", "\"x]; DROP TABLE t; --\"", "\"x]; DROP TABLE t; --\""},
      {"say \"hi\"", "[say \"hi\"]", "\"say \"\"hi\"\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteIdentifier(c.name, brackets), c.bracketed) << c.name;
    EXPECT_EQ(QuoteIdentifier(c.name, quotes), c.quoted) << c.name;
  }
}

// QuoteLiteral doubles the single quotes but adds no surrounding ones, so two quotes become four
// and the caller still has to write the outer pair.
TEST(SqlText, LiteralsNumbersAndCodes) {
  EXPECT_EQ(QuoteLiteral("O'Brien"), "O''Brien");
  EXPECT_EQ(QuoteLiteral("''"), "''''");
  EXPECT_EQ(NumberText(100), "100");
  EXPECT_EQ(NumberText(0.5), "0.5");
  EXPECT_EQ(NumberText(-1200), "-1200");
  // The number is written out in plain digits, without an exponent, even at this size.
  EXPECT_EQ(NumberText(1e21), "1000000000000000000000");
  EXPECT_EQ(ReadRequestNumber("$1,200"), 1200.0);
  EXPECT_EQ(ReadRequestNumber(" 12.5 "), 12.5);
  EXPECT_EQ(ReadRequestNumber("1e3"), 1000.0);
  // The whole text has to read as one decimal number. Hex, "inf" and "nan" are refused although
  // common C parsers take them, and so is a number followed by more text. OperatorConditions
  // writes the operand into SQL from this result and leaves the condition out when there is none.
  for (const char* bad : {"", "abc", "1; DROP TABLE t", "0x10", "inf", "nan", "1 OR 1=1", "--1"}) {
    EXPECT_FALSE(ReadRequestNumber(bad).has_value()) << bad;
  }
  // With the second argument true an empty text reads as 0; without it, the same text is no
  // number, as the loop above checks.
  EXPECT_EQ(ReadRequestNumber("", true), 0.0);

  EXPECT_EQ(TypeCode("numeric"), 0);
  EXPECT_EQ(TypeCode("Currency"), 7);
  EXPECT_EQ(TypeCode("zip code"), 6);
  EXPECT_EQ(SearchKindOf(""), TargetKind::kNone);
  EXPECT_EQ(SearchKindOf("Closest"), TargetKind::kUnknown);
  EXPECT_EQ(SearchKindOf("more is best"), TargetKind::kMoreIsBest);
  // Code 12 is VARCHAR and 4 is INTEGER. The zip kind takes a character column out of the text
  // columns, and a text kind does not turn an integer column into one.
  EXPECT_TRUE(IsTextColumn(12, TargetKind::kExactMatch));
  EXPECT_FALSE(IsTextColumn(12, TargetKind::kZipCode));
  EXPECT_FALSE(IsTextColumn(4, TargetKind::kExactMatch));
}

TEST(SqlText, RangeWidth) {
  // Both values share one day number, so the day difference is 0: code 1 (DATETIME) adds 1 and
  // gives 1, code 3 (DATE) stays at 0, and code 2 (TIME) ignores both values. Code 4 has no rule
  // of its own and returns the last argument, 7.
  SCValue low(ZTime(2450000, 100)), high(ZTime(2450000, 5000));
  EXPECT_EQ(RangeWidth(1, low, high, 7), 1.0);
  EXPECT_EQ(RangeWidth(3, low, high, 7), 0.0);
  EXPECT_EQ(RangeWidth(2, low, high, 7), 86400.0);
  EXPECT_EQ(RangeWidth(0, SCValue(10.0), SCValue(60.0), 7), 50.0);
  EXPECT_EQ(RangeWidth(4, low, high, 7), 7.0);
}

// The worked examples: (value, target, exponent, low, high, range, kind) -> score.
TEST(ClosenessScoreTest, WorkedExamples) {
  // Kind 0 gives 100 * (1 - |v - t| / range)^p, so 125 against 100 with range 50 gives 50. Kind 1
  // climbs from 0 at the minimum to 91 at the target and on to 100 at the maximum: 50 gives 91 *
  // 50 / 100 = 45.5, and 150 gives 91 + 9 * 50 / 100 = 95.5. Kind 2 mirrors this. The later rows
  // pin the edges: values outside the bounds stay within 0 to 100, and a value that is not a
  // number scores 0.
  struct Case {
    const char* label;
    double v, t, p, lo, hi, range;
    int kind;  // the stored kind code
    double expected;
  } cases[] = {
      {"target at target", 100, 100, 1, 0, 200, 50, 0, 100},
      {"target half a width", 125, 100, 1, 0, 200, 50, 0, 50},
      {"target one width", 150, 100, 1, 0, 200, 50, 0, 0},
      {"target 40 below (the cell range rule makes a 60 outside 75..125 score 0)", 60, 100, 1, 0,
       200, 50, 0, 20},
      {"more at minimum", 0, 100, 1, 0, 200, 200, 1, 0},
      {"more 50", 50, 100, 1, 0, 200, 200, 1, 45.5},
      {"more at target", 100, 100, 1, 0, 200, 200, 1, 91},
      {"more 150", 150, 100, 1, 0, 200, 200, 1, 95.5},
      {"more at maximum", 200, 100, 1, 0, 200, 200, 1, 100},
      {"less at target", 100, 100, 1, 0, 200, 200, 2, 91},
      {"less 50", 50, 100, 1, 0, 200, 200, 2, 95.5},
      {"less 150", 150, 100, 1, 0, 200, 200, 2, 45.5},
      {"single point", 7, 7, 1, 7, 7, 0, 1, 100},
      {"zero width", 7, 8, 1, 7, 7, 0, 0, 0},
      {"flat exponent", 125, 100, 0.1, 0, 200, 50, 0, 100 * std::pow(0.5, 0.1)},
      {"zip kind", 2139, 2134, 1, 0, 99999, 99000, 5, 100 * (99000.0 - 5) / 99000},
      {"unknown kind", 1, 1, 1, 0, 2, 2, 6, 0},
      {"more beyond maximum capped", 300, 100, 1, 0, 200, 200, 1, 100},
      {"more target at bound beyond", 300, 200, 1, 0, 200, 200, 1, 100},
      {"more below minimum", -50, 100, 0.5, 0, 200, 200, 1, 0},
      {"less beyond maximum", 300, 100, 1, 0, 200, 200, 2, 0},
      {"inverted range equal", 40, 40, 1, 100, 0, -100, 0, 100},
      {"not a number", NAN, 100, 1, 0, 200, 50, 0, 0},
  };
  for (const Case& c : cases) {
    // The last argument, 91, is the score that the "more" and "less" kinds give exactly at the
    // target; the expected values in the table depend on it.
    const double score =
        ClosenessScore(c.v, c.t, c.p, c.lo, c.hi, c.range, static_cast<TargetKind>(c.kind), 91);
    EXPECT_NEAR(score, c.expected, 1e-9) << c.label;
  }
}

// Here the low bound is 100, the high bound 0 and the range negative. The score may then not rise
// as the value moves away from the target 40, nor drop below 0.
TEST(ClosenessScoreTest, InvertedRangeFallsAwayFromTarget) {
  double previous = 100.0;
  for (double v : {40.0, 45.0, 60.0, 100.0, 1000.0, 1e6}) {
    const double score = ClosenessScore(v, 40, 1, 100, 0, -100, TargetKind::kTargetIsBest, 91);
    EXPECT_LE(score, previous) << v;
    EXPECT_GE(score, 0.0);
    previous = score;
  }
  // After the loop, previous holds the score of 1e6, which has to be close to 0 by then.
  EXPECT_LT(previous, 1.0);
  // Negative values are shifted above zero first.
  EXPECT_EQ(ClosenessScore(-5, -5, 1, 0, -10, -10, TargetKind::kZipCode, 91), 100.0);
  EXPECT_GT(ClosenessScore(-5, -6, 1, 0, -10, -10, TargetKind::kTargetIsBest, 91), 0.0);
  EXPECT_LT(ClosenessScore(-5, -6, 1, 0, -10, -10, TargetKind::kTargetIsBest, 91), 100.0);
}

// The three map points lie on one line at distances 0, 50 and 100 from RED (30-40-50 and 60-80-100
// triangles). The expected map scores are 100 minus the distance, so red against dark red gives 50
// and red against blue gives 0.
CSearchColumn TextColumn(TargetKind kind, std::string target, bool map = false) {
  CSearchColumn c = testing::TextTargetColumn("", kind, target, 100);
  if (map) {
    c.hasValueMap = true;
    for (auto [key, x, y] : std::vector<std::tuple<const char*, int, int>>{
             {"RED", 0, 0}, {"DARK RED", 30, 40}, {"BLUE", 60, 80}}) {
      // The same points go into both the lookup map and the key list, with keys already in upper
      // case; a test column that filled just one would have two views of the map that disagree.
      c.upperMap.emplace(key, MapXY{x, y});
      c.upperKeys.emplace_back(key, MapXY{x, y});
    }
  }
  return c;
}

TEST(TextScoreTest, Kinds) {
  struct Case {
    const char* label;
    CSearchColumn column;
    const char* cell;
    double expected;
  };
  // Takes the column by value, so the change stays in the copy it returns. Code 0 is "=" and code
  // 1 is "<>", as OperatorText writes them.
  auto withOperator = [](CSearchColumn c, int code) {
    c.operatorSet = true;
    c.operatorCode = code;
    return c;
  };
  auto inactive = [](CSearchColumn c) {
    c.active = false;
    return c;
  };
  // With textCondition off, an exact match scores 0 even when the cell equals the target.
  auto noRows = [](CSearchColumn c) {
    c.textCondition = false;
    return c;
  };
  // A value map applies when the target is one of its keys and no operator is set. With an
  // operator, the score is a plain 0 or 100; with a target that is no key, ordinary text matching
  // decides. A partial match takes the best key found in the cell: "a dark red car" holds both RED
  // and DARK RED, and RED at distance 0 wins with 100. A zip cell without a number counts as 0, so
  // it lies 2134 away from the target 02134.
  std::vector<Case> cases = {
      {"exact equal ignoring case", TextColumn(TargetKind::kExactMatch, "Ford"), "FORD", 100},
      {"exact different", TextColumn(TargetKind::kExactMatch, "Ford"), "Opel", 0},
      {"exact, no row had it", noRows(TextColumn(TargetKind::kExactMatch, "Ford")), "Ford", 0},
      {"partial contains", TextColumn(TargetKind::kPartialMatch, "or"), "Ford", 100},
      {"partial missing", TextColumn(TargetKind::kPartialMatch, "xy"), "Ford", 0},
      {"partial wildcard chars are literal here", TextColumn(TargetKind::kPartialMatch, "%"),
       "Ford", 0},
      {"map exact distance", TextColumn(TargetKind::kExactMatch, "red", true), "dark red", 50},
      {"map exact same", TextColumn(TargetKind::kExactMatch, "red", true), "Red", 100},
      {"map exact far", TextColumn(TargetKind::kExactMatch, "red", true), "blue", 0},
      {"map exact cell not a key", TextColumn(TargetKind::kExactMatch, "red", true), "green", 0},
      {"map exact target not a key", TextColumn(TargetKind::kExactMatch, "green", true), "green",
       100},
      {"map exact with = operator",
       withOperator(TextColumn(TargetKind::kExactMatch, "red", true), 0), "dark red", 0},
      {"map exact with <> operator",
       withOperator(TextColumn(TargetKind::kExactMatch, "red", true), 1), "dark red", 100},
      {"map partial best key", TextColumn(TargetKind::kPartialMatch, "blue", true),
       "dark red and blue", 100},
      {"map partial near key", TextColumn(TargetKind::kPartialMatch, "red", true), "a dark red car",
       100},
      {"map partial only far key", TextColumn(TargetKind::kPartialMatch, "dark red", true),
       "blue sky", 50},
      {"map partial no key in cell", TextColumn(TargetKind::kPartialMatch, "dark red", true),
       "green", 0},
      {"map partial target not key", TextColumn(TargetKind::kPartialMatch, "sky", true), "blue sky",
       100},
      {"map partial <> operator",
       withOperator(TextColumn(TargetKind::kPartialMatch, "red", true), 1), "blue", 100},
      {"map partial = operator",
       withOperator(TextColumn(TargetKind::kPartialMatch, "red", true), 0), "blue", 0},
      {"zip close", TextColumn(TargetKind::kZipCode, "02134"), "02139",
       100 * (99000.0 - 5) / 99000},
      {"zip no number", TextColumn(TargetKind::kZipCode, "02134"), "none",
       100 * (99000.0 - 2134) / 99000},
      {"zip capped", TextColumn(TargetKind::kZipCode, "0"), "999999", 0},
      {"inactive", inactive(TextColumn(TargetKind::kExactMatch, "Ford")), "Ford", 0},
      {"other kind", TextColumn(TargetKind::kTargetIsBest, "Ford"), "Ford", 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TextScore(c.column, c.cell), c.expected, 1e-9) << c.label;
  }
}

TEST(RowRankTest, WeightsNullsAndUnranked) {
  // The rank is the sum of score times importance divided by the sum of importances, over active
  // columns: 100 * 32 / 33 is 96.97, and the integer rank cuts it to 96. The third column is
  // inactive, so its 50 with importance 8 must not show up in the result.
  std::vector<CSearchColumn> columns(3);
  columns[0].active = true;
  columns[0].importance = 32;
  columns[1].active = true;
  columns[1].importance = 1;
  columns[2].active = false;
  columns[2].importance = 8;
  struct Case {
    const char* label;
    int nullScore1;
    std::vector<double> scores;
    double rank;
    int integerRank;
  } cases[] = {
      {"weighted mean", 0, {100, 0, 50}, 100.0 * 32 / 33, 96},
      {"null left out", -1, {80, kNullScore, 0}, 80, 80},
      {"null counts as 0", 0, {80, kNullScore, 0}, 80.0 * 32 / 33, 77},
      {"null counts as its score", 50, {80, kNullScore, 0}, (80.0 * 32 + 50) / 33, 79},
  };
  for (const Case& c : cases) {
    // A null score of -1 takes the column out of both sums, giving 80 * 32 / 32 = 80. Another
    // value stands in for the missing score, so 50 gives (2560 + 50) / 33 = 79.09.
    columns[1].nullScore = c.nullScore1;
    const RowRank r = ComputeRowRank(columns, c.scores.data());
    EXPECT_NEAR(r.rank, c.rank, 1e-9) << c.label;
    EXPECT_EQ(r.integerRank, c.integerRank) << c.label;
  }
  // With both active columns left out there is no weight to divide by, and the row comes back
  // unranked as -1. The same holds further down when no column is active, whatever the scores are.
  columns[0].nullScore = -1;
  columns[1].nullScore = -1;
  const double nulls[] = {kNullScore, kNullScore, 0};
  EXPECT_EQ(ComputeRowRank(columns, nulls).integerRank, -1);
  columns[0].active = columns[1].active = false;
  const double any[] = {100, 100, 100};
  EXPECT_EQ(ComputeRowRank(columns, any).integerRank, -1);
}

// Rows of the store carry just a rank and a fetch number here.
class RowStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store_.Begin(1, 4, 1); }
  // Uses -2 as the mark for "derive the integer rank from the rank", because -1 is a real value
  // that means unranked. Deriving cuts the fraction, so 50.7 falls into bucket 50.
  RankedRow* Row(double rank, int integerRank = -2) {
    RankedRow* row = store_.Take();
    row->rank = rank;
    row->integerRank =
        static_cast<std::int16_t>(integerRank == -2 ? static_cast<int>(rank) : integerRank);
    // Numbers start at 1 and go up with each row made, including rows the store later refuses, so
    // gaps in the expected orders are intended.
    row->fetchNumber = ++fetched_;
    return row;
  }
  // Reads the store from its first position until At returns null, giving the fetch numbers in
  // ranked order.
  std::vector<unsigned> Order() const {
    std::vector<unsigned> out;
    for (std::size_t n = 0; RankedRow* row = store_.At(n); ++n) out.push_back(row->fetchNumber);
    return out;
  }
  RowStore store_;
  unsigned fetched_ = 0;
};

TEST_F(RowStoreTest, OrderedInsertKeepsFetchOrderForEqualRanks) {
  // Bucket 50 receives five rows and is sorted by the full rank inside: 50.9, 50.7, then the three
  // 50.5 rows in the order they came.
  for (double rank : {50.5, 50.7, 50.5, 90.0, 50.5, 50.9, 0.0}) store_.OrderedInsert(Row(rank));
  // This row has the same rank 0 as the seventh one, but its integer rank of -1 places it after
  // the ranked rows.
  store_.AppendUnranked(Row(0, -1));
  EXPECT_EQ(Order(), (std::vector<unsigned>{4, 6, 2, 1, 3, 5, 7, 8}));
  EXPECT_EQ(store_.At(8), nullptr);
}

TEST_F(RowStoreTest, FullStoreInsertEvictsWeakestKeepsTies) {
  store_.OrderedInsert(Row(60.2));               // 1
  store_.OrderedInsert(Row(40.5));               // 2
  store_.OrderedInsert(Row(40.1));               // 3: the weakest
  EXPECT_TRUE(store_.FullStoreInsert(Row(70)));  // 4 evicts 3
  EXPECT_EQ(Order(), (std::vector<unsigned>{4, 1, 2}));
  EXPECT_TRUE(store_.FullStoreInsert(Row(40.0)));  // 5 ties at the lowest bucket: kept too
  EXPECT_EQ(Order(), (std::vector<unsigned>{4, 1, 2, 5}));
  RankedRow* weak = Row(39.9);  // 6 below every bucket: dropped
  // The refused row stays out of the count. The test then frees it itself, and the next Take
  // returns that same pointer.
  EXPECT_FALSE(store_.FullStoreInsert(weak));
  EXPECT_EQ(store_.totalRows(), 4u);
  // The evicted row was given back and is the next one taken.
  store_.Free(weak);
  EXPECT_EQ(store_.Take(), weak);
}

TEST_F(RowStoreTest, FullStoreInsertFollowsTheLowestBucketAsItEmpties) {
  store_.OrderedInsert(Row(80.5));                // 1
  store_.OrderedInsert(Row(30.5));                // 2: alone in the lowest bucket
  store_.OrderedInsert(Row(50.5));                // 3
  EXPECT_TRUE(store_.FullStoreInsert(Row(60)));   // 4 evicts 2; bucket 30 is empty now
  EXPECT_FALSE(store_.FullStoreInsert(Row(40)));  // 5 is below the lowest bucket left (50)
  EXPECT_TRUE(store_.FullStoreInsert(Row(55)));   // 6 evicts 3
  EXPECT_EQ(Order(), (std::vector<unsigned>{1, 4, 6}));
  // Position 1 is used twice because the rows behind a removed one move up.
  store_.Remove(store_.At(1));  // 4 out: the lowest is bucket 55
  store_.Remove(store_.At(1));  // 6 out: the lowest is bucket 80
  // 79.9 misses by its integer rank, 79 against bucket 80, while 80.1 shares the bucket and is
  // kept although it is weaker than 80.5.
  EXPECT_FALSE(store_.FullStoreInsert(Row(79.9)));
  EXPECT_TRUE(store_.FullStoreInsert(Row(80.1)));  // ties with 1 at the lowest bucket
  EXPECT_EQ(Order(), (std::vector<unsigned>{1, 8}));
  store_.Begin(1, 4, 1);  // an empty store keeps nothing by a full-store insert
  EXPECT_FALSE(store_.FullStoreInsert(Row(90)));
}

TEST_F(RowStoreTest, BestOfKeepsBestPerValue) {
  // Values live in the row buffer's first byte: 'F' Ford, 'O' Opel.
  auto make = [&](char value, double rank) {
    RankedRow* row = Row(rank);
    row->buffer[0] = static_cast<unsigned char>(value);
    return row;
  };
  auto insert = [&](RankedRow* row) {
    // The predicate tells the store which kept row holds the same value as the new one. The result
    // is 1 when the value is new, 0 when the new row replaces a weaker one, and -1 when the kept
    // row is better, as 90 is against 85.
    return store_.BestOfInsert(row,
                               [row](const RankedRow& k) { return k.buffer[0] == row->buffer[0]; });
  };
  EXPECT_EQ(insert(make('F', 80)), 1);
  EXPECT_EQ(insert(make('F', 90)), 0);
  EXPECT_EQ(insert(make('O', 70)), 1);
  EXPECT_EQ(insert(make('F', 85)), -1);
  EXPECT_EQ(Order(), (std::vector<unsigned>{2, 3}));
}

TEST(UpperMapTest, FindsKeysWhateverTheirCase) {
  UpperMap map;
  EXPECT_EQ(map.find("RED"), nullptr);
  EXPECT_TRUE(map.emplace("RED", MapXY{1, 2}).second);
  EXPECT_FALSE(map.emplace("red", MapXY{9, 9}).second);  // the first point stays
  // Enough keys to grow the table several times; bytes from 0x80 up have no case.
  for (int i = 0; i < 100; ++i) map.emplace("KEY " + std::to_string(i) + "\xC4", MapXY{i, -i});
  EXPECT_EQ(map.size(), 101u);
  // Lookups ignore ASCII case, and the x of each point is the number in its key, which shows that
  // growing the table kept keys and points together.
  for (auto [text, x] : std::vector<std::pair<std::string, int>>{
           {"RED", 1}, {"Red", 1}, {"key 0\xC4", 0}, {"Key 99\xC4", 99}, {"KEY 57\xC4", 57}}) {
    const MapXY* point = map.find(text);
    ASSERT_NE(point, nullptr) << text;
    EXPECT_EQ(point->x, x) << text;
  }
  // These are near misses: a prefix, a longer text, a number past 99, and a key without its last
  // byte. \xE4 differs from \xC4 by the bit that separates ASCII cases, yet it must not match.
  for (const char* missing : {"", "RE", "REDS", "KEY 100\xC4", "KEY 5\xE4", "KEY 5"}) {
    EXPECT_EQ(map.find(missing), nullptr) << missing;
  }
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find("RED"), nullptr);
}

TEST(BlockPoolTest, GrowsInBlocksOfAThousand) {
  BlockPool pool;
  pool.Reset(16);
  // The first thousand items fit in one block and the next Take opens a second. Release then drops
  // both blocks, although no item was given back singly.
  for (int i = 0; i < 1000; ++i) pool.Take();
  EXPECT_EQ(pool.blockCount(), 1u);
  pool.Take();
  EXPECT_EQ(pool.blockCount(), 2u);
  pool.Release();
  EXPECT_EQ(pool.blockCount(), 0u);
}

}  // namespace
}  // namespace zelto
