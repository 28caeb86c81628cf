// Certifying a narrowed search. A narrowed search ranks only the rows its condition fetched; once
// it holds its k-th best rank s, every row of the table that could still reach s must score, on
// each active column c of weight w_c (W the sum of the active weights), at least
// (s*W - (W - w_c)*100) / w_c, since every other column gives it at most 100. Those levels,
// turned into conditions through the inverse of each scoring curve (engine/score_bounds.h) and
// AND-ed, hold every row that can enter the result; the rows among them that the narrowing did not
// fetch are fetched and ranked too, and the result is the full scan's.
#pragma once

#include <string>
#include <vector>

#include "engine/score_bounds.h"
#include "engine/search_column.h"

namespace zelto {

// What the certifying step of one search did.
struct Certification {
  bool ran = false;          // the search was certified
  bool planned = false;      // its first statement was aimed at the rows reaching a rank
  double firstRank = -1;     // the rank to reach after the first statement (-1: any row may enter)
  std::vector<double> aims;  // the ranks whose rows were fetched, in order (estimated first)
  double rank = -1;          // the rank to reach that the last condition holds
  std::string condition;     // the last condition (empty: none could be made)
  bool fullScan = false;     // the rest of the table was ranked instead
  std::vector<std::string> statements;  // the statements after the first one, in order
};

// The share of the table above which the rows of a condition give way to ranking the rest of the
// table: reading that many rows by their conditions costs about as much as reading them all.
inline constexpr double kCertifiedShareLimit = 0.10;

// The least score each column needs for a row to reach `rank`: one level per search column,
// 0 for columns that are not active (they bound nothing).
std::vector<double> LevelsForRank(const std::vector<CSearchColumn>& columns, double rank);

// A condition on the table and what the histograms say of it.
struct RowCondition {
  std::string text;             // empty: no column bounds the rows
  double estimatedShare = 1.0;  // the share of the table's rows it holds, estimated
  int boundedColumns = 0;       // columns that add a condition
  bool indexed = false;         // one condition is left to an index (ConditionStyle)
  double indexedShare = 1.0;    // that condition's estimated share
  std::string indexedText;      // and its text
  // What the database's reading of the rows costs against reading the whole table (SQLite: 1
  // without an index; elsewhere not known, 1).
  double readCost = 1.0;
};

// How conditions are written for one data source.
struct ConditionStyle {
  SqlDialect dialect = SqlDialect::kGeneric;
  // SQLite reads a condition through an index whenever it can, however much of the table the
  // index then reads. On SQLite only the condition that the index reads fastest is left to an
  // index, when that is faster than reading the table: one column's condition, or the clause that
  // some column reaches the rank when an index leads with every column in it. Every other
  // condition is written so that no index serves it. `indexed` says per search column whether an
  // index leads with it (empty: any may).
  std::vector<bool> indexed;
  // What reading a share of the table through an index costs against reading the whole table:
  // the rows of a list of values come in table order, those of a range of values in any order.
  double listCost = 9.0;
  double rangeCost = 26.0;
  double tableRows = 0;  // the table's rows, for the estimates (0: not known)
  // The condition on the sum of the columns' best scores band by band is added (off: the levels
  // alone, a wider condition).
  bool bandSum = true;
};

// Every row able to reach `rank`: the columns' level conditions AND-ed, and, when every active
// column can be bounded, the clause that some column scores at least `rank` itself (a weighted
// mean of at least `rank` needs one such score). `cellTypes` holds the SQL type of each search
// column's cells in the result.
RowCondition RowsReachingRank(const std::vector<CSearchColumn>& columns,
                              const std::vector<int>& cellTypes, double rank, int thresholdRank,
                              const ConditionStyle& style);

}  // namespace zelto
