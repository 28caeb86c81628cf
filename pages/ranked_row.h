// The ranked rows as every answer reads them: the results table, template pages, the notices, the
// Data export and the Json and Csv answers all take a row's rank, grade, cell texts and scores
// from here, so that they agree on every request.
//
// A row is selected with GoToRow and read column by column (result column i belongs to project
// column i + 1). A cell that cannot be read counts as no score (-1) and no text. A column's score
// is shown only when the column has a target and the cell a score (0 or more); the grade of a
// rank or score is the first grade (all but the last, in list order) whose threshold it reaches,
// else the last grade.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/result_rows.h"
#include "engine/search_engine.h"

namespace zelto {

class CGrades;
class CR7zeltoDoc;

// Result column `column` of row n (the row selected last): its text and truncated score, or no
// score (-1) and no text when the cell cannot be read.
ColumnText RowCell(ResultRows& rows, int n, int column);

// Whether an answer shows a column's score: the column has a target and the cell a score.
constexpr bool ScoreShown(int score, bool hasTarget) { return score >= 0 && hasTarget; }

// The grade number (1-based) of a score or rank: the first grade, all but the last in list order,
// whose threshold the score reaches, else the last grade (the number of grades). `matched` tells
// whether a threshold was reached.
int GradeNumber(const CGrades& grades, int score, bool* matched = nullptr);

// One cell of a ranked row.
struct RankedCell {
  ColumnText shown;   // text and truncated score (RowCell)
  ColumnValue value;  // the stored value; not ok for rows that keep none
  // Set when the score is shown: the exact score (the column's null score for a NULL cell) and
  // its grade.
  std::optional<double> score;
  std::optional<int> grade;
};

// One ranked row with the cells of the result columns asked for, in the order asked.
struct RankedRowView {
  bool ok = false;  // the row could be selected
  int rank = -1;    // integer rank; negative for an unranked row
  double exactRank = 0.0;
  std::optional<int> grade;  // the rank's grade; none for an unranked row
  std::vector<RankedCell> cells;
};

// The result columns of the project columns that the results table shows (ShownInTable), and of
// all the project's data columns, in project order.
std::vector<int> ShownResultColumns(const CR7zeltoDoc& project);
std::vector<int> DataResultColumns(const CR7zeltoDoc& project);

// Selects row n and reads result columns `columns` of it; a column's target decides whether its
// score is shown (`project` column index + 1).
RankedRowView ReadRankedRow(ResultRows& rows, const CR7zeltoDoc& project, int n,
                            std::span<const int> columns);

}  // namespace zelto
