// Certifying a narrowed search. A narrowed search ranks only the rows its condition fetched; once
// it holds its k-th best rank s, every row of the table that could still reach s must score, on
// each active column c of weight w_c (W the sum of the active weights), at least
// (s*W - (W - w_c)*100) / w_c, since every other column gives it at most 100. Those levels,
// turned into conditions through the inverse of each scoring curve (engine/score_bounds.h) and
// AND-ed, hold every row that can enter the result; the rows among them that the narrowing did not
// fetch are fetched and ranked too, and the result is the full scan's.
//
// Also here: the highest rank whose rows the histograms estimate at a few thousand, fetched first
// when the narrowing's k-th rank falls short of it.
#pragma once

#include <string>
#include <vector>

#include "engine/search_column.h"

namespace zelto {

// What the certifying step of one search did.
struct Certification {
  bool ran = false;        // the search was narrowed and its rows were certified
  double firstRank = -1;   // the rank to reach after the narrowing (-1: any row may enter)
  double hopefulRank = 0;  // the rank whose rows were fetched next, 0 when none
  double rank = -1;        // the rank to reach that the certified condition holds
  std::string condition;   // the certified condition (empty: none could be made)
  int count = -1;          // its rows in the table, -1 when not counted (it is counted only
                           // when an index reads it)
  bool fullScan = false;   // the rest of the table was ranked instead
  std::vector<std::string> statements;  // the statements that fetched more rows, in order
};

// The share of the table above which the certified condition gives way to ranking the rest of
// the table: reading that many rows by their conditions costs about as much as reading them all.
inline constexpr double kCertifiedShareLimit = 0.10;

// The least score each column needs for a row to reach `rank`: one level per search column,
// 0 for columns that are not active (they bound nothing).
std::vector<double> LevelsForRank(const std::vector<CSearchColumn>& columns, double rank);

// A condition on the table and what the histograms say of it.
struct RowCondition {
  std::string text;             // empty: no column bounds the rows
  double estimatedShare = 1.0;  // product of the columns' estimated shares (1 where unknown)
  int boundedColumns = 0;       // columns that add a condition
  bool indexed = false;         // one condition is left to an index (ConditionStyle)
  double indexedShare = 1.0;    // that condition's estimated share
};

// How conditions are written for one data source.
struct ConditionStyle {
  // SQLite chooses an index by itself even for a wide range; with this set only the condition
  // with the smallest estimated share below `indexShare` is left to an index, every other column
  // is written "+name".
  bool steerIndexes = false;
  double indexShare = 0.15;
};

// Every row able to reach `rank`: the columns' level conditions AND-ed, and, when every active
// column can be bounded, the clause that some column scores at least `rank` itself (a weighted
// mean of at least `rank` needs one such score). `cellTypes` holds the SQL type of each search
// column's cells in the result.
RowCondition RowsReachingRank(const std::vector<CSearchColumn>& columns,
                              const std::vector<int>& cellTypes, double rank, int thresholdRank,
                              const ConditionStyle& style);

// The highest rank (in steps of 0.5) whose RowsReachingRank the histograms estimate to hold at
// least `wantedRows` of `tableRows` rows; 0 when none does or nothing is known. Fetching those rows
// first is a guess that usually certifies in one go: when the store's k-th rank is at least that
// rank afterwards, no other row can enter.
double HopefulRank(const std::vector<CSearchColumn>& columns, const std::vector<int>& cellTypes,
                   int thresholdRank, double wantedRows, double tableRows);

}  // namespace zelto
