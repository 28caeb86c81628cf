// ResultRows: the ranked rows as the pages walk them, with the search engine as the one real
// source. Tests of the pages give rows of their own.
#pragma once

#include "engine/search_engine.h"

namespace zelto {

// The ranked rows a page walks. The search engine is one; tests give rows of their own.
class ResultRows {
 public:
  virtual ~ResultRows() = default;
  virtual SearchResult RunSearch() = 0;
  virtual RowPosition GoToRow(int n) = 0;
  virtual ColumnText GetColumnText(int n, int column) = 0;
  // The stored value of a cell; rows that keep no values answer "not ok".
  virtual ColumnValue GetColumnValue(int n, int column) {
    static_cast<void>(n), static_cast<void>(column);
    return ColumnValue{};
  }
};

// The search engine as ResultRows.
class EngineResultRows : public ResultRows {
 public:
  explicit EngineResultRows(CSearchEngine& engine) : engine_(engine) {}
  SearchResult RunSearch() override { return engine_.RunSearch(); }
  RowPosition GoToRow(int n) override { return engine_.GoToRow(n); }
  ColumnText GetColumnText(int n, int column) override { return engine_.GetColumnText(n, column); }
  ColumnValue GetColumnValue(int n, int column) override {
    return engine_.GetColumnValue(n, column);
  }

 private:
  CSearchEngine& engine_;
};

}  // namespace zelto
