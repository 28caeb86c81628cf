// How many rows of a table reach a rank, estimated before any row is fetched. A row's rank falls
// short of 100 by its deficit: the importance-weighted sum of what each active column's score falls
// short of 100, over the total weight. Taking the columns as independent, the share of rows whose
// deficit stays within a bound is the convolution of the columns' own deficit distributions, each
// read from the column's histogram through the inverse of its scoring curve
// (engine/score_bounds.h). A column without a histogram is taken as spread evenly over its stored
// range (numbers, dates and times) or as matching a small share of the rows (texts).
//
// The figures only steer how many rows a search fetches first; whatever they say, a certified
// search still fetches every row that can enter its result.
#pragma once

#include <vector>

#include "engine/score_bounds.h"
#include "engine/search_column.h"

namespace zelto {

// The share of a table's rows whose cells of `column` lie in `values`: the histogram's share
// (against `tableRows` rows when the histogram's counts fall short of the table, as counts that
// do not fit its field do), else the even spread or the guess above.
double ShareOfValues(const CSearchColumn& column, int cellType, const ReachingValues& values,
                     double tableRows);

// The estimated share of the rows whose rank reaches `rank` (0..100). `cellTypes` holds the SQL
// type of each search column's cells.
double EstimatedShareReaching(const std::vector<CSearchColumn>& columns,
                              const std::vector<int>& cellTypes, double rank, int thresholdRank,
                              double tableRows);

// The estimate of one search, worked out once on a scale of deficits and read back for any rank or
// number of rows.
class RankEstimate {
 public:
  RankEstimate(const std::vector<CSearchColumn>& columns, const std::vector<int>& cellTypes,
               int thresholdRank, double tableRows);

  // Whether some active column is known to bound its rows; without one nothing is estimated.
  bool known() const { return known_; }
  // The estimated rows whose rank reaches `rank`.
  double RowsReaching(double rank) const;
  // The highest rank whose rows are estimated at `wantedRows` or more: the rank to aim a fetch at.
  // 0 when nothing is known or the whole table holds fewer rows.
  double RankForRows(double wantedRows) const;

 private:
  bool known_ = false;
  double tableRows_ = 0;
  std::vector<double> bounds_;  // deficits, rising on a logarithmic scale
  std::vector<double> shares_;  // the share of rows within each
};

}  // namespace zelto
