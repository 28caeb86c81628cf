// The fetch-and-keep loop: every row of the main statement is copied, scored and offered to the
// row store, which keeps the best rows in rank order (one row per best-of value when a best-of
// column is set).

#include "engine/search_engine.h"

#include <algorithm>
#include <cstring>

#include "engine/cell_value.h"
#include "engine/row_scoring.h"
#include "engine/sql_text.h"

namespace zelto {

void CSearchEngine::KeepLongTexts(RankedRow& row, DbStatement& statement) {
  // Long texts first: the row keeps its own copy and the copy's address goes into its buffer.
  for (std::size_t k = 0; k < longTextColumns_.size(); ++k) {
    const int i = longTextColumns_[k];
    const DbColumn& rc = resultColumns_[static_cast<std::size_t>(i)];
    std::optional<std::string_view> text = statement.LongText(i);
    if (text) {
      row.longTexts[k].assign(text->data(), text->size());
      DbRow::SetLongTextPointer(row.buffer, rc, row.longTexts[k].c_str());
    } else {
      DbRow::SetLongTextPointer(row.buffer, rc, nullptr);
    }
  }
}

bool CSearchEngine::SameBestOf(const RankedRow& a, const RankedRow& b) const {
  const DbColumn& rc = resultColumns_[static_cast<std::size_t>(bestOfColumn_)];
  const bool nullA = DbRow::IsNull(a.buffer, rc);
  const bool nullB = DbRow::IsNull(b.buffer, rc);
  if (nullA || nullB) return nullA && nullB;
  return SameCellValue(ReadCell(a.buffer, rc), ReadCell(b.buffer, rc));
}

bool CSearchEngine::FetchAndKeep(DbStatement& statement, FetchState& state) {
  const std::size_t limit = state.limit;
  const std::size_t rowSize = statement.rowSize();
  RankedRow* row = nullptr;
  bool fetchFailed = false;
  while (true) {
    // Without scoring the first rows are enough; with enough perfect rows nothing better can come.
    if (fetchedCount_ > limit && !state.scored) break;
    if (walkMode_ == kWalkBestFirst && limit > 0 && state.perfect >= limit) break;
    if (state.untilFull && keptCount_ >= limit) break;
    if (!statement.Fetch()) {
      fetchFailed = statement.fetchFailed();
      if (fetchFailed) error_ = EngineError::kResult;
      break;
    }
    ++fetchedCount_;
    if (row == nullptr) row = store_.Take();
    std::memcpy(row->buffer, statement.rowBuffer(), rowSize);
    row->fetchNumber = static_cast<std::uint32_t>(fetchedCount_);
    KeepLongTexts(*row, statement);
    ScoreRow(columns_, resultColumns_, thresholdRank_, *row);

    const bool ranked = row->integerRank >= 0;
    if (row->integerRank == 100) ++state.perfect;

    bool kept = false;
    if (minimumRank_ != 0 && (ranked ? row->integerRank : 0) < minimumRank_) {
      kept = false;
    } else if (bestOfColumn_ >= 0 && ranked) {
      if (state.otherBestOf) {
        if (store_.empty()) {
          store_.OrderedInsert(row);
          kept = true;
          if (keptCount_ < limit) ++keptCount_;
        }
      } else {
        const RankedRow* candidate = row;
        const int change = store_.BestOfInsert(
            row, [this, candidate](const RankedRow& k) { return SameBestOf(*candidate, k); });
        kept = change >= 0;
        if (change == 1 && keptCount_ < limit) ++keptCount_;
      }
    } else if (keptCount_ == limit && limit != 0) {
      kept = ranked && store_.FullStoreInsert(row);
    } else {
      if (ranked) {
        store_.OrderedInsert(row);
      } else {
        store_.AppendUnranked(row);
      }
      kept = true;
      ++keptCount_;
    }
    if (kept) row = nullptr;
  }
  if (row != nullptr) store_.Free(row);
  return !fetchFailed;
}

SearchResult CSearchEngine::RunSearch() {
  SearchResult result;
  if (!connection_.connected()) {
    error_ = EngineError::kNotConnected;
    return result;
  }
  if (!BuildStatement()) {
    bestOfColumn_ = -1;
    return result;
  }

  keptCount_ = 0;
  fetchedCount_ = 0;
  if (rowLimit_ == 0) {
    if (!preselection_.empty()) {
      rowLimit_ = preselectCount_;
    } else {
      rowLimit_ = rowsToSearch_ != 0 ? rowsToSearch_ : 2000;
    }
  }
  const bool countRowsToSearch = rowsToSearch_ == 0;
  const std::size_t limit = static_cast<std::size_t>(rowLimit_);
  const std::size_t rowSize = search_->rowSize();
  store_.Begin(resultColumns_.size(), rowSize, longTextColumns_.size());

  // Date and time figures of the targets and ranges, and the targets' value-map points, once per
  // search.
  bool scored = false;
  for (CSearchColumn& c : columns_) {
    if (!c.active) continue;
    if (!IsTextColumn(c.sqlType, c.kind) || c.textCondition) scored = true;
    c.targetPointKnown = false;
    const MapXY* targetPoint = c.FindTargetPoint();
    c.hasTargetPoint = targetPoint != nullptr;
    if (targetPoint != nullptr) c.targetPoint = *targetPoint;
    c.targetPointKnown = true;
    if (c.typeCode >= kTypeDateTime && c.typeCode <= kTypeDate) {
      c.targetDay = c.targetValue.time.day;
      c.lowDay = c.minimum.time.day;
      c.highDay = c.maximum.time.day;
      c.targetClock = c.targetValue.time.clockSeconds();
      c.lowClock = c.minimum.time.clockSeconds();
      c.highClock = c.maximum.time.clockSeconds();
      c.targetHasTime = c.targetValue.time.seconds != 0;
    }
  }
  // A best-of column of a type without comparable values keeps the first ranked row only.
  const bool otherBestOf = bestOfColumn_ >= 0 && CellKindOf(bestOfSqlType_) == CellKind::kOther;

  FetchState state;
  state.limit = limit;
  state.scored = scored;
  state.otherBestOf = otherBestOf;
  bool walked = FetchAndKeep(*search_, state);
  search_->Close();
  certification_ = Certification{};
  if (walked && certifiedNarrowing_ && !preselection_.empty()) {
    walked = CertifyNarrowedSearch(state);
  }
  if (!walked) {
    // Part of the rows ranked is not the answer: the search fails as a failed statement does,
    // also when the failed statement was one that certifies a narrowed search.
    for (CSearchColumn& c : columns_) c.targetPointKnown = false;
    search_.reset();
    store_.Release();
    keptCount_ = 0;
    rankedCount_ = 0;
    bestOfColumn_ = -1;
    return result;
  }
  for (CSearchColumn& c : columns_) c.targetPointKnown = false;

  result.rankedCount = static_cast<int>(std::min(fetchedCount_, keptCount_));
  rankedCount_ = result.rankedCount;
  if (countRowsToSearch) rowsToSearch_ = static_cast<int>(fetchedCount_);
  search_.reset();
  bestOfColumn_ = -1;
  result.ok = true;
  return result;
}

}  // namespace zelto
