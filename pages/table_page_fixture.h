// Test support for the results table and search form: a project built in memory, a request that
// holds it as search preparation would leave it, and ranked rows given by the test.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cgi/server_request.h"
#include "model/grades.h"
#include "model/project_fixtures.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/results_table.h"
#include "pages/search_form.h"

namespace zelto::testing {

// A column named `name` of type `type` (display mode 1, flags value only, no inputs).
inline std::shared_ptr<CZeltoColumn> PageColumn(const std::string& name,
                                                const std::string& type = "TEXT") {
  return TestColumn({.name = name,
                     .dataTypeName = type,
                     .precision = CZeltoColumn::kPrecisionNone,
                     .importance = 8,
                     .displayFlags = kShowValue,
                     .showTargetInput = 0,
                     .showImportanceInput = 0});
}

// A project with a rank column (empty name and heading, display mode 1, flags 7) and the given
// data columns; grades at 80, 50 and 0 named "grade1.gif" .. "grade3.gif".
inline std::unique_ptr<CR7zeltoDoc> PageProject(
    std::vector<std::shared_ptr<CZeltoColumn>> columns) {
  auto project = std::make_unique<CR7zeltoDoc>();
  auto rank = std::make_shared<CZeltoColumn>();
  rank->displayFlags = kShowSymbol | kShowValue | kShowScore;
  project->grid.columns.push_back(rank);
  for (auto& column : columns) project->grid.columns.push_back(column);
  for (auto& column : project->grid.columns) column->setDocument(project.get());
  project->grades = TestGrades({80, 50, 0});
  project->searchWithoutTargets = 1;
  return project;
}

// A request holding `project` as search preparation leaves it: program name, project file name
// "cars.zlt", shown column count.
inline std::unique_ptr<CServerRequest> PageRequest(std::unique_ptr<CR7zeltoDoc> project) {
  auto request = std::make_unique<CServerRequest>();
  request->programName = "ZeltoSrv.exe";
  request->projectName = "cars.zlt";
  int shown = 0;
  for (std::size_t i = 1; i < project->columnCount(); ++i) {
    if (ShownInTable(project->column(i))) ++shown;
  }
  request->shownColumnCount = shown;
  request->project = Own(std::move(project));
  return request;
}

// Adds a parameter as the request intake would (upper-case name, decoded value, unread).
inline void AddParameter(CServerRequest& request, const std::string& name,
                         const std::string& value) {
  request.parameters.insert_or_assign(name, CFormValue(value));
}

// Ranked rows given by a test: per row its rank and per result column (score, text); when the
// test gives them, per row its exact rank and its stored values (their texts must outlive them).
class FakeRows : public ResultRows {
 public:
  struct Row {
    int rank = 0;
    std::vector<std::pair<int, std::string>> cells;
  };

  SearchResult RunSearch() override {
    ++searches;
    return {searchOk, static_cast<int>(rows.size())};
  }
  RowPosition GoToRow(int n) override {
    if (n == failingRow || n < 0 || n >= static_cast<int>(rows.size())) {
      current = -1;
      return {false, -1};
    }
    current = n;
    const auto index = static_cast<std::size_t>(n);
    return {true, rows[index].rank, index < exactRanks.size() ? exactRanks[index] : 0.0};
  }
  ColumnValue GetColumnValue(int n, int column) override {
    if (n != current || column < 0 || static_cast<std::size_t>(n) >= values.size()) return {};
    const std::vector<ColumnValue>& row = values[static_cast<std::size_t>(n)];
    if (column >= static_cast<int>(row.size())) return ColumnValue{};
    return row[static_cast<std::size_t>(column)];
  }
  ColumnText GetColumnText(int n, int column) override {
    if (n != current || column < 0) return {false, -1, ""};
    const Row& row = rows[static_cast<std::size_t>(n)];
    if (column >= static_cast<int>(row.cells.size())) return {false, -1, ""};
    const auto& cell = row.cells[static_cast<std::size_t>(column)];
    return {true, static_cast<std::int16_t>(cell.first), cell.second};
  }

  std::vector<Row> rows;
  std::vector<double> exactRanks;
  std::vector<std::vector<ColumnValue>> values;
  bool searchOk = true;
  int failingRow = -1;
  int searches = 0;
  int current = -1;
};

}  // namespace zelto::testing
