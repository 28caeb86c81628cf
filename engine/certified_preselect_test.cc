// The bound arithmetic of a certified search: the level each column needs for a row to reach a
// rank, with weights, NULL scores and inactive columns, and the condition that holds those rows.
#include "engine/certified_preselect.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/row_rank.h"
#include "engine/score_bounds.h"
#include "engine/search_column_fixture.h"
#include "engine/sql_types.h"

namespace zelto {
namespace {

CSearchColumn Column(const char* name, int importance, bool active = true) {
  CSearchColumn c =
      testing::NumericColumn(name, sqltype::kInteger, TargetKind::kTargetIsBest, 100, 0, 200);
  c.active = active;
  c.importance = importance;
  return c;
}

// The score of an integer cell of a numeric column.
double ColumnScore(const CSearchColumn& c, int value) {
  return ScoreAtPosition(c, CurveOf(c, sqltype::kInteger), value, 91);
}

// The points that the band sum gives a cell of column `name` (-1: NULL), read back from the
// condition's text "(CASE WHEN name IS NULL THEN p WHEN (name >= lo AND name <= hi) THEN p ...
// ELSE p END)".
double BandTop(const std::string& sum, const std::string& name, int value) {
  const std::string head = "(CASE WHEN " + name + " IS NULL THEN ";
  std::size_t at = sum.find(head);
  if (at == std::string::npos) return 100.0;  // no bands: counted in full
  at += head.size();
  if (value < 0) return std::stod(sum.substr(at));
  const std::size_t end = sum.find(" END)", at);
  std::size_t when = sum.find(" WHEN (", at);
  while (when != std::string::npos && when < end) {
    const std::size_t low = sum.find(" >= ", when) + 4;
    const std::size_t high = sum.find(" <= ", low) + 4;
    const std::size_t then = sum.find(" THEN ", high) + 6;
    if (value >= std::stod(sum.substr(low)) && value <= std::stod(sum.substr(high))) {
      return std::stod(sum.substr(then));
    }
    when = sum.find(" WHEN (", then);
  }
  return std::stod(sum.substr(sum.find(" ELSE ", at) + 6));
}

TEST(CertifiedPreselectTest, LevelsForRankWithWeights) {
  const std::vector<CSearchColumn> columns = {Column("A", 16), Column("B", 8),
                                              Column("C", 32, false)};
  struct Case {
    double rank;
    std::vector<double> levels;
  } cases[] = {
      {90, {85, 70, 0}},     // W = 24: (90*24 - 8*100) / 16 and (90*24 - 16*100) / 8
      {100, {100, 100, 0}},  // a perfect rank needs a perfect score everywhere
      {50, {25, -50, 0}},    // a light column may score anything
      {0, {-50, -200, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> levels = LevelsForRank(columns, c.rank);
    ASSERT_EQ(levels.size(), c.levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      EXPECT_DOUBLE_EQ(levels[i], c.levels[i]) << "rank " << c.rank << " column " << i;
    }
  }
}

// Whatever the scores and NULL cells of a row, a rank of at least s means a score of at least the
// level on every column that counts.
TEST(CertifiedPreselectTest, EveryRowReachingTheRankMeetsEveryLevel) {
  std::vector<CSearchColumn> columns = {Column("A", 32), Column("B", 1), Column("C", 8),
                                        Column("D", 16, false)};
  columns[1].nullScore = -1;  // a NULL leaves the column out
  columns[2].nullScore = 30;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> score(0.0, 100.0);
  std::uniform_int_distribution<int> nullCell(0, 9);
  for (double s : {40.0, 75.5, 90.0, 97.0}) {
    const std::vector<double> levels = LevelsForRank(columns, s);
    for (int n = 0; n < 20000; ++n) {
      double scores[4];
      for (double& x : scores) x = nullCell(random) == 0 ? kNullScore : 70.0 + score(random) * 0.3;
      const RowRank rank = ComputeRowRank(columns, scores);
      if (rank.integerRank < 0 || rank.rank < s) continue;
      for (std::size_t i = 0; i < 3; ++i) {
        double x = scores[i];
        if (x == kNullScore) {
          if (columns[i].nullScore == -1) continue;
          x = columns[i].nullScore;
        }
        ASSERT_GE(x, levels[i] - 1e-9) << "s " << s << " column " << i;
      }
    }
  }
}

TEST(CertifiedPreselectTest, ConditionOfTheRowsReachingARank) {
  std::vector<CSearchColumn> columns = {Column("A", 16), Column("B", 16), Column("C", 8, false)};
  columns[1].targetValue.setNumber(50);
  const std::vector<int> types = {sqltype::kInteger, sqltype::kInteger, sqltype::kInteger};
  ConditionStyle levelsAlone;
  levelsAlone.bandSum = false;
  struct Case {
    const char* label;
    double rank;
    const char* text;
  } cases[] = {
      // Levels 80 on both: |A - 100| <= 40, |B - 50| <= 40; some column at 90 or above.
      {"both columns bounded", 90,
       "(B >= 10 AND B <= 90) AND (A >= 60 AND A <= 140) AND ((A >= 80 AND A <= 120) OR "
       "(B >= 30 AND B <= 70))"},
      // Levels 0: nothing but the clause that one column reaches 50.
      {"no single column bounded", 50, "((A >= 0 AND A <= 200) OR (B >= 0 AND B <= 150))"},
      {"rank 0 bounds nothing", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowsReachingRank(columns, types, c.rank, 91, levelsAlone).text, c.text) << c.label;
  }

  // A column without an inverse (big integers are scored as text) leaves out the clause.
  const std::vector<int> withBig = {sqltype::kInteger, sqltype::kBigint, sqltype::kInteger};
  EXPECT_EQ(RowsReachingRank(columns, withBig, 90, 91, levelsAlone).text, "(A >= 60 AND A <= 140)");

  // NULL cells that leave the column out reach any level.
  columns[1].nullScore = -1;
  EXPECT_EQ(RowsReachingRank(columns, withBig, 90, 91, levelsAlone).text, "(A >= 60 AND A <= 140)");
  EXPECT_EQ(RowsReachingRank(columns, types, 90, 91, levelsAlone).text,
            "((B >= 10 AND B <= 90) OR B IS NULL) AND (A >= 60 AND A <= 140) AND ((A >= 80 AND "
            "A <= 120) OR ((B >= 30 AND B <= 70) OR B IS NULL))");
}

// The sum of the bands' best scores: a text column scores 100 or 0, so it has one band, and a cell
// outside it scores below the column's level; a NULL cell counts at its null score, or in full
// when it leaves the column out.
TEST(CertifiedPreselectTest, SumOfTheBandsBestScores) {
  CSearchColumn colour = testing::TextTargetColumn("COLOUR", TargetKind::kExactMatch, "Red", 0);
  CSearchColumn make = testing::TextTargetColumn("MAKE", TargetKind::kExactMatch, "Audi", 0);
  colour.importance = 8;
  make.importance = 24;
  make.nullScore = -1;
  const std::vector<CSearchColumn> columns = {colour, make};
  const std::vector<int> types = {sqltype::kVarchar, sqltype::kVarchar};
  // Rank 80 of 100 needs COLOUR at 20 or more (5 of its 25 points) and MAKE at 73.3 (55 of 75).
  EXPECT_EQ(
      RowsReachingRank(columns, types, 80, 91, ConditionStyle{}).text,
      "(UPPER(COLOUR) IN(UPPER('Red'))) AND ((UPPER(MAKE) IN(UPPER('Audi'))) OR MAKE IS NULL) "
      "AND ((CASE WHEN COLOUR IS NULL THEN 0 WHEN (UPPER(COLOUR) IN(UPPER('Red'))) THEN 25 "
      "ELSE 5 END) + (CASE WHEN MAKE IS NULL THEN 75 WHEN (UPPER(MAKE) IN(UPPER('Audi'))) "
      "THEN 75 ELSE 55 END)) >= 79.999999 AND ((UPPER(COLOUR) IN(UPPER('Red'))) OR "
      "((UPPER(MAKE) IN(UPPER('Audi'))) OR MAKE IS NULL))");
}

// Whatever the cells, a row whose rank reaches s lies in the bands whose sum reaches s; the bands
// hold few rows more.
TEST(CertifiedPreselectTest, TheBandsHoldEveryRowReachingTheRank) {
  std::vector<CSearchColumn> columns = {Column("A", 32), Column("B", 16), Column("C", 8)};
  columns[1].exponent = 0.5;
  columns[2].kind = TargetKind::kMoreIsBest;
  columns[2].nullScore = -1;
  const std::vector<int> types = {sqltype::kInteger, sqltype::kInteger, sqltype::kInteger};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> cell(0, 200);
  std::uniform_int_distribution<int> nullCell(0, 19);
  for (double s : {60.0, 85.0, 93.5, 99.0}) {
    const RowCondition reach = RowsReachingRank(columns, types, s, 91, ConditionStyle{});
    const std::string sum = reach.text.substr(reach.text.find("((CASE"));
    ASSERT_NE(sum.find(") >= "), std::string::npos) << reach.text;
    const double needed = std::stod(sum.substr(sum.find(") >= ") + 5));
    int reaching = 0, inBands = 0;
    for (int n = 0; n < 20000; ++n) {
      int values[3];
      double scores[3];
      double sumOfTops = 0;
      for (std::size_t i = 0; i < 3; ++i) {
        values[i] = nullCell(random) == 0 ? -1 : cell(random);
        scores[i] = values[i] < 0 ? kNullScore : ColumnScore(columns[i], values[i]);
        sumOfTops += BandTop(sum, columns[i].name, values[i]);
      }
      const RowRank rank = ComputeRowRank(columns, scores);
      const bool bands = sumOfTops >= needed;
      inBands += bands;
      if (rank.integerRank < 0 || rank.rank < s) continue;
      ++reaching;
      ASSERT_TRUE(bands) << "s " << s << " cells " << values[0] << " " << values[1] << " "
                         << values[2];
    }
    EXPECT_LE(inBands, 3 * reaching + 60) << "s " << s;
  }
}

// On SQLite the condition the index reads fastest keeps its index, when reading it is faster
// than reading the table; every other condition is kept from an index.
TEST(CertifiedPreselectTest, OnlyTheFastestConditionUsesAnIndex) {
  std::vector<CSearchColumn> columns = {Column("A", 16), Column("B", 16)};
  CZHistogram a, b;
  for (int low = 0; low < 200; low += 10) {
    for (CZHistogram* h : {&a, &b}) {
      auto bucket = std::make_unique<CZBucket>();
      bucket->sqlType = sqltype::kInteger;
      bucket->low = SCValue(static_cast<double>(low));
      bucket->high = SCValue(static_cast<double>(low + 10));
      bucket->rowCount = 100;
      h->buckets.push_back(std::move(bucket));
    }
  }
  columns[0].histogram = &a;
  columns[1].histogram = &b;
  columns[1].exponent = 16.0;  // B's condition is narrower: 2.8 either side at level 80
  const std::vector<int> types = {sqltype::kInteger, sqltype::kInteger};
  ConditionStyle steer;
  steer.dialect = SqlDialect::kSqlite;
  steer.bandSum = false;
  struct Case {
    const char* label;
    double rank;
    std::vector<bool> indexed;
    const char* text;
  } cases[] = {
      // Levels 80: A within 40 of its target (2/5 of the rows), B within 2.8 (1/36).
      {"the narrow range",
       90,
       {},
       "(B >= 98 AND B <= 102) AND (+A >= 60 AND +A <= 140) AND ((+A >= 80 AND +A <= 120) OR "
       "(+B >= 99 AND +B <= 101))"},
      {"no index on it",
       90,
       {true, false},
       "(+B >= 98 AND +B <= 102) AND (+A >= 60 AND +A <= 140) AND ((+A >= 80 AND +A <= 120) OR "
       "(+B >= 99 AND +B <= 101))"},
      // Levels 50: B within 8.5 of its target, a range too wide for an index.
      {"wide ranges use none",
       75,
       {},
       "(+B >= 92 AND +B <= 108) AND (+A >= 0 AND +A <= 200) AND ((+A >= 50 AND +A <= 150) OR "
       "(+B >= 97 AND +B <= 103))"},
  };
  for (const Case& c : cases) {
    steer.indexed = c.indexed;
    const RowCondition reach = RowsReachingRank(columns, types, c.rank, 91, steer);
    EXPECT_EQ(reach.text, c.text) << c.label;
    EXPECT_EQ(reach.indexed, reach.text.rfind("(B", 0) == 0) << c.label;
  }

  // A list of texts is read in table order: a tenth of the table through an index is faster. The
  // index reads the texts that start with a spelling of the target's first two letters.
  CSearchColumn make = testing::TextTargetColumn("MAKE", TargetKind::kExactMatch, "Audi", 0);
  CZHistogram makes;
  for (const char* value :
       {"Audi", "BMW", "Fiat", "Ford", "Opel", "Seat", "Skoda", "Volvo", "Kia", "Mini"}) {
    auto bucket = std::make_unique<CZBucket>();
    bucket->sqlType = sqltype::kVarchar;
    bucket->low = SCValue(std::string(value));
    bucket->high = bucket->low;
    bucket->rowCount = 200;
    makes.buckets.push_back(std::move(bucket));
  }
  make.histogram = &makes;
  steer.indexed = {};
  const RowCondition reach =
      RowsReachingRank({columns[0], make}, {sqltype::kInteger, sqltype::kVarchar}, 90, 91, steer);
  EXPECT_TRUE(reach.indexed);
  EXPECT_EQ(reach.text.rfind("(((MAKE >= 'Au' AND MAKE < 'Av') OR (MAKE >= 'au' AND MAKE < 'av') "
                             "OR (MAKE >= 'AU' AND MAKE < 'AV') OR (MAKE >= 'aU' AND MAKE < 'aV')) "
                             "AND MAKE COLLATE NOCASE IN('Audi')) AND (+A",
                             0),
            0u)
      << reach.text;
}

}  // namespace
}  // namespace zelto
