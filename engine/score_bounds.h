// The inverse of the scoring curves: which values of one searched column score at least a given
// level, and that set written as a condition on the column. A search that must find every row able
// to reach some rank asks, per column, for the values that can still give the score such a row
// needs there.
//
// The sets are never narrower than the truth: where the curve has no inverse that SQL can state
// (zip codes held as text, exotic type and kind pairs, inverted ranges), or where its shape beyond
// the stored range is not known to rise or fall, the set takes every value that might reach.
// Boundaries are widened by a hair against rounding, so a condition may take a few more rows than
// needed, never fewer.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_column.h"

namespace zelto {

// How a column's cells are placed on the line its closeness curve is measured on.
enum class CurveScale {
  kNone,      // the cells are not scored on a curve of their value (text, binary, odd pairs)
  kNumber,    // numeric cells: the number
  kDay,       // date or date-time cells scored by day number
  kDayClock,  // date-time cells scored by day number plus the fraction of the day
  kClock,     // time cells: seconds since midnight
};

// The curve of one column as its cells of SQL type `cellType` are scored.
struct Curve {
  CurveScale scale = CurveScale::kNone;
  double target = 0, low = 0, high = 0, range = 0;
  bool limitedToRange = false;  // values outside low..high score 0 (numeric cells)
};
Curve CurveOf(const CSearchColumn& column, int cellType);

// The score of a cell at `position` on the column's curve, the way a row's cell is scored.
double ScoreAtPosition(const CSearchColumn& column, const Curve& curve, double position,
                       int thresholdRank);

// The values of a column whose score reaches a level.
struct ReachingValues {
  enum class Shape {
    kAll,         // every value may reach: no condition
    kNone,        // no value reaches
    kInterval,    // positions low..high, both included (either may be infinite)
    kTexts,       // cells equal to one of `texts` without regard to case
    kContaining,  // cells containing one of `texts` without regard to case
  };
  Shape shape = Shape::kAll;
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  // kInterval of a date or time column: cells below `rangeLow` or above `rangeHigh` (the stored
  // range) reach too, whatever the interval says, since the curve beyond the range is not known
  // to keep rising or falling.
  bool beyondRange = false;
  double rangeLow = 0, rangeHigh = 0;
  std::vector<std::string> texts;  // upper case
  bool nullReaches = false;        // a NULL cell reaches (or leaves the column out of the rank)
};

// The values of `column` (active) whose cells of SQL type `cellType` score at least `level`.
ReachingValues ValuesReaching(const CSearchColumn& column, int cellType, double level,
                              int thresholdRank);

// Whether a column's score can ever be above 0 (an exact text target that matches no row cannot).
bool CanScore(const CSearchColumn& column);

// How the conditions of a statement are written for its data source. Every form holds at least the
// rows whose cells the engine scores alike: texts compare without regard to the case of ASCII
// letters, as the scoring does.
enum class SqlDialect {
  kGeneric,        // any database: texts through UPPER()
  kCaseSpellings,  // an exact text as every spelling of its letters, which an index serves (a
                   // collation that ignores case matches those rows and no fewer), UPPER() when
                   // the spellings are too many; PostgreSQL, MariaDB, MySQL
  kSqlite,         // SQLite, whose NOCASE collation and LIKE fold ASCII letters only, as the
                   // scoring does
};

struct TermStyle {
  SqlDialect dialect = SqlDialect::kGeneric;
  // SQLite: the condition is written so that no index serves it ("+name", the NOCASE collation on
  // a text); otherwise so that an index on the column can.
  bool withoutIndex = false;
};

// The set as a condition on the column, in parentheses; empty for kAll.
std::string ReachingCondition(const CSearchColumn& column, int cellType,
                              const ReachingValues& values, const TermStyle& style);

// Every spelling of `upper` with its ASCII letters in either case, `upper` itself first; empty when
// there would be more than `limit`.
std::vector<std::string> CaseSpellings(std::string_view upper, std::size_t limit);

// The share of the table's rows that the set holds, estimated from the column's histogram; -1
// when the column has no histogram to tell.
double EstimatedShare(const CSearchColumn& column, int cellType, const ReachingValues& values);

}  // namespace zelto
