// CSearchEngine: the per-request search engine. It holds one connection to the project's data
// source, the searched columns (CSearchColumn) and the settings of the project, builds one SELECT
// from them, fetches every row, scores it column by column and keeps the best rows in rank order
// for the pages to walk with GoToRow and GetColumnText.
//
// Typical use (the request-facing driver does the first part):
//   CSearchEngine engine;
//   engine.Connect(dsn, user, password);
//   engine.AddSearchColumn(column) for each project column after the rank column (and link
//   columns); engine.setTable(...), setWalkMode(0), setMinimumRank(...), ... (the project
//   settings); auto result = engine.RunSearch(); for (n = 0; n < result.rankedCount; ++n) {
//   engine.GoToRow(n); engine.GetColumnText(n, i); }
//
// Every operation reports failure as a value; the reason stays in engineError() and driverError().
// All SQL is plain text: names go through identifier quoting (brackets, or the driver's quote
// character on data sources that reject brackets, decided once per connection), texts through
// literal quoting, and numeric operands are written as numbers, never as request text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cell_value.h"
#include "engine/certified_preselect.h"
#include "engine/db_connection.h"
#include "engine/db_statement.h"
#include "engine/engine_error.h"
#include "engine/row_store.h"
#include "engine/search_column.h"
#include "model/sc_value.h"

namespace zelto {

class CZeltoColumn;

struct SearchResult {
  bool ok = false;
  int rankedCount = 0;  // the smaller of the fetched and the kept count
};

struct RowPosition {
  bool ok = false;
  int rank = -1;  // the row's integer rank; -1 for an unranked row or when there is no row n
  double exactRank = 0.0;  // the weighted rank it was truncated from; 0 for an unranked row
};

struct ColumnText {
  bool ok = false;
  std::int16_t score = -1;  // truncated column score; the null score for a NULL cell
  std::string text;
};

// A result column of a kept row as stored, for answers that carry values rather than text: the
// exact score and the cell as fetched (its texts point into the kept row and stay valid until the
// next search).
struct ColumnValue {
  bool ok = false;
  double score = -1.0;  // the exact column score; -1 (the NULL marker) for a NULL cell
  std::int16_t sqlType = 0;
  Cell cell;
};

class CSearchEngine {
 public:
  static constexpr int kWalkBestFirst = 0;
  static constexpr int kWalkUnranked = 2;
  static constexpr int kMaxRowLimit = 16000;

  CSearchEngine();
  ~CSearchEngine();  // frees the kept rows, disconnects
  CSearchEngine(const CSearchEngine&) = delete;
  CSearchEngine& operator=(const CSearchEngine&) = delete;

  // Connection. Connect fails with engine error 10 when already connected (the open connection
  // stays), 6 when the driver refuses (driverError() then holds the native error).
  bool Connect(std::string_view dsn, std::string_view userId, std::string_view password);
  // Time limits of the next Connect and of every statement after it (DbConnection).
  void setTimeouts(const DbTimeouts& timeouts) { connection_.setTimeouts(timeouts); }
  bool Disconnect();  // always true
  bool connected() const { return connection_.connected(); }
  int engineError() const { return EngineErrorNumber(error_); }
  int driverError() const { return connection_.lastNativeError(); }
  void clearEngineError() { error_ = EngineError::kNone; }
  const std::string& dsn() const { return dsn_; }
  // The driver's message of the last failure (diagnostics and tests only).
  const std::string& driverMessage() const { return connection_.lastMessage(); }
  // The connection to the data source was lost after it was made (DbConnection).
  bool connectionLost() const { return connection_.lost(); }

  // Identifier quoting of this connection (brackets before any connection).
  std::string QuoteIdentifier(std::string_view name) const;
  bool bracketsAccepted() const { return connection_.quoting().bracketsAccepted; }

  // Search columns. AddSearchColumn creates the column's record or refreshes the one with the
  // same quoted name or heading; always true.
  bool AddSearchColumn(const CZeltoColumn& column);
  int searchColumnCount() const { return static_cast<int>(columns_.size()); }
  const CSearchColumn& searchColumn(int index) const {
    return columns_[static_cast<std::size_t>(index)];
  }
  CSearchColumn& searchColumn(int index) { return columns_[static_cast<std::size_t>(index)]; }
  // Index of the first search column whose name (quoted or as given) or heading equals `name`
  // without regard to case; -1 when none. The index is also the column's result column index.
  int FindSearchColumn(std::string_view name) const;

  // Settings written by the driver before the first search.
  void setTable(std::string_view name);  // quoted
  const std::string& table() const { return table_; }
  void setWalkMode(int mode) { walkMode_ = mode; }
  int walkMode() const { return walkMode_; }
  void setMinimumRank(int rank) { minimumRank_ = rank; }
  int minimumRank() const { return minimumRank_; }
  void setRowLimit(int limit);  // held within 0..16000
  int rowLimit() const { return rowLimit_; }
  void setThresholdRank(int rank) { thresholdRank_ = rank; }
  int thresholdRank() const { return thresholdRank_; }
  void setPreselectMinimum(int minimum) { preselectMinimum_ = minimum; }
  int preselectMinimum() const { return preselectMinimum_; }
  // A complete, already safe condition (the driver resolves the restriction template and the key
  // restriction).
  void setRestriction(std::string_view condition);
  const std::string& restriction() const { return restriction_; }
  void setOrderClause(std::string_view order) { orderClause_ = std::string(order); }
  const std::string& orderClause() const { return orderClause_; }
  void setRowsToSearch(int rows) { rowsToSearch_ = rows; }
  int rowsToSearch() const { return rowsToSearch_; }

  // The search. RunSearch builds and executes the statement, fetches and keeps the best rows. A
  // statement or a fetch that fails before the last row fails the search and keeps no row.
  SearchResult RunSearch();
  // Selects row n (0 = best) for GetColumnText.
  RowPosition GoToRow(int n);
  // Column i of row n; fails unless n is the row GoToRow selected last.
  ColumnText GetColumnText(int n, int column);
  // The stored value of column i of row n; fails as GetColumnText does.
  ColumnValue GetColumnValue(int n, int column) const;

  // Statement building (RunSearch calls it). Exposed for tests.
  bool BuildStatement();
  // The main SELECT as last built, and the restriction it used (with operator conditions).
  const std::string& statement() const { return statement_; }
  const std::string& searchRestriction() const { return searchRestriction_; }
  // The COUNT and MIN/MAX statements sent since the last statement building began, in order.
  const std::vector<std::string>& sideStatements() const { return sideStatements_; }
  // Operator conditions of the active columns, joined with " and "; empty when none.
  std::string OperatorConditions() const;

  // Pre-selection of large tables: the condition that narrows the statement (empty: none); not ok
  // when a COUNT statement failed (the engine error says how).
  struct PreselectOutcome {
    bool ok = true;
    std::string condition;
  };
  PreselectOutcome Preselect();

  // Range statistics: MIN/MAX of the targeted columns under `restriction`.
  bool RefreshRanges(std::string_view restriction);
  // Copies both bounds into the first search column named `name`; false when there is none.
  bool SetRange(std::string_view name, const SCValue& minimum, const SCValue& maximum);
  // " SELECT COUNT(*) FROM table WHERE (condition) "; 0 on failure with the engine error set.
  int CountRows(std::string_view condition);

  // Best-of column (search column index, -1 none); reset to -1 at the end of every search.
  int bestOfColumn() const { return bestOfColumn_; }
  void setBestOfColumn(int index) { bestOfColumn_ = index; }

  // Certifying a narrowed search (on unless switched off): once the narrowed rows are ranked, the
  // rows of the table that could still enter the result are fetched and ranked too, so that the
  // result is the full scan's. Off, the narrowing alone decides.
  void setCertifiedNarrowing(bool on) { certifiedNarrowing_ = on; }
  bool certifiedNarrowing() const { return certifiedNarrowing_; }
  // What the certifying step of the last search did.
  const Certification& certification() const { return certification_; }

  // What the last search did (tests and the pages' counts).
  int fetchedCount() const { return static_cast<int>(fetchedCount_); }
  int keptCount() const { return static_cast<int>(keptCount_); }
  int activeColumnCount() const { return activeCount_; }
  const RowStore& store() const { return store_; }
  // The result column description of the last search (valid after RunSearch).
  const std::vector<DbColumn>& resultColumns() const { return resultColumns_; }

 private:
  bool Fail(EngineError error) {
    error_ = error;
    return false;
  }
  // Copies the current row's long texts into the kept row and points its buffer at the copies.
  void KeepLongTexts(RankedRow& row, DbStatement& statement);
  bool SameBestOf(const RankedRow& a, const RankedRow& b) const;
  // The count of CountRows, or nothing on failure (the engine error then says why); a count that
  // succeeds leaves the engine error as it was.
  std::optional<int> TryCountRows(std::string_view condition);

  // The fetch-and-keep loop over one statement's rows; the state carries over from statement to
  // statement of one search.
  struct FetchState {
    std::size_t limit = 0;
    bool scored = false;       // some column is scored
    bool otherBestOf = false;  // a best-of column of a type without comparable values
    std::size_t perfect = 0;   // rows of integer rank 100 so far
    bool untilFull = false;    // stop once the store holds the row limit
  };
  // False when a fetch failed before the end of the rows (the connection lost, for instance): the
  // rows kept so far are not the statement's answer.
  bool FetchAndKeep(DbStatement& statement, FetchState& state);
  // The certifying step after a narrowed fetch (engine/certified_search.cc). False when one of
  // its statements failed: rows it missed may belong to the answer, so the search fails.
  bool CertifyNarrowedSearch(FetchState& state);
  // Whether the search can be aimed at the rows reaching an estimated rank from its first
  // statement on, and that first condition (nothing: the pre-selection narrows instead).
  bool CanPlanCertifiedSearch() const;
  std::optional<std::string> PlanCertifiedSearch();
  // How the certifying conditions are written for this connection.
  ConditionStyle CertifiedStyle();
  // The search columns that lead an index of the table (SQLite's choice of index is steered
  // among them); asked once per engine. Empty when the driver could not say.
  const std::vector<bool>& IndexedColumns();
  // Fetches and keeps the rows of " SELECT list FROM table WHERE condition"; false when the
  // statement failed (the engine error says why).
  bool FetchMore(const std::string& condition, FetchState& state);
  // The rank a row must reach to enter the result as the store stands, rows tied with the
  // weakest kept row aside; nothing while the store has room.
  std::optional<double> RankToReach(const FetchState& state) const;

  DbConnection connection_;
  EngineError error_ = EngineError::kNone;
  std::string dsn_;

  std::vector<CSearchColumn> columns_;
  std::string table_;
  std::string tableName_;  // as the project names it, unquoted
  std::string restriction_;
  std::string orderClause_;
  std::string preselection_;
  int preselectCount_ = 0;
  std::string statement_;
  std::string selectList_;  // the select list of the last statement built
  std::string searchRestriction_;
  bool certifiedNarrowing_ = true;
  Certification certification_;
  // The rank whose rows the first statement holds when the search was planned (-1: not planned),
  // and the SQL types of the cells its condition was written for.
  double plannedRank_ = -1;
  std::vector<int> plannedTypes_;
  bool indexesKnown_ = false;
  std::vector<bool> indexedColumns_;
  std::vector<std::string> sideStatements_;
  int activeCount_ = 0;

  int walkMode_ = kWalkBestFirst;
  int minimumRank_ = 0;
  int rowLimit_ = 0;
  int thresholdRank_ = 91;
  int preselectMinimum_ = 300;
  int rowsToSearch_ = 0;
  int bestOfColumn_ = -1;
  std::int16_t bestOfSqlType_ = 0;

  std::unique_ptr<DbStatement> search_;  // the main statement, open during RunSearch
  std::vector<DbColumn> resultColumns_;
  std::vector<int> longTextColumns_;  // result columns read as long text
  RowStore store_;
  std::size_t keptCount_ = 0;
  int rankedCount_ = 0;
  std::size_t fetchedCount_ = 0;
  int currentRowIndex_ = -1;
  RankedRow* currentRow_ = nullptr;
};

}  // namespace zelto
