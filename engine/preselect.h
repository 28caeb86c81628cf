// Pre-selection of large tables: before a search ranks every row of a table that holds more rows
// than the search keeps, one condition narrows the main statement to the rows that can rank well.
// Each targeted column contributes a condition estimated from its histogram (a bucket range, a
// list of the best-scoring values) or, for text targets, measured with a COUNT statement; the
// column conditions are combined around the most important one, and when the combination is
// judged to select too few rows a second stage widens the histogram conditions step by step until
// enough rows are counted.
//
// The database is reached only through the row counter given by the caller, so the whole decision
// can be exercised without one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_column.h"

namespace zelto {

struct PreselectSettings {
  int rowsToSearch = 0;  // the project's row count of the table
  int rowLimit = 0;      // the most rows the search keeps (0: not set)
  int preselectMinimum = 300;
  int thresholdRank = 91;  // the score at the target for "More/Less is Best"
};

// Counts the rows of the table that satisfy `condition` (the caller writes " SELECT COUNT(*) FROM
// table WHERE (condition) "); nothing when the statement failed.
using RowCounter = std::function<std::optional<int>(std::string_view condition)>;

struct PreselectResult {
  bool used = false;      // a condition narrows the statement
  std::string condition;  // empty when not used
  int count = 0;          // the rows the condition is judged to select; 0 when not used
  int wanted = 0;         // the wanted count the decision aimed at
  bool mostOnly = false;  // every active column with a histogram has the highest importance 32
};

// The wanted count: the rows to search when they are fewer than the pre-selection minimum, else
// the larger of the row limit and that minimum.
int WantedCount(const PreselectSettings& settings);

// The widening step of a column from the highest importance among the columns with a histogram
// and its own: ratio 1, 2, 4, 8, 16, 32 give 5, 10, 15, 20, 25, 30; any other ratio gives 1.
int WideningStep(int highestImportance, int importance);

// Builds the pre-selection condition for the search columns in engine order. Leaves in every
// candidate column its condition text and count, clears the text-condition flag of a text column
// whose target matches no row, and keeps the working state (taken range, cutoff, step) in the
// histograms. A failed COUNT drops that condition and leaves the text-condition flag alone.
PreselectResult BuildPreselection(std::vector<CSearchColumn>& columns,
                                  const PreselectSettings& settings, const RowCounter& countRows);

}  // namespace zelto
