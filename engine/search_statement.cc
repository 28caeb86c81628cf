// Statement building: the select list, the operator conditions, the narrowing by range statistics
// or pre-selection, and the main SELECT executed and bound.

#include "engine/search_engine.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/preselect.h"
#include "engine/sql_text.h"
#include "platform/ascii_text.h"

namespace zelto {

namespace {

const char* OperatorText(int code) {
  switch (code) {
    case 1:
      return "<>";
    case 2:
      return ">";
    case 3:
      return ">=";
    case 4:
      return "<";
    case 5:
      return "<=";
    default:
      return "=";
  }
}

}  // namespace

std::string CSearchEngine::OperatorConditions() const {
  std::string joined;
  for (const CSearchColumn& c : columns_) {
    if (!c.active || !c.operatorSet) continue;
    const char* op = OperatorText(c.operatorCode);
    std::string condition;
    if (c.typeCode == kTypeNumeric) {
      // The operand is written as the number the target reads as; a target that is no number
      // makes no condition rather than unsafe SQL.
      std::optional<double> number = ReadRequestNumber(c.targetText);
      if (!number) continue;
      condition = c.name + " " + op + " " + NumberText(*number);
    } else if (c.kind == TargetKind::kPartialMatch) {
      condition = c.name + (std::string_view(op) == "<>" ? " NOT LIKE " : " LIKE ") +
                  ContainsPattern(c.targetText) + std::string(kLikeEscape);
    } else {
      condition = c.name + " " + op + " '";
      AppendLiteral(condition, c.targetText);
      condition += "'";
    }
    if (!joined.empty()) joined += " and ";
    joined += condition;
  }
  return joined;
}

CSearchEngine::PreselectOutcome CSearchEngine::Preselect() {
  const PreselectSettings settings{rowsToSearch_, rowLimit_, preselectMinimum_, thresholdRank_};
  // A failed COUNT keeps its engine error; a successful one leaves the earlier error as it was.
  // After the first failure no further statement is sent: a locked or vanished database would
  // hold the request once per condition.
  bool failed = false;
  const RowCounter counter = [this, &failed](std::string_view condition) -> std::optional<int> {
    if (failed) return std::nullopt;
    std::optional<int> count = TryCountRows(condition);
    failed = !count;
    return count;
  };
  const PreselectResult result = BuildPreselection(columns_, settings, counter);
  preselectCount_ = result.count;
  if (failed) return PreselectOutcome{false, std::string()};
  if (!result.used) return PreselectOutcome{true, std::string()};
  return PreselectOutcome{true, result.condition};
}

bool CSearchEngine::BuildStatement() {
  if (!connection_.connected()) return Fail(EngineError::kNotConnected);
  store_.Release();
  sideStatements_.clear();
  keptCount_ = 0;
  rankedCount_ = 0;
  currentRow_ = nullptr;
  currentRowIndex_ = -1;

  // Select list.
  std::string list;
  activeCount_ = 0;
  int candidateCount = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const CSearchColumn& c = columns_[i];
    if (i > 0) list += ',';
    list += c.name;
    if (c.repeated) {
      int before = 0;
      for (std::size_t j = 0; j < i; ++j) {
        if (EqualsIgnoreCase(columns_[j].name, c.name)) ++before;
      }
      const std::string alias = c.plainName + std::to_string(before);
      list += " AS ";
      list += QuoteIdentifier(alias);
    }
    if (c.active) {
      ++activeCount_;
      if (c.histogram != nullptr || IsTextColumn(c.sqlType, c.kind)) ++candidateCount;
    }
  }

  // Restriction with the operator conditions.
  const std::string conditions = OperatorConditions();
  searchRestriction_ = restriction_;
  if (!conditions.empty()) {
    searchRestriction_ =
        restriction_.empty() ? conditions : restriction_ + " and (" + conditions + ")";
  }

  // Narrowing. A certified search aims its first statement at the rows that can rank well when it
  // can; otherwise the pre-selection narrows, and the certifying step follows.
  preselection_.clear();
  plannedRank_ = -1;
  plannedTypes_.clear();
  // A failed statement fails the search: nothing further is sent to the database.
  if (!conditions.empty()) {
    if (!RefreshRanges(searchRestriction_)) return false;
  } else if (candidateCount > 0 && rowsToSearch_ > rowLimit_ && searchRestriction_.empty()) {
    std::optional<std::string> planned;
    if (CanPlanCertifiedSearch()) planned = PlanCertifiedSearch();
    if (planned) {
      preselection_ = *planned;
      preselectCount_ = 0;
    } else {
      const PreselectOutcome narrowed = Preselect();
      if (!narrowed.ok) return false;
      preselection_ = narrowed.condition;
    }
  }

  selectList_ = list;
  statement_ = " SELECT " + list + " FROM " + table_;
  if (!searchRestriction_.empty() && !preselection_.empty()) {
    statement_ += " WHERE (" + preselection_ + ") AND " + searchRestriction_;
  } else if (!searchRestriction_.empty()) {
    statement_ += " WHERE " + searchRestriction_;
  } else if (!preselection_.empty()) {
    statement_ += " WHERE " + preselection_;
  }
  if (!orderClause_.empty()) statement_ += " ORDER BY " + orderClause_;

  if (search_) search_->Close();
  search_ = std::make_unique<DbStatement>(connection_);
  if (!search_->Allocate() || !search_->ExecuteDirect(statement_) || !search_->BindColumns()) {
    error_ = search_->error();
    search_.reset();
    return false;
  }
  resultColumns_ = search_->columns();
  longTextColumns_.clear();
  for (std::size_t i = 0; i < resultColumns_.size(); ++i) {
    if (resultColumns_[i].storage == DbColumn::Storage::kLongText) {
      longTextColumns_.push_back(static_cast<int>(i));
    }
  }
  bestOfSqlType_ = 0;
  if (bestOfColumn_ >= 0 && static_cast<std::size_t>(bestOfColumn_) < resultColumns_.size()) {
    bestOfSqlType_ = resultColumns_[static_cast<std::size_t>(bestOfColumn_)].sqlType;
  }
  if (activeCount_ == 0) walkMode_ = kWalkUnranked;
  return true;
}

}  // namespace zelto
