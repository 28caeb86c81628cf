#include "engine/score_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/cell_value.h"
#include "engine/closeness_score.h"
#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "engine/text_score.h"
#include "model/z_time.h"
#include "platform/ascii_text.h"

namespace zelto {

namespace {

// A level is lowered and an interval widened by these before they become conditions, so that
// rounding in the scores can never leave out a row that reaches.
constexpr double kLevelSlack = 1e-7;
constexpr double kPositionSlack = 1e-9;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Cells read as numbers, and those of them that hold whole numbers.
bool IsNumericCell(int type) {
  return CellKindOf(static_cast<std::int16_t>(type)) == CellKind::kNumber;
}
bool IsIntegerCell(int type) {
  return IsNumericCell(type) && sqltype::IsWholeNumberType(static_cast<std::int16_t>(type));
}

double Lower(double x, double relative) {
  return std::isfinite(x) ? x - relative * std::max(1.0, std::fabs(x)) : x;
}
double Upper(double x, double relative) {
  return std::isfinite(x) ? x + relative * std::max(1.0, std::fabs(x)) : x;
}

ReachingValues All(bool nullReaches) {
  ReachingValues out;
  out.nullReaches = nullReaches;
  return out;
}

// The positions low..high that score at least `level` (0 < level <= 100) on the column's curve,
// within the curve's range; kAll when the curve is not known to be monotone on either side of
// its best point.
ReachingValues CurveReaching(const CSearchColumn& column, const Curve& curve, double level,
                             int thresholdRank) {
  ReachingValues out;
  const double p = column.exponent;
  const double t = curve.target, lo = curve.low, hi = curve.high;
  const double share = level / 100.0;
  double from = -kInfinity, to = kInfinity;
  const TargetKind kind = column.kind;
  if (kind == TargetKind::kTargetIsBest || kind == TargetKind::kZipCode) {
    // ((R - d) / R)^p * 100 >= level  <=>  d <= R * (1 - share^(1/p)); the score depends on the
    // distance alone, inside the range and beyond it.
    if (!(curve.range > 0)) return out;
    const double reach = curve.range * (1.0 - std::pow(share, 1.0 / p));
    from = t - reach;
    to = t + reach;
  } else if (kind == TargetKind::kMoreIsBest || kind == TargetKind::kLessIsBest) {
    const double u = thresholdRank * 0.01;
    if (!(u > 0.0 && u < 1.0) || !(lo < hi)) return out;
    if (kind == TargetKind::kMoreIsBest) {
      // Rising from 0 at the minimum to the threshold at the target, then to 100 at the maximum.
      double a = kInfinity;
      if (share <= u) {
        a = t > lo ? lo + (t - lo) * std::pow(share / u, 1.0 / p) : lo;
      } else if (hi > t) {
        a = t + (hi - t) * std::pow((share - u) / (1.0 - u), p);
      }
      from = std::max(a, lo);
      to = hi;
    } else {
      // Falling from 100 at the minimum to the threshold at the target, then to 0 at the maximum.
      double b = -kInfinity;
      if (share <= u) {
        b = t < hi ? t + (hi - t) * (1.0 - std::pow(share / u, 1.0 / p)) : hi;
      } else if (t > lo) {
        b = t - (t - lo) * std::pow((share - u) / (1.0 - u), p);
      }
      from = lo;
      to = std::min(b, hi);
    }
    if (!curve.limitedToRange) {
      // Beyond the stored range (dates) the curve's extension is taken whatever it gives.
      out.beyondRange = true;
      out.rangeLow = lo;
      out.rangeHigh = hi;
      if (kind == TargetKind::kMoreIsBest) to = kInfinity;
      if (kind == TargetKind::kLessIsBest) from = -kInfinity;
    }
  } else {
    return out;  // other kinds score 0 (no level above 0 is reached; left unbounded all the same)
  }
  if (std::isnan(from) || std::isnan(to)) return ReachingValues{};
  if (curve.limitedToRange) {
    from = std::max(from, lo);
    to = std::min(to, hi);
  }
  out.shape = ReachingValues::Shape::kInterval;
  out.low = Lower(from, kPositionSlack);
  out.high = Upper(to, kPositionSlack);
  if (out.low > out.high && !out.beyondRange) out.shape = ReachingValues::Shape::kNone;
  return out;
}

ReachingValues TextReaching(const CSearchColumn& column, double level) {
  ReachingValues out;
  const std::string& t = column.targetValue.text;
  const TargetKind kind = column.kind;
  if (kind != TargetKind::kPartialMatch && kind != TargetKind::kExactMatch) return out;
  if (kind == TargetKind::kExactMatch && !column.textCondition) {
    out.shape = ReachingValues::Shape::kNone;
    return out;
  }
  out.shape = kind == TargetKind::kExactMatch ? ReachingValues::Shape::kTexts
                                              : ReachingValues::Shape::kContaining;
  const MapXY* target = column.hasValueMap ? column.FindTargetPoint() : nullptr;
  if (column.hasValueMap && column.operatorSet) {
    if (column.operatorCode != 0) return ReachingValues{};  // "not equal" has no short form
    out.texts.push_back(t);
    return out;
  }
  if (target == nullptr) {
    out.texts.push_back(t);
    return out;
  }
  // The target itself (an equal cell scores 100 even when it is no key), then every key whose
  // distance to the target still allows the level.
  if (kind == TargetKind::kExactMatch) out.texts.push_back(t);
  for (const auto& [key, point] : column.upperKeys) {
    if (kind == TargetKind::kExactMatch && key == t) continue;
    const double score =
        BoundedScore(MapPointScore(point, *target, column.maxDistance, column.exponent));
    if (score >= level) out.texts.push_back(key);
  }
  if (out.texts.empty()) out.shape = ReachingValues::Shape::kNone;
  return out;
}

std::string DayLiteral(double day) {
  int y = 0, m = 0, d = 0;
  ZTime::CalendarDate(static_cast<std::uint32_t>(day), y, m, d);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "{d '%04d-%02d-%02d'}", y, m, d);
  return buffer;
}

std::string ClockLiteral(double seconds) {
  const int s = static_cast<int>(std::clamp(seconds, 0.0, 86399.0));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "{t '%02d:%02d:%02d'}", s / 3600, s / 60 % 60, s % 60);
  return buffer;
}

// Day numbers that SQL can write: from year 1 to 9999.
constexpr double kFirstWritableDay = 1721426;  // 0001-01-01
constexpr double kLastWritableDay = 5373484;   // 9999-12-31

void AppendTerm(std::string& text, const std::string& term, const char* joiner) {
  if (!text.empty()) text += joiner;
  text += term;
}

// The interval (and the values beyond the range) as comparisons of `name`; empty when it takes
// every non-NULL value. With `rareBeyond` the values beyond the range are marked as rare for
// SQLite's planner (likelihood), which otherwise takes an open range for a quarter of the table
// and would read the whole table rather than three ranges of an index.
std::string IntervalText(const std::string& name, int cellType, const ReachingValues& v,
                         bool rareBeyond) {
  using namespace sqltype;
  double low = v.low, high = v.high;
  // Bounds written as `name >= low` and `name < high`, or `name <= high` when `inclusive`.
  auto write = [&](const std::string& lowText, const std::string& highText, bool hasLow,
                   bool hasHigh, const char* highOperator) {
    if (low > high || low == kInfinity || high == -kInfinity) return std::string("1 = 0");
    std::string text;
    if (hasLow) AppendTerm(text, name + " >= " + lowText, " AND ");
    if (hasHigh) AppendTerm(text, name + highOperator + highText, " AND ");
    return text;
  };
  std::string inside;
  std::vector<std::string> beyond;
  if (IsNumericCell(cellType)) {
    if (cellType == kReal) low = Lower(low, 1e-6), high = Upper(high, 1e-6);
    if (IsIntegerCell(cellType)) low = std::ceil(low), high = std::floor(high);
    inside =
        write(NumberText(low), NumberText(high), std::isfinite(low), std::isfinite(high), " <= ");
  } else if (cellType == kDate || cellType == kTimestamp) {
    // Whole days: a cell reaches when some time of its day does (the day of a position p is at
    // least floor(low) and at most floor(high)).
    if (low < kFirstWritableDay) low = -kInfinity;
    if (high >= kLastWritableDay) high = kInfinity;
    low = std::floor(low), high = std::floor(high);
    inside = write(std::isfinite(low) ? DayLiteral(low) : "",
                   std::isfinite(high) ? DayLiteral(high + 1) : "", std::isfinite(low),
                   std::isfinite(high), " < ");
    if (v.beyondRange) {
      if (v.rangeLow >= kFirstWritableDay) beyond.push_back(name + " < " + DayLiteral(v.rangeLow));
      if (v.rangeHigh < kLastWritableDay) beyond.push_back(name + " > " + DayLiteral(v.rangeHigh));
    }
  } else if (cellType == kTime) {
    low = std::ceil(low), high = std::floor(high);
    inside = write(std::isfinite(low) ? ClockLiteral(low) : "",
                   std::isfinite(high) ? ClockLiteral(high) : "", low > 0, high < 86399, " <= ");
    if (v.beyondRange) {
      if (v.rangeLow > 0) beyond.push_back(name + " < " + ClockLiteral(std::ceil(v.rangeLow)));
      if (v.rangeHigh < 86399) {
        beyond.push_back(name + " > " + ClockLiteral(std::floor(v.rangeHigh)));
      }
    }
  } else {
    return std::string();
  }
  if (inside.empty()) return std::string();  // the interval takes every value
  if (beyond.empty()) return inside;
  std::string text = "(" + inside + ")";
  for (const std::string& b : beyond) {
    text += rareBeyond ? " OR likelihood(" + b + ", 0.001)" : " OR " + b;
  }
  return text;
}

// Whether `text` holds `upper` (upper case) when its ASCII letters are upper-cased.
bool ContainsIgnoreCase(std::string_view text, std::string_view upper) {
  if (upper.size() > text.size()) return false;
  for (std::size_t at = 0; at + upper.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < upper.size() && ToUpperAscii(text[at + i]) == upper[i]) ++i;
    if (i == upper.size()) return true;
  }
  return false;
}

double Position(CurveScale scale, const SCValue& value) {
  switch (scale) {
    case CurveScale::kNumber:
      return value.number;
    case CurveScale::kDay:
      return value.time.day;
    case CurveScale::kDayClock:
      return value.time.day + value.time.clockSeconds() / 86400.0;
    case CurveScale::kClock:
      return value.time.clockSeconds();
    case CurveScale::kNone:
      break;
  }
  return 0.0;
}

}  // namespace

Curve CurveOf(const CSearchColumn& column, int cellType) {
  using namespace sqltype;
  Curve curve;
  if (IsNumericCell(cellType)) {
    curve.scale = CurveScale::kNumber;
    curve.target = column.targetValue.number;
    curve.low = column.minimum.number;
    curve.high = column.maximum.number;
    curve.range = column.rangeWidth;
    curve.limitedToRange = true;
    return curve;
  }
  const ZTime& target = column.targetValue.time;
  const double dayRange = column.rangeWidth > 0 ? column.rangeWidth : 3652.0;
  if (cellType == kDate || cellType == kTimestamp) {
    if (column.typeCode == zelto::kTypeDate ||
        (column.typeCode == zelto::kTypeDateTime && target.day != 0)) {
      const bool withClock = column.typeCode == zelto::kTypeDateTime && target.seconds != 0;
      curve.scale = withClock ? CurveScale::kDayClock : CurveScale::kDay;
      curve.target = target.day + (withClock ? target.clockSeconds() / 86400.0 : 0.0);
      curve.low = column.minimum.time.day;
      curve.high = column.maximum.time.day;
      curve.range = dayRange;
    }
    return curve;
  }
  if (cellType == kTime && column.typeCode == zelto::kTypeTime) {
    curve.scale = CurveScale::kClock;
    curve.target = target.clockSeconds();
    curve.low = column.minimum.time.clockSeconds();
    curve.high = column.maximum.time.clockSeconds();
    curve.range = 86400.0;
  }
  return curve;
}

double ScoreAtPosition(const CSearchColumn& column, const Curve& curve, double position,
                       int thresholdRank) {
  if (curve.scale == CurveScale::kNone) return 0.0;
  if (curve.limitedToRange &&
      (position < curve.low || position > curve.high || std::isnan(position))) {
    return 0.0;
  }
  return ClosenessScore(position, curve.target, column.exponent, curve.low, curve.high, curve.range,
                        column.kind, thresholdRank);
}

bool CanScore(const CSearchColumn& column) {
  return column.active && !(column.kind == TargetKind::kExactMatch && !column.textCondition &&
                            IsTextColumn(column.sqlType, column.kind));
}

ReachingValues ValuesReaching(const CSearchColumn& column, int cellType, double level,
                              int thresholdRank) {
  // The slack shrinks with levels close to 0, which stand for "any score above 0".
  const double slack = std::min(kLevelSlack, level / 2);
  const bool nullReaches =
      column.nullScore == -1 || static_cast<double>(column.nullScore) >= level - slack;
  if (!column.active || !(level > 0.0)) return All(nullReaches);
  const double reach = std::min(level, 100.0) - slack;
  ReachingValues out;
  if (sqltype::IsCharacterType(static_cast<std::int16_t>(cellType))) {
    out = TextReaching(column, reach);
  } else {
    const Curve curve = CurveOf(column, cellType);
    if (curve.scale == CurveScale::kNone) return All(nullReaches);
    out = CurveReaching(column, curve, reach, thresholdRank);
  }
  out.nullReaches = nullReaches;
  return out;
}

std::vector<std::string> CaseSpellings(std::string_view upper, std::size_t limit) {
  std::vector<std::string> out = {std::string(upper)};
  for (std::size_t i = 0; i < upper.size(); ++i) {
    const char c = upper[i];
    if (ToLowerAscii(c) == c && ToUpperAscii(c) == c) continue;  // not a letter
    if (out.size() * 2 > limit) return {};
    const std::size_t n = out.size();
    for (std::size_t k = 0; k < n; ++k) {
      std::string other = out[k];
      other[i] = ToLowerAscii(c) == c ? ToUpperAscii(c) : ToLowerAscii(c);
      out.push_back(std::move(other));
    }
  }
  return out;
}

namespace {

// Spellings in a text list of the IN operator: 'a', 'b', ...
std::string QuotedList(const std::vector<std::string>& texts) {
  std::string list;
  for (const std::string& t : texts) {
    if (!list.empty()) list += ", ";
    list += "'" + QuoteLiteral(t) + "'";
  }
  return list;
}

// An exact text condition on SQLite that the column's (BINARY) index serves: a text of up to two
// letters as its every spelling, a longer one as the ranges of the spellings of its first two
// letters, then the NOCASE comparison that holds exactly the equal texts. (Without statistics
// SQLite reads a list of more than seven values by reading the table, ranges through the index.)
std::string SqliteIndexedTexts(const std::string& name, const std::vector<std::string>& texts) {
  constexpr std::size_t kLetters = 2;
  std::vector<std::string> whole;
  std::string ranges;
  for (const std::string& t : texts) {
    // The shortest start of the text that holds two letters; it ends with a letter, so the text
    // just above every string that starts with one of its spellings is that spelling with its last
    // byte one higher.
    std::size_t letters = 0, end = 0;
    while (end < t.size() && letters < kLetters) {
      if (ToLowerAscii(t[end]) != ToUpperAscii(t[end])) ++letters;
      ++end;
    }
    bool later = false;  // a letter follows the start
    for (std::size_t i = end; i < t.size(); ++i) {
      later = later || ToLowerAscii(t[i]) != ToUpperAscii(t[i]);
    }
    if (!later) {
      const std::vector<std::string> spellings = CaseSpellings(t, 1u << kLetters);
      whole.insert(whole.end(), spellings.begin(), spellings.end());
      continue;
    }
    for (std::string start : CaseSpellings(std::string_view(t).substr(0, end), 1u << kLetters)) {
      std::string above = start;
      above.back() = static_cast<char>(above.back() + 1);
      AppendTerm(ranges,
                 "(" + name + " >= '" + QuoteLiteral(start) + "' AND " + name + " < '" +
                     QuoteLiteral(above) + "')",
                 " OR ");
    }
  }
  std::string served;
  if (!whole.empty()) served = name + " IN(" + QuotedList(whole) + ")";
  if (!ranges.empty()) AppendTerm(served, ranges, " OR ");
  return "(" + served + ") AND " + name + " COLLATE NOCASE IN(" + QuotedList(texts) + ")";
}

std::string UpperTexts(const std::string& name, const std::vector<std::string>& texts) {
  std::string text = "UPPER(" + name + ") IN(";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    text += (i == 0 ? "UPPER('" : ", UPPER('") + QuoteLiteral(texts[i]) + "')";
  }
  return text + ")";
}

std::string TextsCondition(const std::string& name, const std::vector<std::string>& texts,
                           const TermStyle& style) {
  switch (style.dialect) {
    case SqlDialect::kSqlite:
      if (style.withoutIndex) return name + " COLLATE NOCASE IN(" + QuotedList(texts) + ")";
      return SqliteIndexedTexts(name, texts);
    case SqlDialect::kCaseSpellings: {
      constexpr std::size_t kListed = 1024;
      std::vector<std::string> all;
      for (const std::string& t : texts) {
        const std::vector<std::string> spellings = CaseSpellings(t, kListed);
        if (spellings.empty() || all.size() + spellings.size() > kListed) {
          return UpperTexts(name, texts);
        }
        all.insert(all.end(), spellings.begin(), spellings.end());
      }
      return name + " IN(" + QuotedList(all) + ")";
    }
    case SqlDialect::kGeneric:
      break;
  }
  return UpperTexts(name, texts);
}

// Cells containing one of the texts; empty when no condition can say so.
std::string ContainingCondition(const std::string& name, const std::vector<std::string>& texts,
                                const TermStyle& style) {
  std::string text;
  const std::string escape(kLikeEscape);
  for (const std::string& t : texts) {
    if (style.dialect == SqlDialect::kSqlite) {
      // SQLite's LIKE ignores the case of ASCII letters.
      AppendTerm(text, name + " LIKE " + ContainsPattern(t) + escape, " OR ");
    } else {
      AppendTerm(text, "UPPER(" + name + ") LIKE UPPER(" + ContainsPattern(t) + ")" + escape,
                 " OR ");
    }
  }
  return text;
}

// The texts with the target written as the visitor typed it: the conditions compare without
// regard to case, so it holds the same rows, and the statement shows the value as it came.
std::vector<std::string> AsTyped(const CSearchColumn& column, std::vector<std::string> texts) {
  for (std::string& t : texts) {
    if (t == column.targetValue.text && EqualsIgnoreCase(column.targetText, t)) {
      t = column.targetText;
    }
  }
  return texts;
}

}  // namespace

std::string ReachingCondition(const CSearchColumn& column, int cellType,
                              const ReachingValues& values, const TermStyle& style) {
  using Shape = ReachingValues::Shape;
  const bool plus = style.dialect == SqlDialect::kSqlite && style.withoutIndex;
  const std::string name = (plus ? "+" : "") + column.name;
  std::string text;
  switch (values.shape) {
    case Shape::kAll:
      return std::string();
    case Shape::kNone:
      text = "1 = 0";
      break;
    case Shape::kInterval:
      text = IntervalText(name, cellType, values,
                          style.dialect == SqlDialect::kSqlite && !style.withoutIndex);
      if (text.empty()) {
        if (values.nullReaches) return std::string();
        text = column.name + " IS NOT NULL";
      }
      break;
    case Shape::kTexts:
      text = TextsCondition(column.name, AsTyped(column, values.texts), style);
      break;
    case Shape::kContaining:
      text = ContainingCondition(column.name, AsTyped(column, values.texts), style);
      if (text.empty()) return std::string();
      break;
  }
  if (values.nullReaches) text = "(" + text + ") OR " + column.name + " IS NULL";
  return "(" + text + ")";
}

double EstimatedShare(const CSearchColumn& column, int cellType, const ReachingValues& values) {
  using Shape = ReachingValues::Shape;
  if (values.shape == Shape::kAll) return 1.0;
  if (values.shape == Shape::kNone) return 0.0;
  const CZHistogram* h = column.histogram;
  if (h == nullptr || h->bucketCount() == 0) return -1.0;
  double total = 0.0, taken = 0.0;
  const CurveScale scale = CurveOf(column, cellType).scale;
  for (const auto& bucket : h->buckets) {
    const double rows = bucket->rowCount;
    total += rows;
    if (values.shape == Shape::kInterval) {
      if (bucket->isCharacterBucket() || scale == CurveScale::kNone) return -1.0;
      const double low = Position(scale, bucket->low), high = Position(scale, bucket->high);
      if (high > low) {
        const double overlap = std::min(values.high, high) - std::max(values.low, low);
        taken += rows * std::clamp(overlap / (high - low), 0.0, 1.0);
      } else if (low >= values.low && low <= values.high) {
        taken += rows;
      }
    } else {
      if (!bucket->isCharacterBucket()) return -1.0;
      const std::string_view value = bucket->low.text;
      for (const std::string& text : values.texts) {
        const bool hit = values.shape == Shape::kTexts ? EqualsIgnoreCase(value, text)
                                                       : ContainsIgnoreCase(value, text);
        if (hit) {
          taken += rows;
          break;
        }
      }
    }
  }
  return total > 0 ? taken / total : -1.0;
}

}  // namespace zelto
