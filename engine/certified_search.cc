// The certifying step of a narrowed search: after the narrowed rows are ranked, a box of rows that
// score well on every column gives a closer k-th rank, and then every row of the table that could
// still reach that rank is fetched and ranked, or, when those are too many, the rest of the table.
// The rows fetched before are never fetched again.

#include <algorithm>

#include "engine/search_engine.h"
#include "platform/ascii_text.h"

namespace zelto {

namespace {

// A rank above 0 however little: rows of rank 0 only tie with a kept row of rank 0.
constexpr double kAboveZero = 1e-12;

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
  if (!state.scored || state.otherBestOf || state.limit == 0) return true;
  Certification& c = certification_;
  c.ran = true;
  std::vector<int> cellTypes;
  for (const DbColumn& rc : resultColumns_) cellTypes.push_back(rc.sqlType);
  ConditionStyle style;
  style.steerIndexes = EqualsIgnoreCase(connection_.dbmsName(), "SQLite");
  // The rows fetched so far; a row for which the condition is NULL was not fetched.
  std::string fetched = preselection_;
  auto notFetched = [&fetched] { return "CASE WHEN (" + fetched + ") THEN 0 ELSE 1 END = 1"; };

  std::optional<double> rank = RankToReach(state);
  c.firstRank = rank.value_or(-1.0);
  if (rank && *rank >= 100.0) return true;  // nothing ranks above a perfect row

  // A narrowing that fell short leaves a low k-th rank, whose rows would be many. The rows that
  // could reach a higher rank come first, estimated at one percent of the table, then at more
  // while the k-th rank falls short: once it reaches the rank whose rows were fetched, those were
  // all the rows that could enter.
  for (const double share : {0.01, 0.04, kCertifiedShareLimit}) {
    const double wanted = std::max(share * rowsToSearch_, 30.0 * static_cast<double>(state.limit));
    const double hopeful = HopefulRank(columns_, cellTypes, thresholdRank_, wanted, rowsToSearch_);
    if (hopeful <= 0 || (rank && hopeful <= *rank)) break;
    if (c.hopefulRank > 0 && hopeful >= c.hopefulRank) continue;  // no wider than the last one
    const RowCondition first =
        RowsReachingRank(columns_, cellTypes, hopeful, thresholdRank_, style);
    if (first.text.empty()) break;
    c.hopefulRank = hopeful;
    if (!FetchMore("(" + first.text + ") AND " + notFetched(), state)) return false;
    fetched = "(" + fetched + ") OR (" + first.text + ")";
    rank = RankToReach(state);
    if (rank && *rank >= hopeful) {
      c.rank = *rank;
      c.condition = first.text;
      return true;
    }
  }

  // Every row that could reach the rank. While the store has room every row may enter; those
  // above rank 0 first, then the first others fill it, as a full scan fills it.
  const bool room = !rank;
  c.rank = rank.value_or(0.0);
  const RowCondition reach =
      RowsReachingRank(columns_, cellTypes, rank.value_or(kAboveZero), thresholdRank_, style);
  c.condition = reach.text;
  // Without a bound the rest of the table is ranked. A condition read through an index is counted
  // first, unless the histograms put it at a small share: an index that reads much of the table is
  // slower than reading it all. Otherwise the database reads the table once either way.
  bool rest = reach.text.empty();
  if (!rest && reach.indexed && reach.indexedShare > kCertifiedShareLimit / 2) {
    const EngineError before = error_;
    error_ = EngineError::kNone;
    const int count = CountRows(reach.text);
    if (error_ != EngineError::kNone) {
      rest = true;  // not counted: the rest of the table is the answer that is sure
    } else {
      error_ = before;
      c.count = count;
      rest = count > kCertifiedShareLimit * std::max(rowsToSearch_, 1);
    }
  }
  c.fullScan = rest;
  if (!FetchMore(rest ? notFetched() : "(" + reach.text + ") AND " + notFetched(), state)) {
    return false;
  }
  if (room && !rest && keptCount_ < state.limit) {
    // Rows of rank 0 (or unranked) in the order the table gives them, until the store is full.
    fetched = "(" + fetched + ") OR (" + reach.text + ")";
    state.untilFull = true;
    const bool filled = FetchMore(notFetched(), state);
    state.untilFull = false;
    return filled;
  }
  return true;
}

}  // namespace zelto
