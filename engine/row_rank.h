// The rank of one row: the importance-weighted mean of the scores of its active columns. A NULL
// cell counts with the column's null score, or leaves the column out when that is -1; a row in
// which no column counts is unranked.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/search_column.h"

namespace zelto {

// The score that marks a NULL cell. No real score is negative.
inline constexpr double kNullScore = -1.0;

struct RowRank {
  double rank = 0.0;
  std::int16_t integerRank = -1;  // rank truncated toward zero; -1 for an unranked row
};

// `scores` holds one score per search column (in column order).
RowRank ComputeRowRank(const std::vector<CSearchColumn>& columns, const double* scores);

}  // namespace zelto
