// The certified search: exactly the full scan's ranks, from few rows. Its first statement fetches
// the rows that could reach a rank the histograms put a few row limits' worth of rows above
// (engine/rank_estimate.h), or the pre-selection's rows where no such rank can be aimed at. When
// the k-th best rank kept afterwards is at least the rank aimed at, no row left can enter. Else
// the next statement aims lower, by how far the rows found fell short of the estimate, never
// below the k-th rank kept: the last one fetches every row that could still reach the k-th rank,
// or, when those are too many, the rest of the table. The rows fetched before are never fetched
// again.

#include <algorithm>

#include "engine/cell_value.h"
#include "engine/rank_estimate.h"
#include "engine/search_engine.h"
#include "platform/ascii_text.h"

namespace zelto {

namespace {

// A rank above 0 however little: rows of rank 0 only tie with a kept row of rank 0.
constexpr double kAboveZero = 1e-12;

// The first statement aims at the rank whose rows the histograms put at this many row limits: a
// few, against the estimate's errors (columns are seldom independent).
constexpr double kAimedLimits = 1.5;
// A lower aim is taken while its rows are estimated at no more than this many row limits, or this
// share of the table times the cost of reading its rows, and never more than this share of it.
constexpr double kFetchedLimits = 8.0;
constexpr double kFetchedRead = 0.0025;
constexpr double kFetchedShare = 0.01;
// At most this many aims; then every row that can still enter is fetched.
constexpr int kMostAims = 4;

// The kept rows of rank `rank` or more.
std::size_t RowsReaching(const RowStore& store, double rank) {
  std::size_t n = 0;
  for (int b = RowStore::kBuckets - 1; b >= 0 && b + 1 > rank; --b) {
    for (const RankedRow* row = store.bucketFirst(b); row != nullptr; row = row->next) {
      if (row->integerRank < 0 || row->rank < rank) break;  // a bucket runs best first
      ++n;
    }
  }
  return n;
}

}  // namespace

std::optional<double> CSearchEngine::RankToReach(const FetchState& state) const {
  // Rows below the minimum rank are dropped whatever else the store holds.
  const double floor = minimumRank_ > 0 ? static_cast<double>(minimumRank_) : 0.0;
  if (state.limit > 0 && store_.totalRows() >= state.limit) {
    const RankedRow* kth = store_.At(state.limit - 1);
    if (kth != nullptr && kth->integerRank >= 0) {
      return std::max({kth->rank, floor, kAboveZero});
    }
  }
  if (floor > 0) return floor;
  return std::nullopt;
}

const std::vector<bool>& CSearchEngine::IndexedColumns() {
  if (indexesKnown_) return indexedColumns_;
  indexesKnown_ = true;
  indexedColumns_.clear();
  DbStatement statement(connection_);
  const EngineError before = error_;
  if (!statement.Allocate() || !statement.ExecuteIndexList(tableName_) ||
      !statement.BindColumns() || statement.columnCount() < 9) {
    error_ = before;  // not known: SQLite then chooses among all columns
    return indexedColumns_;
  }
  std::vector<bool> indexed(columns_.size(), false);
  bool any = false;
  while (statement.Fetch()) {
    const std::optional<double> position =
        DbRow::Number(statement.rowBuffer(), statement.column(7));
    if (!position || *position != 1) continue;
    const std::string_view name = DbRow::Text(statement.rowBuffer(), statement.column(8));
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (EqualsIgnoreCase(columns_[i].plainName, name)) indexed[i] = any = true;
    }
  }
  const bool failed = statement.fetchFailed();
  statement.Close();
  error_ = before;
  // A list that names no searched column says no index helps; a failed one says nothing.
  if (!failed) indexedColumns_ = any ? indexed : std::vector<bool>(columns_.size(), false);
  return indexedColumns_;
}

ConditionStyle CSearchEngine::CertifiedStyle() {
  ConditionStyle style;
  style.tableRows = rowsToSearch_;
  const std::string dbms = ToLowerAscii(connection_.dbmsName());
  if (dbms.find("sqlite") != std::string::npos) {
    style.dialect = SqlDialect::kSqlite;
    style.indexed = IndexedColumns();
  } else if (dbms.find("postgresql") != std::string::npos ||
             dbms.find("mysql") != std::string::npos || dbms.find("mariadb") != std::string::npos) {
    style.dialect = SqlDialect::kCaseSpellings;
  }
  return style;
}

bool CSearchEngine::CanPlanCertifiedSearch() const {
  if (!certifiedNarrowing_ || rowLimit_ <= 0) return false;
  // A best-of column whose values cannot be compared keeps one row: nothing to certify.
  if (bestOfColumn_ >= 0 && static_cast<std::size_t>(bestOfColumn_) < columns_.size() &&
      CellKindOf(static_cast<std::int16_t>(
          columns_[static_cast<std::size_t>(bestOfColumn_)].sqlType)) == CellKind::kOther) {
    return false;
  }
  return true;
}

std::optional<std::string> CSearchEngine::PlanCertifiedSearch() {
  // The cells are taken to come as the project stores their types; the first statement's result
  // says whether they did (CertifyNarrowedSearch).
  std::vector<int> cellTypes;
  for (const CSearchColumn& c : columns_) cellTypes.push_back(c.sqlType);
  const ConditionStyle style = CertifiedStyle();
  const double tableRows = static_cast<double>(rowsToSearch_);
  const RankEstimate estimate(columns_, cellTypes, thresholdRank_, tableRows);
  const double limit = static_cast<double>(rowLimit_);
  double aim = estimate.RankForRows(kAimedLimits * limit);
  if (aim <= 0) return std::nullopt;
  RowCondition cover = RowsReachingRank(columns_, cellTypes, aim, thresholdRank_, style);
  if (cover.text.empty()) return std::nullopt;
  // The estimate may fall short, and another statement costs as much as this one again. While
  // SQLite reads the same rows for a lower aim (the same index condition, or the whole table) and
  // the rows it adds are few, the aim is lower: a fetched row costs about twenty times what reading
  // one costs the database, and the rows added may cost a tenth of the reading. (Elsewhere the
  // database's reading is not known.)
  const bool sure = style.dialect == SqlDialect::kSqlite;
  const double budget =
      std::min(std::max(kFetchedLimits * limit, kFetchedRead * cover.readCost * tableRows),
               kFetchedShare * tableRows);
  for (double factor = 2 * kAimedLimits; sure; factor *= 2) {
    const double lower = estimate.RankForRows(factor * limit);
    if (lower <= 0 || lower >= aim) break;
    RowCondition wider = RowsReachingRank(columns_, cellTypes, lower, thresholdRank_, style);
    if (wider.text.empty() || wider.estimatedShare * tableRows > budget ||
        wider.indexed != cover.indexed || wider.indexedText != cover.indexedText) {
      break;
    }
    aim = lower;
    cover = std::move(wider);
  }
  plannedRank_ = aim;
  plannedTypes_ = cellTypes;
  return cover.text;
}

bool CSearchEngine::FetchMore(const std::string& condition, FetchState& state) {
  std::string sql = " SELECT " + selectList_ + " FROM " + table_ + " WHERE " + condition;
  if (!orderClause_.empty()) sql += " ORDER BY " + orderClause_;
  certification_.statements.push_back(sql);
  DbStatement statement(connection_);
  if (!statement.Allocate() || !statement.ExecuteDirect(sql) || !statement.BindColumns()) {
    error_ = statement.error() == EngineError::kNone ? EngineError::kResult : statement.error();
    return false;
  }
  // The rows go into the same store: they must be bound exactly like the main statement's.
  bool same = statement.columns().size() == resultColumns_.size() &&
              statement.rowSize() == search_->rowSize();
  for (std::size_t i = 0; same && i < resultColumns_.size(); ++i) {
    same = statement.columns()[i].sqlType == resultColumns_[i].sqlType;
  }
  if (!same) {
    statement.Close();
    error_ = EngineError::kResult;
    return false;
  }
  const bool walked = FetchAndKeep(statement, state);
  statement.Close();
  return walked;
}

bool CSearchEngine::CertifyNarrowedSearch(FetchState& state) {
  Certification& c = certification_;
  const bool planned = plannedRank_ >= 0;
  std::vector<int> cellTypes;
  for (const DbColumn& rc : resultColumns_) cellTypes.push_back(rc.sqlType);
  // The rows fetched so far; a row for which the condition is NULL was not fetched.
  std::string fetched = preselection_;
  auto notFetched = [&fetched] { return "CASE WHEN (" + fetched + ") THEN 0 ELSE 1 END = 1"; };
  if (!state.scored || state.otherBestOf || state.limit == 0) {
    // Nothing to certify; a planned first statement is no answer on its own: the rest follows.
    if (!planned) return true;
    c.fullScan = true;
    return FetchMore(notFetched(), state);
  }
  c.ran = true;
  c.planned = planned;
  const ConditionStyle style = CertifiedStyle();
  const double tableRows = std::max(rowsToSearch_, 1);
  const double limit = static_cast<double>(state.limit);
  const RankEstimate estimate(columns_, cellTypes, thresholdRank_, tableRows);

  // The rank whose every row is fetched (-1: none is known to be).
  double covered = planned && cellTypes == plannedTypes_ ? plannedRank_ : -1;
  if (planned) c.aims.push_back(plannedRank_);
  std::optional<double> rank = RankToReach(state);
  c.firstRank = rank.value_or(-1.0);
  double aimedRows = planned ? kAimedLimits * limit : 0.0;
  for (int round = 0;; ++round) {
    rank = RankToReach(state);
    if (rank && *rank >= 100.0) return true;  // nothing ranks above a perfect row
    if (covered >= 0 && rank && *rank >= covered) {
      c.rank = *rank;
      return true;
    }
    // The next aim: the rows found at the last aim against the rows estimated there tell how
    // many more to aim at; never below the k-th rank kept, since no row below it can enter.
    double aim = -1;
    if (round + static_cast<int>(planned) < kMostAims) {
      double wanted = kAimedLimits * limit;
      if (covered >= 0) {
        const double estimated = estimate.RowsReaching(covered);
        const std::size_t found = RowsReaching(store_, covered);
        const double shortfall =
            std::clamp(1.5 * limit / std::max(static_cast<double>(found), 1.0), 1.5, 64.0);
        wanted = std::max(estimated, aimedRows) * shortfall;
      }
      aimedRows = wanted;
      aim = estimate.RankForRows(wanted);
      if (aim <= 0 || (covered >= 0 && aim >= covered)) aim = -1;
    }
    const bool last = aim < 0 || (rank && aim <= *rank);
    if (last) aim = rank ? *rank : kAboveZero;
    c.aims.push_back(aim);
    const RowCondition cover = RowsReachingRank(columns_, cellTypes, aim, thresholdRank_, style);
    c.rank = aim;
    c.condition = cover.text;
    // Without a bound, or with one holding much of the table, the rest of the table is ranked:
    // an index reading that many rows is slower than reading them all, and without an index the
    // database reads the table once either way.
    if (cover.text.empty() || cover.estimatedShare > kCertifiedShareLimit) {
      c.fullScan = true;
      return FetchMore(notFetched(), state);
    }
    if (!FetchMore("(" + cover.text + ") AND " + notFetched(), state)) return false;
    fetched = "(" + fetched + ") OR (" + cover.text + ")";
    covered = aim;
    if (!last) continue;
    if (!rank && keptCount_ < state.limit) {
      // The store has room: rows of rank 0 (or unranked) in the order the table gives them, until
      // it is full, as a full scan fills it.
      state.untilFull = true;
      const bool walked = FetchMore(notFetched(), state);
      state.untilFull = false;
      return walked;
    }
    return true;
  }
}

}  // namespace zelto
