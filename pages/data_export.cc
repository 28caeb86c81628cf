/*
 * Writes two plain tab-separated answers for programs. Both handlers start with PrepareSearch,
 * which has to succeed before request.engine or request.project may be dereferenced; when it
 * fails, request.lastMessage becomes the answer. DataCommand then runs the search and reads the
 * ranked rows through ReadRankedRow, while ProjectInfoCommand reads the project's columns and
 * grades without running the search.
 */
#include "pages/data_export.h"

#include <string>

#include "cgi/response.h"
#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "engine/request/search_preparation.h"
#include "engine/search_engine.h"
#include "model/zelto_doc.h"
#include "pages/ranked_row.h"
#include "platform/diagnostics.h"

namespace zelto {

void DataCommand(CServerRequest& request, CResponse& response) {
  if (!PrepareSearch(request)) {
    response.AppendText(request.lastMessage);
    return;
  }
  CSearchEngine& engine = *request.engine;
  const CR7zeltoDoc& project = *request.project;
  SearchResult result = engine.RunSearch();
  if (!result.ok) {
    diag::NoteFailurePage("Bad result set");
    response.AppendText("Bad result set");
    return;
  }
  EngineResultRows rows(engine);
  // These numbers count data columns from 0, one below the project's own index, so cell c belongs
  // to project column c + 1 in the loop.
  const std::vector<int> columns = DataResultColumns(project);
  // The count goes out before the rows are read, so it keeps the full number even when a row fails
  // and ends the answer early.
  std::string out = std::to_string(result.rankedCount) + "\n";
  for (int n = 0; n < result.rankedCount; ++n) {
    const RankedRowView row = ReadRankedRow(rows, project, n, columns);
    if (!row.ok) {
      diag::NoteFailurePage("Unable to determine rank");
      out += "Unable to determine rank";
      break;
    }
    out += std::to_string(row.rank);
    out += '\t';
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // Every column with a target gives its score as read, the null score of a NULL cell too.
      const ColumnText& cell = row.cells[c].shown;
      out +=
          project.column(c + 1).targetText.empty() ? std::string("-1") : std::to_string(cell.score);
      out += '\t';
      out += cell.text.empty() ? std::string("<NULL>") : cell.text;
      out += '\t';
    }
    out += '\n';
  }
  response.AppendText(out);
}

void ProjectInfoCommand(CServerRequest& request, CResponse& response) {
  if (!PrepareSearch(request)) {
    response.AppendText("Zelto Server Error: " + request.lastMessage);
    return;
  }
  const CR7zeltoDoc& project = *request.project;
  // Column 0 is no data column, so 4 columns give 3. The test for 0 keeps the unsigned subtraction
  // from wrapping.
  const std::size_t dataColumns = project.columnCount() > 0 ? project.columnCount() - 1 : 0;
  std::string out = std::to_string(dataColumns) + "\n";
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    out += project.column(i).displayName();
    out += '\t';
  }
  out += '\n';
  const std::size_t grades = project.grades.gradeCount();
  // Signed arithmetic gives -1 for a project without grades. With 5 grades the line says 4, and
  // the loop writes that many thresholds.
  out += std::to_string(static_cast<long long>(grades) - 1) + "\n";
  for (std::size_t g = 0; g + 1 < grades; ++g) {
    out += std::to_string(static_cast<unsigned>(project.grades.grade(g).threshold));
    out += '\t';
  }
  out += '\n';
  out += request.Settings().iconsWebPath + "\t" + project.grades.symbolBaseName + "\t" +
         project.grades.symbolExtension + "\n";
  response.AppendText(out);
}

}  // namespace zelto
