// The inverse of every scoring curve against the forward score: the value at each end of the set
// scores the level, one step outside scores below it, and no value outside the set reaches it.
#include "engine/score_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/certified_preselect.h"
#include "engine/search_column_fixture.h"
#include "engine/sql_types.h"
#include "engine/text_score.h"

namespace zelto {
namespace {

// Checks the sets from ValuesReaching two ways: by walking positions or sample cells through the
// forward score, and by comparing the SQL text of ReachingCondition with literal strings. Small
// builders make the columns, and the curve walk draws its columns from one case list. The cell
// type is handed over separately from the column, so one column can be tried as several kinds of
// cell. The same threshold rank must go to the forward score and to its inverse, or the two would
// describe different curves.
constexpr int kThreshold = 91;

CSearchColumn NumberColumn(int kind, double target, double lo, double hi, double exponent) {
  CSearchColumn c = testing::NumericColumn("PRICE", sqltype::kInteger,
                                           static_cast<TargetKind>(kind), target, lo, hi);
  c.exponent = exponent;
  return c;
}

CSearchColumn DateColumn(int kind, std::uint32_t target, std::uint32_t lo, std::uint32_t hi,
                         double exponent) {
  // The range is kept twice, as minimum and maximum and as rangeWidth, so the two must be set from
  // the same days.
  CSearchColumn c =
      testing::ActiveColumn("LISTED", kTypeDate, sqltype::kDate, static_cast<TargetKind>(kind));
  c.exponent = exponent;
  c.targetValue = SCValue(ZTime(target, 0));
  c.targetValue.setType(kTypeDate);
  c.minimum = SCValue(ZTime(lo, 0));
  c.maximum = SCValue(ZTime(hi, 0));
  // One operand is made double before subtracting; with both unsigned, a range whose end lies
  // before its start would wrap to a huge width.
  c.rangeWidth = static_cast<double>(hi) - lo;
  return c;
}

// Mirrors how a ReachingValues is meant to be read: the cells beyond the stored range are tested
// before the interval, because with beyondRange they belong to the set even where low and high
// exclude them.
bool Inside(const ReachingValues& v, double x) {
  if (v.shape == ReachingValues::Shape::kAll) return true;
  if (v.shape == ReachingValues::Shape::kNone) return false;
  if (v.beyondRange && (x < v.rangeLow || x > v.rangeHigh)) return true;
  return x >= v.low && x <= v.high;
}

struct CurveCase {
  const char* label;
  CSearchColumn column;
  int cellType;
  double level;
  // Sets both the walk, which moves half a step at a time, and the distance outside an end at
  // which the score must have dropped below the level.
  double step;  // one step of the cell values
};

// Crosses five exponents with six levels over twelve columns, 360 cases. The levels lie below, at
// and above the threshold of 91, where the one-sided curves change from one branch to the other.
std::vector<CurveCase> CurveCases() {
  std::vector<CurveCase> cases;
  // An arbitrary base day; the date ranges run 7000 days from it, with targets 3000, 6000 and 1000
  // days in.
  const std::uint32_t day0 = ZTime::JulianDay(1, 1, 2005);
  for (double p : {0.1, 0.5, 1.0, 2.0, 3.7}) {
    for (double level : {5.0, 45.5, 80.0, 91.0, 95.0, 99.9}) {
      cases.push_back(
          {"target in the middle", NumberColumn(0, 100, 0, 200, p), sqltype::kInteger, level, 1});
      // The column is still built with an integer SQL type; the kDouble cell type passed beside it
      // is what makes steps of 0.01 meaningful.
      cases.push_back(
          {"target near the top", NumberColumn(0, 190, 0, 200, p), sqltype::kDouble, level, 0.01});
      cases.push_back(
          {"more is best", NumberColumn(1, 100, 0, 200, p), sqltype::kInteger, level, 1});
      cases.push_back({"more is best, target at the minimum", NumberColumn(1, 0, 0, 200, p),
                       sqltype::kDouble, level, 0.01});
      cases.push_back({"more is best, target beyond the maximum", NumberColumn(1, 400, 0, 200, p),
                       sqltype::kInteger, level, 1});
      cases.push_back({"more is best, target below the minimum", NumberColumn(1, -50, 0, 200, p),
                       sqltype::kInteger, level, 1});
      cases.push_back(
          {"less is best", NumberColumn(2, 100, 0, 200, p), sqltype::kInteger, level, 1});
      cases.push_back({"less is best, target at the maximum", NumberColumn(2, 200, 0, 200, p),
                       sqltype::kDouble, level, 0.01});
      cases.push_back({"less is best, target at the minimum", NumberColumn(2, 0, 0, 200, p),
                       sqltype::kInteger, level, 1});
      cases.push_back({"date, target is best", DateColumn(0, day0 + 3000, day0, day0 + 7000, p),
                       sqltype::kDate, level, 1});
      cases.push_back({"date, more is best", DateColumn(1, day0 + 6000, day0, day0 + 7000, p),
                       sqltype::kDate, level, 1});
      cases.push_back({"date, less is best", DateColumn(2, day0 + 1000, day0, day0 + 7000, p),
                       sqltype::kTimestamp, level, 1});
    }
  }
  return cases;
}

TEST(ScoreBoundsTest, InverseOfEveryCurveAgainstTheForwardScore) {
  for (const CurveCase& c : CurveCases()) {
    const std::string label = std::string(c.label) + " p=" + std::to_string(c.column.exponent) +
                              " level=" + std::to_string(c.level);
    const Curve curve = CurveOf(c.column, c.cellType);
    ASSERT_NE(curve.scale, CurveScale::kNone) << label;
    const ReachingValues v = ValuesReaching(c.column, c.cellType, c.level, kThreshold);
    auto score = [&](double x) { return ScoreAtPosition(c.column, curve, x, kThreshold); };
    // A set of all values would pass the walk below without testing anything, so these columns
    // must give a real bound.
    ASSERT_NE(v.shape, ReachingValues::Shape::kAll) << label;
    // No value outside the set reaches the level (walked over and around the range).
    const double span = curve.high - curve.low;
    // Starts half a span below the range and ends half a span above it, so values outside the
    // stored range are tried too. For a range of 0 to 200 that is -100 to 300.
    for (double x = curve.low - span / 2; x <= curve.high + span / 2; x += c.step / 2) {
      if (score(x) >= c.level) {
        ASSERT_TRUE(Inside(v, x)) << label << " x=" << x << " scores " << score(x);
      }
    }
    // An empty set has no ends to test, and the walk has already failed if a position it tried
    // reached the level.
    if (v.shape == ReachingValues::Shape::kNone) continue;
    // The ends inside the range score the level (up to the hair they are widened by); one step
    // beyond them scores below it.
    for (double end : {v.low, v.high}) {
      // An infinite end, or one outside the stored range, is not a point where the curve crosses
      // the level, so it has no score to compare.
      if (!std::isfinite(end) || end < curve.low - 1e-6 || end > curve.high + 1e-6) continue;
      // Moves back into the set to undo the widening. The amount grows with the position, 6e-7 at
      // 150, and never falls below 4e-9.
      const double inward = (end == v.low ? 1 : -1) * 4e-9 * std::max(1.0, std::fabs(end));
      if (end + inward >= curve.low && end + inward <= curve.high) {
        EXPECT_GE(score(end + inward), c.level - 1e-6) << label << " end " << end;
      }
      const double outside = end == v.low ? end - c.step : end + c.step;
      const bool beyond = outside < curve.low || outside > curve.high;
      // Past the stored range a set with beyondRange takes cells whatever they score, so a low
      // score is not demanded there.
      if (!(beyond && v.beyondRange)) {
        EXPECT_LT(score(outside), c.level) << label << " outside " << outside;
      }
    }
  }
}

TEST(ScoreBoundsTest, LevelsAtOrBelowZeroBoundNothing) {
  // A level of 0 is already met by the cells outside 0 to 200, which score 0, so no condition
  // could leave out a row.
  const CSearchColumn c = NumberColumn(0, 100, 0, 200, 1);
  EXPECT_EQ(ValuesReaching(c, sqltype::kInteger, 0.0, kThreshold).shape,
            ReachingValues::Shape::kAll);
  EXPECT_EQ(ValuesReaching(c, sqltype::kInteger, -250.0, kThreshold).shape,
            ReachingValues::Shape::kAll);
  EXPECT_EQ(ReachingCondition(c, sqltype::kInteger,
                              ValuesReaching(c, sqltype::kInteger, -1, kThreshold), TermStyle{}),
            "");
}

// The one-sided numeric cases follow from the score being 91 at the target of 100. With more is
// best it climbs to 100 at the maximum of 200, so 95.5 is halfway up, at 150. With less is best it
// falls to 0 at 200, so 45.5 is halfway down, again at 150. The other end is the stored limit,
// since numbers outside the range score 0. In the case with target 190, a level of 50 allows a
// distance of 100, and 290 is cut to 200.
TEST(ScoreBoundsTest, ConditionTexts) {
  // For dates, 73.05 days before June 30 falls within April 17, and 73.05 days after it within
  // September 11, so the upper bound is written as below September 12, which also holds cells with
  // a time on the last day. At level 91 the bound is the target day itself; the small widening
  // carries it just below that day number, and rounding down to a whole day gives June 29.
  struct Case {
    const char* label;
    CSearchColumn column;
    int cellType;
    double level;
    bool withoutIndex;
    const char* text;
  } cases[] = {
      // A range width of 200: a score of 75 lies 50 from the target.
      {"integer range around the target", NumberColumn(0, 100, 0, 200, 1), sqltype::kInteger, 75,
       false, "(PRICE >= 50 AND PRICE <= 150)"},
      {"kept from the index", NumberColumn(0, 100, 0, 200, 1), sqltype::kInteger, 75, true,
       "(+PRICE >= 50 AND +PRICE <= 150)"},
      {"held within the stored range", NumberColumn(0, 190, 0, 200, 1), sqltype::kInteger, 50,
       false, "(PRICE >= 90 AND PRICE <= 200)"},
      {"more is best", NumberColumn(1, 100, 0, 200, 1), sqltype::kInteger, 95.5, false,
       "(PRICE >= 150 AND PRICE <= 200)"},
      {"less is best", NumberColumn(2, 100, 0, 200, 1), sqltype::kInteger, 45.5, false,
       "(PRICE >= 0 AND PRICE <= 150)"},
      {"date around the target",
       DateColumn(0, ZTime::JulianDay(6, 30, 2023), ZTime::JulianDay(1, 1, 2005),
                  ZTime::JulianDay(1, 1, 2025), 1),
       // 73.05 days either side (1% of 7305 days), taken as whole days.
       sqltype::kDate, 99, false, "(LISTED >= {d '2023-04-17'} AND LISTED < {d '2023-09-12'})"},
      {"date, more is best: beyond the stored range taken too",
       DateColumn(1, ZTime::JulianDay(6, 30, 2023), ZTime::JulianDay(1, 1, 2005),
                  ZTime::JulianDay(1, 1, 2025), 1),
       sqltype::kDate, 91, false,
       // (the day before the target: day numbers are widened against rounding too)
       "((LISTED >= {d '2023-06-29'}) OR likelihood(LISTED < {d '2005-01-01'}, 0.001) OR "
       "likelihood(LISTED > {d '2025-01-01'}, 0.001))"},
  };
  for (const Case& c : cases) {
    const ReachingValues v = ValuesReaching(c.column, c.cellType, c.level, kThreshold);
    // The SQLite dialect is what brings in the unary plus and likelihood(). The latter only tells
    // the query planner how rarely a term holds and does not change which rows match.
    EXPECT_EQ(
        ReachingCondition(c.column, c.cellType, v, TermStyle{SqlDialect::kSqlite, c.withoutIndex}),
        c.text)
        << c.label;
  }
}

TEST(ScoreBoundsTest, NullCellsReachWhenTheirScoreDoesOrTheyAreLeftOut) {
  CSearchColumn c = NumberColumn(0, 100, 0, 200, 1);
  // A null score of -1 leaves the column out of the rank, so such a row must stay in at any level.
  // Otherwise the null score is compared with the level like a cell's score: 60 reaches 50, 40
  // does not.
  struct Case {
    int nullScore;
    double level;
    bool reaches;
  } cases[] = {{0, 50, false}, {-1, 50, true}, {60, 50, true}, {40, 50, false}};
  for (const Case& k : cases) {
    c.nullScore = k.nullScore;
    const ReachingValues v = ValuesReaching(c, sqltype::kInteger, k.level, kThreshold);
    EXPECT_EQ(v.nullReaches, k.reaches) << k.nullScore;
    const std::string text = ReachingCondition(c, sqltype::kInteger, v, TermStyle{});
    EXPECT_EQ(text.find("PRICE IS NULL") != std::string::npos, k.reaches) << text;
  }
}

TEST(ScoreBoundsTest, ColumnsWithoutAnInverseBoundNothing) {
  // Starts as a number column and is then turned into text; the target is a string so that its
  // leading zero survives.
  CSearchColumn zip = NumberColumn(5, 2134, 0, 99999, 1);
  zip.sqlType = sqltype::kVarchar;
  zip.typeCode = kTypeZipCode;
  zip.targetValue = SCValue(std::string("02134"));
  CSearchColumn inverted = NumberColumn(0, 100, 200, 0, 1);  // stored maximum below the minimum
  CSearchColumn moreFlat = NumberColumn(1, 100, 50, 50, 1);
  struct Case {
    const char* label;
    // The last two entries bind temporaries. Brace initialisation of this plain struct keeps them
    // alive as long as the array; giving Case a constructor would leave the references dangling.
    const CSearchColumn& column;
    int cellType;
  } cases[] = {
      {"zip code held as text", zip, sqltype::kVarchar},
      {"inverted range", inverted, sqltype::kInteger},
      {"more is best on a range of one value", moreFlat, sqltype::kInteger},
      {"big integers are scored as text", NumberColumn(0, 5, 0, 9, 1), sqltype::kBigint},
      {"binary cells", NumberColumn(0, 5, 0, 9, 1), sqltype::kLongVarbinary},
  };
  for (const Case& c : cases) {
    const ReachingValues v = ValuesReaching(c.column, c.cellType, 90, kThreshold);
    EXPECT_EQ(v.shape, ReachingValues::Shape::kAll) << c.label;
    EXPECT_EQ(ReachingCondition(c.column, c.cellType, v, TermStyle{}), "") << c.label;
  }
}

// Kind 3 looks for the target inside the cell and kind 4 for the whole cell. The target is stored
// twice, as written and in upper case.
CSearchColumn TextColumn(int kind, const std::string& target) {
  CSearchColumn c;
  c.name = "MAKE";
  c.active = true;
  c.typeCode = kTypeText;
  c.sqlType = sqltype::kVarchar;
  c.kind = static_cast<TargetKind>(kind);
  c.importance = 8;
  c.exponent = 1.0;
  c.targetText = target;
  c.targetValue = SCValue(ToUpperAscii(target));
  return c;
}

// Keys must be upper case, and both containers must hold the same points. From AUDI the distances
// are 50 to BMW, 500 to FORD and 1000 to FIAT, which equals maxDistance, so the keys spread over
// the whole scale.
void AddMap(CSearchColumn& c) {
  const std::vector<std::pair<std::string, MapXY>> points = {
      {"AUDI", {0, 0}}, {"BMW", {30, 40}}, {"FORD", {300, 400}}, {"FIAT", {600, 800}}};
  for (const auto& [key, point] : points) {
    c.upperMap.emplace(key, point);
    c.upperKeys.emplace_back(key, point);
  }
  c.hasValueMap = true;
  c.maxDistance = 1000;
}

TEST(ScoreBoundsTest, TextValuesAgainstTheForwardScore) {
  // Chosen to tell the two kinds apart: "A-Audi" and "Fordson" contain a key without equalling it,
  // "bmw" differs from its key only in case, and "Opel" is not on the map.
  const std::vector<std::string> cells = {"Audi", "BMW",  "bmw",    "Ford",
                                          "Fiat", "Opel", "A-Audi", "Fordson"};
  for (int kind : {3, 4}) {
    for (bool map : {false, true}) {
      for (double level : {1.0, 50.0, 90.0, 95.0, 100.0}) {
        CSearchColumn c = TextColumn(kind, "audi");
        if (map) AddMap(c);
        const ReachingValues v = ValuesReaching(c, sqltype::kVarchar, level, kThreshold);
        const std::string label = "kind " + std::to_string(kind) + (map ? " map" : "") + " level " +
                                  std::to_string(level);
        ASSERT_TRUE(v.shape == ReachingValues::Shape::kTexts ||
                    v.shape == ReachingValues::Shape::kContaining)
            << label;
        for (const std::string& cell : cells) {
          // The texts of the set are upper case, so the cell is folded before comparing, while
          // TextScore gets it as stored.
          const std::string upper = ToUpperAscii(cell);
          bool inside = false;
          for (const std::string& t : v.texts) {
            inside = inside || (v.shape == ReachingValues::Shape::kTexts
                                    ? upper == t
                                    : upper.find(t) != std::string::npos);
          }
          const bool reaches = TextScore(c, cell) >= level;
          // Only one direction is checked, because the set may hold cells that score below the
          // level but must not miss one that reaches it.
          if (reaches) {
            EXPECT_TRUE(inside) << label << " " << cell;
          }
        }
      }
    }
  }
  // Exact: the target and the keys close enough; Ford lies at distance 500 of 1000.
  CSearchColumn exact = TextColumn(4, "Audi");
  AddMap(exact);
  EXPECT_EQ(
      ReachingCondition(exact, sqltype::kVarchar,
                        ValuesReaching(exact, sqltype::kVarchar, 50, kThreshold), TermStyle{}),
      "(UPPER(MAKE) IN(UPPER('Audi'), UPPER('BMW'), UPPER('FORD')))");
  // The quote in the target must come out doubled, or it would end the SQL literal early. The
  // expected ESCAPE character is a single backslash, doubled here only for C++.
  CSearchColumn partial = TextColumn(3, "O'Neil");
  EXPECT_EQ(
      ReachingCondition(partial, sqltype::kVarchar,
                        ValuesReaching(partial, sqltype::kVarchar, 50, kThreshold), TermStyle{}),
      "(UPPER(MAKE) LIKE UPPER('%O''Neil%') ESCAPE '\\')");
  // An exact target that matches no row scores 0 everywhere.
  CSearchColumn none = TextColumn(4, "Nobody");
  // Marks the exact target as matching no row. Without a value map nothing else can score, so the
  // set is empty at level 10 and CanScore is false.
  none.textCondition = false;
  EXPECT_EQ(ValuesReaching(none, sqltype::kVarchar, 10, kThreshold).shape,
            ReachingValues::Shape::kNone);
  EXPECT_FALSE(CanScore(none));
}

}  // namespace
}  // namespace zelto
