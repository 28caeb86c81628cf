// The bound arithmetic of a certified search: the level each column needs for a row to reach a
// rank, with weights, NULL scores and inactive columns, and the condition that holds those rows.
#include "engine/certified_preselect.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/row_rank.h"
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
  const ConditionStyle plain;
  struct Case {
    const char* label;
    double rank;
    const char* text;
  } cases[] = {
      // Levels 80 on both: |A - 100| <= 40, |B - 50| <= 40; some column at 90 or above.
      {"both columns bounded", 90,
       "(A >= 60 AND A <= 140) AND (B >= 10 AND B <= 90) AND ((A >= 80 AND A <= 120) OR "
       "(B >= 30 AND B <= 70))"},
      // Levels 0: nothing but the clause that one column reaches 50.
      {"no single column bounded", 50, "((A >= 0 AND A <= 200) OR (B >= 0 AND B <= 150))"},
      {"rank 0 bounds nothing", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowsReachingRank(columns, types, c.rank, 91, plain).text, c.text) << c.label;
  }

  // A column without an inverse (big integers are scored as text) leaves out the clause.
  const std::vector<int> withBig = {sqltype::kInteger, sqltype::kBigint, sqltype::kInteger};
  EXPECT_EQ(RowsReachingRank(columns, withBig, 90, 91, plain).text, "(A >= 60 AND A <= 140)");

  // NULL cells that leave the column out reach any level.
  columns[1].nullScore = -1;
  EXPECT_EQ(RowsReachingRank(columns, withBig, 90, 91, plain).text, "(A >= 60 AND A <= 140)");
  EXPECT_EQ(RowsReachingRank(columns, types, 90, 91, plain).text,
            "(A >= 60 AND A <= 140) AND ((B >= 10 AND B <= 90) OR B IS NULL) AND ((A >= 80 AND "
            "A <= 120) OR ((B >= 30 AND B <= 70) OR B IS NULL))");
}

TEST(CertifiedPreselectTest, OnlyTheMostSelectiveConditionUsesAnIndex) {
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
  columns[1].exponent = 4.0;  // B's condition is narrower
  const std::vector<int> types = {sqltype::kInteger, sqltype::kInteger};
  ConditionStyle steer;
  steer.steerIndexes = true;
  // Levels 80: A within 40 of its target (2/5 of the rows), B within 10.9 (about a tenth).
  RowCondition reach = RowsReachingRank(columns, types, 90, 91, steer);
  EXPECT_EQ(reach.text,
            "(+A >= 60 AND +A <= 140) AND (B >= 90 AND B <= 110) AND ((+A >= 80 AND +A <= 120) "
            "OR (+B >= 95 AND +B <= 105))");
  EXPECT_TRUE(reach.indexed);
  EXPECT_NEAR(reach.estimatedShare, 0.4 * 0.1086, 2e-3);
  // Wide conditions use none.
  reach = RowsReachingRank(columns, types, 75, 91, steer);
  EXPECT_FALSE(reach.indexed);
  EXPECT_EQ(reach.text.find("(A"), std::string::npos) << reach.text;
  EXPECT_EQ(reach.text.find("(B"), std::string::npos) << reach.text;
  // The hopeful rank for about 200 of 2000 rows: the highest rank whose rows are estimated at 200
  // or more.
  const double hopeful = HopefulRank(columns, types, 91, 200, 2000);
  EXPECT_GT(hopeful, 50);
  EXPECT_GE(RowsReachingRank(columns, types, hopeful, 91, steer).estimatedShare, 0.1);
  EXPECT_LT(RowsReachingRank(columns, types, hopeful + 0.5, 91, steer).estimatedShare, 0.1);
}

}  // namespace
}  // namespace zelto
