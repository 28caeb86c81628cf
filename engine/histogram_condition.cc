#include "engine/histogram_condition.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/closeness_score.h"
#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "engine/text_score.h"
#include "text/number_text.h"

namespace zelto {

namespace {

// How a column's values are placed on the line that its closeness scores are measured on; the
// same figures the row scoring takes from a cell.
enum class Scale {
  kNumber,       // numeric cells: the number
  kZip,          // zip codes held as text: the leading number, scored by zip-code distance
  kDay,          // dates: the day number
  kClock,        // times: seconds of the local clock
  kDayAndClock,  // date-times with a time in the target: day number plus the fraction of the day
  kUnscored,     // date or time cells of a column whose data type is not a date or time
};

Scale ScaleOf(const CSearchColumn& column) {
  if (sqltype::IsCharacterType(static_cast<std::int16_t>(column.sqlType))) return Scale::kZip;
  if (!sqltype::IsDateTimeType(static_cast<std::int16_t>(column.sqlType))) return Scale::kNumber;
  switch (column.typeCode) {
    case kTypeDate:
      return Scale::kDay;
    case kTypeTime:
      return Scale::kClock;
    case kTypeDateTime:
      if (column.targetValue.time.day == 0) return Scale::kClock;
      return column.targetValue.time.seconds != 0 ? Scale::kDayAndClock : Scale::kDay;
    default:
      return Scale::kUnscored;
  }
}

// A value's number when it holds one: numbers as they are, texts by their leading number,
// date-times by their day number.
double PlainNumber(const SCValue& value) {
  switch (value.type) {
    case kTypeText:
    case kTypeMemo:
    case kTypeZipCode:
      return LeadingDecimal(value.text);
    case kTypeDateTime:
    case kTypeTime:
    case kTypeDate:
      return static_cast<double>(value.time.day);
    default:
      return value.number;
  }
}

double Position(Scale scale, const SCValue& value) {
  switch (scale) {
    case Scale::kNumber:
    case Scale::kZip:
      return PlainNumber(value);
    case Scale::kDay:
      return static_cast<double>(value.time.day);
    case Scale::kClock:
      return value.time.clockSeconds();
    case Scale::kDayAndClock:
      return value.time.day + value.time.clockSeconds() / 86400.0;
    case Scale::kUnscored:
      break;
  }
  return static_cast<double>(value.time.day) + value.time.clockSeconds() / 86400.0;
}

double TargetPosition(const CSearchColumn& column, Scale scale) {
  // A zip code target is read as a whole number first.
  if (scale == Scale::kZip) return std::trunc(LeadingDecimal(column.targetText));
  return Position(scale, column.targetValue);
}

// Whether bucket `b` holds the target at position `t`. Character buckets other than zip codes
// hold exactly their low value; other buckets hold low <= t < high, or t equal to both bounds.
bool Holds(const CZBucket& b, Scale scale, double t) {
  const double low = Position(scale, b.low);
  if (b.isCharacterBucket() && b.kind() != TargetKind::kZipCode) return t == low;
  const double high = Position(scale, b.high);
  return (t >= low && t < high) || (t == low && t == high);
}

std::int32_t ClampCount(std::int64_t sum) {
  return sum > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                        : static_cast<std::int32_t>(sum);
}

std::string IntegerText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<std::int64_t>(value));
  return buffer;
}

// Zip codes below 10000 keep their leading zeros: five digits.
std::string ZipText(double value) {
  if (value >= 0 && value < 10000) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%05d", static_cast<int>(value));
    return buffer;
  }
  return IntegerText(value);
}

// The lower bound as a whole number (its integer part) and the upper bound as the next whole
// number when it has a fraction.
double WholeLow(const SCValue& v) { return std::floor(PlainNumber(v)); }
double WholeHigh(const SCValue& v) { return std::ceil(PlainNumber(v)); }

// A bound of a column whose SQL type has no rule of its own, written as the value it is.
std::string ValueText(const SCValue& v) {
  switch (v.type) {
    case kTypeText:
    case kTypeMemo:
    case kTypeZipCode:
      return "'" + QuoteLiteral(v.text) + "'";
    case kTypeDateTime:
    case kTypeTime:
    case kTypeDate:
      return "{ts '" + v.time.sqlDateText() + " " + v.time.sqlTimeText() + "'}";
    default:
      return NumberText(v.number);
  }
}

}  // namespace

double BoundScore(const CSearchColumn& column, const SCValue& bound, int thresholdRank) {
  const Scale scale = ScaleOf(column);
  const double v = Position(scale, bound);
  const double t = TargetPosition(column, scale);
  const double p = column.exponent;
  switch (scale) {
    case Scale::kUnscored:
      return 0.0;
    case Scale::kZip:
      return ZipScore(v - t, p);
    case Scale::kNumber: {
      const double lo = Position(scale, column.minimum);
      const double hi = Position(scale, column.maximum);
      if (v < lo || v > hi) return 0.0;
      return ClosenessScore(v, t, p, lo, hi, column.rangeWidth, column.kind, thresholdRank);
    }
    case Scale::kDay:
    case Scale::kDayAndClock: {
      const double range = column.rangeWidth > 0 ? column.rangeWidth : 3652.0;
      return ClosenessScore(v, t, p, column.minimum.time.day, column.maximum.time.day, range,
                            column.kind, thresholdRank);
    }
    case Scale::kClock:
      if (column.typeCode == kTypeDateTime) {
        return ClosenessScore(v, t, p, column.minimum.time.day, column.maximum.time.day, 86400.0,
                              column.kind, thresholdRank);
      }
      return ClosenessScore(v, t, p, column.minimum.time.clockSeconds(),
                            column.maximum.time.clockSeconds(), 86400.0, column.kind,
                            thresholdRank);
  }
  return 0.0;
}

std::string RangeConditionText(const CSearchColumn& column, const CZHistogram& histogram,
                               std::size_t low, std::size_t high) {
  const SCValue& lo = histogram.bucket(low).low;
  const SCValue& hi = histogram.bucket(high).high;
  const bool last = high + 1 == histogram.bucketCount();
  const std::string& name = column.name;
  using namespace sqltype;
  switch (column.sqlType) {
    case kChar:
    case kVarchar:
      return "(" + name + " >= '" + ZipText(WholeLow(lo)) + "' AND " + name +
             (last ? " <= '" : " < '") + ZipText(WholeHigh(hi)) + "'" + ") ";
    case kInteger:
    case kSmallint:
    case kTinyint:
      return "(" + name + " >= " + IntegerText(WholeLow(lo)) + " AND " + name +
             (last ? " <= " : " < ") + IntegerText(WholeHigh(hi)) + ") ";
    case kDate:
      return "(" + name + " >= {ts '" + lo.time.sqlDateText() + "'} AND " + name +
             (last ? " <= {ts '" : " < {ts '") + hi.time.sqlDateText() + "'}" + ") ";
    case kTime:
      return "(" + name + " >= {ts '" + lo.time.sqlTimeText() + "'} AND " + name +
             (last ? " <= {ts '" : " < {ts '") + hi.time.sqlTimeText() + "'}" + ") ";
    case kTimestamp:
      return "(" + name + " >= {ts '" + lo.time.sqlDateText() + " " + lo.time.sqlTimeText() +
             "'} AND " + name + (last ? " <= {ts '" : " < {ts '") + hi.time.sqlDateText() + " " +
             hi.time.sqlTimeText() + "'}" + ") ";
    default:
      return "(" + name + " >= " + ValueText(lo) + " AND " + name + (last ? " <= " : " < ") +
             ValueText(hi) + ") ";
  }
}

std::string ValueListConditionText(const CSearchColumn& column,
                                   const std::vector<std::string>& values) {
  if (values.empty()) return std::string();
  const std::string& name = column.name;
  std::string text;
  if (column.kind == TargetKind::kPartialMatch) {
    const std::string escape(kLikeEscape);
    text = "(" + name + " LIKE " + ContainsPattern(values[0]) + escape;
    for (std::size_t i = 1; i < values.size(); ++i) {
      text += " OR " + name + " LIKE " + ContainsPattern(values[i]) + escape;
    }
    text += ") ";
  } else {
    text = "(" + name + " IN('" + QuoteLiteral(values[0]) + "'";
    for (std::size_t i = 1; i < values.size(); ++i) text += ", '" + QuoteLiteral(values[i]) + "'";
    text += ")) ";
  }
  return text;
}

std::string TextCountCondition(const CSearchColumn& column) {
  if (column.kind == TargetKind::kPartialMatch) {
    return column.name + " LIKE " + ContainsPattern(column.targetText) + std::string(kLikeEscape);
  }
  return column.name + " IN('" + QuoteLiteral(column.targetText) + "')";
}

std::string AnyCaseTextCountCondition(const CSearchColumn& column) {
  // The database folds both sides with the same function, as the row scoring compares the
  // upper-cased cell with the upper-cased target; a target outside ASCII is folded alike on both.
  const std::string upperName = "UPPER(" + column.name + ")";
  if (column.kind == TargetKind::kPartialMatch) {
    return upperName + " LIKE UPPER(" + ContainsPattern(column.targetText) + ")" +
           std::string(kLikeEscape);
  }
  return upperName + " IN(UPPER('" + QuoteLiteral(column.targetText) + "'))";
}

ColumnCondition FirstRangeCondition(const CSearchColumn& column, CZHistogram& histogram,
                                    std::int64_t wanted, int thresholdRank) {
  histogram.takenLow = -1;
  histogram.takenHigh = -1;
  histogram.lastCondition.clear();
  const std::size_t n = histogram.bucketCount();
  if (n == 0) return {};
  const Scale scale = ScaleOf(column);
  const std::size_t lastIndex = n - 1;

  std::size_t start = 0;
  if (column.kind == TargetKind::kMoreIsBest) {
    start = lastIndex;
  } else if (column.kind == TargetKind::kLessIsBest) {
    start = 0;
  } else {
    const double t = TargetPosition(column, scale);
    bool found = false;
    for (std::size_t i = 0; i < n && !found; ++i) {
      if (Holds(histogram.bucket(i), scale, t)) {
        start = i;
        found = true;
      }
    }
    if (!found) {
      if (column.minimum.isNull != 1 && t <= Position(scale, column.minimum)) {
        start = 0;
      } else if (column.maximum.isNull != 1 && t >= Position(scale, column.maximum)) {
        start = lastIndex;
      } else {
        return {};
      }
    }
  }

  std::size_t low = start, high = start;
  std::int64_t sum = histogram.bucket(start).rowCount;
  while (sum < wanted) {
    if (low == 0 && high == lastIndex) return {};  // every bucket together holds too few rows
    if (low > 0) sum += histogram.bucket(--low).rowCount;
    if (high < lastIndex) sum += histogram.bucket(++high).rowCount;
  }

  histogram.takenLow = static_cast<int>(low);
  histogram.takenHigh = static_cast<int>(high);
  // The cutoff is the score at the edge the range grows from.
  bool lowEdge = true;
  if (column.kind == TargetKind::kLessIsBest) {
    lowEdge = false;
  } else if (column.kind != TargetKind::kMoreIsBest) {
    lowEdge = low != 0;
  }
  const SCValue& edge = lowEdge ? histogram.bucket(low).low : histogram.bucket(high).high;
  histogram.cutoff = BoundScore(column, edge, thresholdRank);

  ColumnCondition result;
  result.text = RangeConditionText(column, histogram, low, high);
  result.count = ClampCount(sum);
  histogram.lastCondition = result.text;
  return result;
}

ColumnCondition WidenRangeCondition(const CSearchColumn& column, CZHistogram& histogram,
                                    int thresholdRank) {
  const std::size_t n = histogram.bucketCount();
  if (histogram.takenLow < 0 || histogram.takenHigh < 0 || n == 0) {
    histogram.lastCondition.clear();
    return {std::string(), 1};
  }
  std::size_t low = static_cast<std::size_t>(histogram.takenLow);
  std::size_t high = static_cast<std::size_t>(histogram.takenHigh);
  const std::size_t lastIndex = n - 1;
  auto coversAll = [&] { return low == 0 && high >= lastIndex; };
  if (!coversAll()) {
    int score = 0;
    while (true) {
      if (low > 0) --low;
      if (high < lastIndex) ++high;
      const SCValue& edge = low > 0 ? histogram.bucket(low).low : histogram.bucket(high).high;
      score = static_cast<int>(std::trunc(BoundScore(column, edge, thresholdRank)));
      if (score < 0 || score < histogram.cutoff - histogram.step || coversAll()) break;
    }
    histogram.cutoff = score;
  }
  histogram.takenLow = static_cast<int>(low);
  histogram.takenHigh = static_cast<int>(high);
  if (coversAll()) {
    histogram.lastCondition.clear();
    return {std::string(), 1};
  }
  ColumnCondition result;
  result.text = RangeConditionText(column, histogram, low, high);
  histogram.lastCondition = result.text;
  return result;
}

void GroupBucketsByScore(const CSearchColumn& column, CZHistogram& histogram) {
  for (auto& bucket : histogram.buckets) {
    const int score = static_cast<int>(std::trunc(TextScore(column, bucket->low.text)));
    bucket->workingScore = score;
    bucket->workingGroup = std::clamp(score, 0, 100);
  }
}

namespace {

// Appends the values of the buckets grouped at `level` and returns their rows.
std::int64_t TakeLevel(const CZHistogram& histogram, int level, std::vector<std::string>& values) {
  std::int64_t rows = 0;
  for (const auto& bucket : histogram.buckets) {
    if (bucket->workingGroup != level) continue;
    rows += bucket->rowCount;
    values.push_back(bucket->low.text);
  }
  return rows;
}

}  // namespace

ColumnCondition FirstValueListCondition(const CSearchColumn& column, CZHistogram& histogram,
                                        std::int64_t wanted) {
  std::vector<std::string> values;
  std::int64_t sum = 0;
  int level = 100;
  for (; level >= 0; --level) {
    sum += TakeLevel(histogram, level, values);
    if (sum >= wanted) break;
  }
  histogram.cutoff = std::max(level, 0);
  ColumnCondition result;
  result.text = ValueListConditionText(column, values);
  result.count = result.text.empty() ? 0 : ClampCount(sum);
  histogram.lastCondition = result.text;
  return result;
}

ColumnCondition WidenValueListCondition(const CSearchColumn& column, CZHistogram& histogram) {
  if (histogram.cutoff < 1) return {histogram.lastCondition, 1};
  const int cutoff = static_cast<int>(histogram.cutoff);
  std::vector<std::string> values;
  for (int level = 100; level >= cutoff; --level) TakeLevel(histogram, level, values);
  int lastTaken = cutoff;
  for (int level = cutoff - 1; level >= cutoff - histogram.step && level > 0; --level) {
    TakeLevel(histogram, level, values);
    lastTaken = level;
  }
  const bool reachedZero = lastTaken - 1 <= 0;
  histogram.cutoff = reachedZero ? -1 : lastTaken - 1;
  ColumnCondition result;
  result.text = ValueListConditionText(column, values);
  result.count = reachedZero ? 1 : 0;
  histogram.lastCondition = result.text;
  return result;
}

}  // namespace zelto
