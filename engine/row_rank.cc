/*
 * Folds one row's scores into a weighted mean and its truncated integer; NULL cells are resolved
 * per column here.
 */
#include "engine/row_rank.h"

#include <cmath>

namespace zelto {

RowRank ComputeRowRank(const std::vector<CSearchColumn>& columns, const double* scores) {
  double sum = 0.0;
  double weight = 0.0;
  bool counted = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const CSearchColumn& column = columns[i];
    if (!column.active) continue;
    double s = scores[i];
    if (s == kNullScore) {
      if (column.nullScore == -1) continue;
      s = column.nullScore;
    }
    sum += s * column.importance;
    weight += column.importance;
    counted = true;
  }
  RowRank result;
  if (!counted || weight <= 0.0) return result;
  // Scores 80 and 50 with importances 3 and 1 give 290 / 4 = 72.5, so the integer rank is 72.
  result.rank = sum / weight;
  double truncated = std::trunc(result.rank);
  // Written as a negated test so that NaN also becomes 0 before the cast.
  if (!(truncated >= 0.0)) truncated = 0.0;
  if (truncated > 100.0) truncated = 100.0;
  result.integerRank = static_cast<std::int16_t>(truncated);
  return result;
}

}  // namespace zelto
