// Row scoring: the score of each fetched cell against its search column's target, and the row's
// rank from them. Cell values come from the cell reader (engine/cell_value.h); texts are scored by
// engine/text_score.h, numbers and date-times by engine/closeness_score.h.
#pragma once

#include <vector>

#include "engine/cell_value.h"
#include "engine/row_store.h"
#include "engine/search_column.h"

namespace zelto {

// The score of one cell for an active column: kNullScore for a NULL cell; texts by the text
// score; numbers 0 outside the column's range, else by closeness to the target; date-times by
// closeness of day numbers or clock seconds as the column's type code says (0 for a column that
// is no date-time); 0 for other types (binary).
double CellScore(const CSearchColumn& column, const Cell& cell, int thresholdRank);

// Scores the kept row `row`: one score per result column (0 for inactive columns and result
// columns without a search column), then its rank and integer rank (rank 0 for an unranked row).
void ScoreRow(const std::vector<CSearchColumn>& columns, const std::vector<DbColumn>& resultColumns,
              int thresholdRank, RankedRow& row);

}  // namespace zelto
