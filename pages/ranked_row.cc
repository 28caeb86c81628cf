/*
 * Collects one ranked row for output: its rank, its grade and the requested cells. ReadRankedRow
 * goes to the row first and then takes each cell's text through RowCell and its stored value from
 * the same rows. The two list functions supply the column numbers, which count data columns from 0
 * and so lie one below the project's index.
 */
#include "pages/ranked_row.h"

#include "engine/row_rank.h"
#include "model/grades.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/search_form.h"

namespace zelto {

// A cell that cannot be read becomes empty text with score -1, so nothing left in it reaches the
// output.
ColumnText RowCell(ResultRows& rows, int n, int column) {
  ColumnText cell = rows.GetColumnText(n, column);
  if (!cell.ok) {
    cell.score = -1;
    cell.text.clear();
  }
  return cell;
}

// Grades are tried in order and the first threshold reached wins, counting from 1. With thresholds
// 90 and 70 before a last grade, 75 gives 2 and 10 gives 3 with matched false. The last grade's
// threshold is not read.
int GradeNumber(const CGrades& grades, int score, bool* matched) {
  const std::size_t count = grades.gradeCount();
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (score >= static_cast<int>(grades.grade(i).threshold)) {
      if (matched != nullptr) *matched = true;
      return static_cast<int>(i) + 1;
    }
  }
  if (matched != nullptr) *matched = false;
  return static_cast<int>(count);
}

std::vector<int> ShownResultColumns(const CR7zeltoDoc& project) {
  std::vector<int> columns;
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    if (ShownInTable(project.column(i))) columns.push_back(static_cast<int>(i) - 1);
  }
  return columns;
}

std::vector<int> DataResultColumns(const CR7zeltoDoc& project) {
  std::vector<int> columns;
  for (std::size_t i = 1; i < project.columnCount(); ++i)
    columns.push_back(static_cast<int>(i) - 1);
  return columns;
}

RankedRowView ReadRankedRow(ResultRows& rows, const CR7zeltoDoc& project, int n,
                            std::span<const int> columns) {
  RankedRowView view;
  const RowPosition position = rows.GoToRow(n);
  if (!position.ok) return view;
  view.ok = true;
  view.rank = position.rank;
  view.exactRank = position.exactRank;
  // A negative rank leaves the grade as it was constructed.
  if (position.rank >= 0) view.grade = GradeNumber(project.grades, position.rank);
  view.cells.reserve(columns.size());
  for (int column : columns) {
    RankedCell cell;
    cell.shown = RowCell(rows, n, column);
    cell.value = rows.GetColumnValue(n, column);
    const std::size_t projectIndex = static_cast<std::size_t>(column) + 1;
    const bool hasTarget =
        projectIndex < project.columnCount() && !project.column(projectIndex).targetText.empty();
    if (ScoreShown(cell.shown.score, hasTarget)) {
      // The exact score is used when the value was read and is not NULL; otherwise the integer
      // score stands in. The grade follows the integer score in both cases.
      const bool stored =
          cell.value.ok && cell.value.score != kNullScore && !cell.value.cell.isNull;
      cell.score = stored ? cell.value.score : static_cast<double>(cell.shown.score);
      cell.grade = GradeNumber(project.grades, cell.shown.score);
    }
    view.cells.push_back(std::move(cell));
  }
  return view;
}

}  // namespace zelto
