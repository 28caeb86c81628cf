#include "engine/search_engine.h"

#include <cmath>
#include <cstring>

#include "engine/closeness_score.h"
#include "engine/preselect.h"
#include "engine/row_rank.h"
#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "engine/text_score.h"
#include "model/column_names.h"
#include "model/zelto_column.h"
#include "pages/value_format.h"
#include "platform/ascii_text.h"

namespace zelto {

namespace {

std::string PlainName(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    return std::string(name.substr(1, name.size() - 2));
  }
  return std::string(name);
}

const char* OperatorText(int code) {
  switch (code) {
    case 1: return "<>";
    case 2: return ">";
    case 3: return ">=";
    case 4: return "<";
    case 5: return "<=";
    default: return "=";
  }
}

bool IsRangeType(int sqlType) {
  using namespace sqltype;
  switch (sqlType) {
    case kTinyint: case kBigint: case kNumeric: case kDecimal: case kInteger: case kSmallint:
    case kFloat: case kReal: case kDouble: case kDate: case kTime: case kTimestamp:
      return true;
    default:
      return false;
  }
}

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.f]" or "HH:MM:SS" as a drivers may return a date-time
// computed by MIN/MAX as text.
bool ParseSqlDateTime(std::string_view text, int sqlType, ZTime& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  const std::string owned(text);
  if (sqlType == sqltype::kTime) {
    if (std::sscanf(owned.c_str(), "%d:%d:%d", &h, &mi, &s) != 3) return false;
    out = ZTime::FromTimeCell(h, mi, s);
    return true;
  }
  const int n = std::sscanf(owned.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  if (n < 3) return false;
  out = sqlType == sqltype::kDate ? ZTime::FromDateCell(y, mo, d)
                                  : ZTime::FromTimestampCell(y, mo, d, h, mi, s);
  return out.day != 0;
}

// One bound of a MIN/MAX result as a value of the column's kind; nothing for NULL or a value
// that cannot be read.
std::optional<SCValue> ReadBound(const unsigned char* row, const DbColumn& column,
                                 int projectSqlType, int typeCode) {
  using namespace sqltype;
  if (DbRow::IsNull(row, column)) return std::nullopt;
  SCValue value;
  switch (column.sqlType) {
    case kDate: {
      DbDate date = DbRow::Date(row, column);
      value = SCValue(ZTime::FromDateCell(date.year, date.month, date.day));
      break;
    }
    case kTime: {
      DbTime time = DbRow::Time(row, column);
      value = SCValue(ZTime::FromTimeCell(time.hour, time.minute, time.second));
      break;
    }
    case kTimestamp: {
      DbTimestamp ts = DbRow::Timestamp(row, column);
      value = SCValue(ZTime::FromTimestampCell(ts.year, ts.month, ts.day, ts.hour, ts.minute,
                                               ts.second));
      break;
    }
    default: {
      if (projectSqlType == kDate || projectSqlType == kTime || projectSqlType == kTimestamp) {
        ZTime time;
        if (!ParseSqlDateTime(DbRow::Text(row, column), projectSqlType, time)) return std::nullopt;
        value = SCValue(time);
      } else {
        std::optional<double> number = DbRow::Number(row, column);
        if (!number) return std::nullopt;
        value = SCValue(*number);
      }
      break;
    }
  }
  value.setType(typeCode);
  return value;
}

// The format code a new bound takes when it becomes a target text.
int BoundFormat(int sqlType) {
  switch (sqlType) {
    case sqltype::kDate: return 7;
    case sqltype::kTime: return 8;
    case sqltype::kTimestamp: return 6;
    default: return 0;
  }
}

bool IsNumericCell(int sqlType) {
  using namespace sqltype;
  switch (sqlType) {
    case kBit: case kTinyint: case kSmallint: case kInteger: case kReal: case kNumeric:
    case kDecimal: case kFloat: case kDouble:
      return true;
    default:
      return false;
  }
}

double NumericCell(const unsigned char* row, const DbColumn& column) {
  using namespace sqltype;
  switch (column.sqlType) {
    case kBit: case kTinyint: return DbRow::Byte(row, column);
    case kSmallint: return DbRow::Smallint(row, column);
    case kInteger: return DbRow::Integer(row, column);
    case kReal: return DbRow::Real(row, column);
    default: return DbRow::Double(row, column);
  }
}

}  // namespace

CSearchEngine::CSearchEngine() = default;

CSearchEngine::~CSearchEngine() {
  store_.Release();
  Disconnect();
}

bool CSearchEngine::Connect(std::string_view dsn, std::string_view userId,
                            std::string_view password) {
  if (connection_.connected()) return Fail(EngineError::kAlreadyConnected);
  dsn_ = std::string(dsn);
  const EngineError result = connection_.Connect(dsn_, userId, password);
  if (result != EngineError::kNone) return Fail(result);
  return true;
}

bool CSearchEngine::Disconnect() {
  if (search_) {
    search_->Close();
    search_.reset();
  }
  connection_.Disconnect();
  return true;
}

std::string CSearchEngine::QuoteIdentifier(std::string_view name) const {
  return zelto::QuoteIdentifier(name, connection_.quoting());
}

bool CSearchEngine::AddSearchColumn(const CZeltoColumn& column) {
  const std::string quoted = QuoteIdentifier(column.name);
  int index = -1;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // An empty heading never matches: columns without headings are told apart by name. A
    // repeated column selects a name a second time, so only its heading finds it again.
    if ((column.repeated == 0 && EqualsIgnoreCase(columns_[i].name, quoted)) ||
        (!column.heading.empty() && EqualsIgnoreCase(columns_[i].heading, column.heading))) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) {
    CSearchColumn created;
    created.name = quoted;
    created.plainName = PlainName(column.name);
    created.sqlType = column.sqlType;
    created.typeCode = TypeCode(column.dataTypeName);
    created.kind = SearchKindOf(column.targetKindName);
    created.histogram = column.histogram.get();
    created.minimum = column.minimum;
    created.maximum = column.maximum;
    created.minimum.setType(created.typeCode);
    created.maximum.setType(created.typeCode);
    created.rangeWidth = RangeWidth(created.typeCode, created.minimum, created.maximum, 0.0);
    created.repeated = column.repeated != 0;
    created.heading = column.heading;
    columns_.push_back(std::move(created));
    index = static_cast<int>(columns_.size()) - 1;
  } else {
    CSearchColumn& found = columns_[static_cast<std::size_t>(index)];
    if (!found.minimum.equals(column.minimum) || !found.maximum.equals(column.maximum)) {
      found.minimum = column.minimum;
      found.maximum = column.maximum;
      found.minimum.setType(found.typeCode);
      found.maximum.setType(found.typeCode);
      found.rangeWidth = RangeWidth(found.typeCode, found.minimum, found.maximum, found.rangeWidth);
    }
  }

  CSearchColumn& c = columns_[static_cast<std::size_t>(index)];
  c.targetText = column.targetText;
  c.formatCode = static_cast<std::int16_t>(FormatNameCode(column.formatName));
  c.precision = static_cast<std::int16_t>(column.effectivePrecision());
  c.nullScore = column.effectiveNullScore();
  c.conditionCount = 0;
  c.textCondition = true;

  // The value map, upper-cased once for hash lookups.
  c.upperMap.clear();
  c.upperKeys.clear();
  const C2dMapIconList* icons = column.valueMapIcons();
  c.hasValueMap = icons != nullptr;
  if (icons != nullptr) {
    std::string upper;
    for (const MapPoint& point : *icons) {
      ToUpperAsciiInto(point.key, upper);
      if (c.upperMap.emplace(upper, MapXY{point.x, point.y}).second) {
        c.upperKeys.emplace_back(upper, MapXY{point.x, point.y});
      }
    }
  }

  if (!c.targetText.empty() && column.importance != 0) {
    c.active = true;
    c.maxDistance = column.maxDistance;
    c.importance = column.importance;
    switch (c.typeCode) {
      case kTypeNumeric: {
        std::optional<double> number = ReadRequestNumber(c.targetText, true);
        if (!number) {
          // Not a plain number: read its leading number, as the request rule reads numbers.
          std::string cleaned;
          for (char ch : c.targetText) {
            if (ch != '$' && ch != '(' && ch != ')' && ch != ',') cleaned += ch;
          }
          number = LeadingNumber(cleaned);
        }
        c.targetValue.setNumber(*number);
        break;
      }
      case kTypeText:
      case kTypeMemo:
      case kTypeZipCode: {
        std::string upper;
        ToUpperAsciiInto(c.targetText, upper);
        c.targetValue = SCValue(upper);
        c.targetValue.setType(c.typeCode);
        break;
      }
      case kTypeDateTime:
      case zelto::kTypeTime:
      case kTypeDate: {
        ZTime time(ZTime::kEpochDay, 0);
        time.setFromText(c.targetText);
        c.targetValue = SCValue(time);
        c.targetValue.setType(c.typeCode);
        break;
      }
      default:
        break;
    }
    c.kind = SearchKindOf(column.targetKindName);
    c.exponent = column.exponent < 0.1 ? 0.1 : column.exponent;
    if (column.histogramDisabled != 0) c.histogram = nullptr;
  } else {
    c.active = false;
  }

  if (column.bestOf != 0 && !c.active) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (EqualsIgnoreCase(columns_[i].name, c.name)) {
        bestOfColumn_ = static_cast<int>(i);
        break;
      }
    }
  }
  c.operatorSet = column.operatorSet != 0;
  c.operatorCode = column.operatorCode;
  return true;
}

int CSearchEngine::FindSearchColumn(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const CSearchColumn& c = columns_[i];
    if (EqualsIgnoreCase(c.name, name) || EqualsIgnoreCase(c.plainName, name) ||
        (!c.heading.empty() && EqualsIgnoreCase(c.heading, name))) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CSearchEngine::setTable(std::string_view name) {
  table_ = QuoteIdentifier(name);
}

void CSearchEngine::setRowLimit(int limit) {
  if (limit < 0) limit = 0;
  if (limit > kMaxRowLimit) limit = kMaxRowLimit;
  rowLimit_ = limit;
}

void CSearchEngine::setRestriction(std::string_view condition) {
  restriction_ = std::string(condition);
}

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
      condition = c.name + (std::string_view(op) == "<>" ? " NOT LIKE '%" : " LIKE '%");
      AppendLiteral(condition, c.targetText);
      condition += "%'";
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

std::optional<std::string> CSearchEngine::Preselect() {
  const PreselectSettings settings{rowsToSearch_, rowLimit_, preselectMinimum_, thresholdRank_};
  // A failed COUNT keeps its engine error; a successful one leaves the earlier error as it was.
  const RowCounter counter = [this](std::string_view condition) -> std::optional<int> {
    const EngineError before = error_;
    error_ = EngineError::kNone;
    const int count = CountRows(condition);
    if (error_ != EngineError::kNone) return std::nullopt;
    error_ = before;
    return count;
  };
  const PreselectResult result = BuildPreselection(columns_, settings, counter);
  preselectCount_ = result.count;
  if (!result.used) return std::nullopt;
  return result.condition;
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

  // Narrowing.
  preselection_.clear();
  if (!conditions.empty()) {
    RefreshRanges(searchRestriction_);  // the search goes on with whatever ranges are in place
  } else if (candidateCount > 0 && rowsToSearch_ > rowLimit_ && searchRestriction_.empty()) {
    if (std::optional<std::string> condition = Preselect()) preselection_ = *condition;
  }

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

bool CSearchEngine::SetRange(std::string_view name, const SCValue& minimum,
                             const SCValue& maximum) {
  for (CSearchColumn& c : columns_) {
    if (!EqualsIgnoreCase(c.name, name)) continue;
    c.minimum = minimum;
    c.maximum = maximum;
    c.rangeWidth = RangeWidth(c.typeCode, c.minimum, c.maximum, c.rangeWidth);
    return true;
  }
  return false;
}

bool CSearchEngine::RefreshRanges(std::string_view restriction) {
  if (!connection_.connected()) return Fail(EngineError::kNotConnected);
  for (CSearchColumn& c : columns_) {
    if (!c.active || c.operatorSet || c.typeCode < 0 || c.typeCode > 3) continue;
    if (!IsRangeType(c.sqlType)) continue;
    std::string sql = " SELECT MIN(" + c.name + "),MAX(" + c.name + ") FROM " + table_ +
                      " WHERE " + std::string(restriction);
    sideStatements_.push_back(sql);
    DbStatement statement(connection_);
    if (!statement.Allocate() || !statement.ExecuteDirect(sql) || !statement.BindColumns() ||
        statement.columnCount() < 2 || !statement.Fetch()) {
      error_ = statement.error() == EngineError::kNone ? EngineError::kResult : statement.error();
      return false;
    }
    const unsigned char* row = statement.rowBuffer();
    std::optional<SCValue> low = ReadBound(row, statement.column(0), c.sqlType, c.typeCode);
    std::optional<SCValue> high = ReadBound(row, statement.column(1), c.sqlType, c.typeCode);
    statement.Close();
    // No row under the restriction (NULL bounds): the stored range stays.
    if (!low || !high) continue;
    const int format = BoundFormat(c.sqlType);
    if (c.targetValue.equals(c.minimum)) {
      c.targetValue = *low;
      c.targetText = DisplayText(*low, format, -1).value_or(std::string());
    } else if (c.targetValue.equals(c.maximum)) {
      c.targetValue = *high;
      c.targetText = DisplayText(*high, format, -1).value_or(std::string());
    }
    SetRange(c.name, *low, *high);
  }
  return true;
}

int CSearchEngine::CountRows(std::string_view condition) {
  if (!connection_.connected()) {
    error_ = EngineError::kNotConnected;
    return 0;
  }
  const std::string sql =
      " SELECT COUNT(*) FROM " + table_ + " WHERE (" + std::string(condition) + ") ";
  sideStatements_.push_back(sql);
  DbStatement statement(connection_);
  if (!statement.Allocate() || !statement.ExecuteDirect(sql) || !statement.BindColumns() ||
      statement.columnCount() < 1 || !statement.Fetch()) {
    error_ = statement.error() == EngineError::kNone ? EngineError::kResult : statement.error();
    return 0;
  }
  std::optional<double> count = DbRow::Number(statement.rowBuffer(), statement.column(0));
  statement.Close();
  if (!count) {
    error_ = EngineError::kResult;
    return 0;
  }
  return static_cast<int>(*count);
}

void CSearchEngine::ScoreRow(RankedRow& row, DbStatement& statement) {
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
  const unsigned char* buffer = row.buffer;
  const std::size_t count = std::min(columns_.size(), resultColumns_.size());
  for (std::size_t i = 0; i < count; ++i) {
    const CSearchColumn& c = columns_[i];
    if (!c.active) {
      row.scores[i] = 0.0;
      continue;
    }
    const DbColumn& rc = resultColumns_[i];
    double score = 0.0;
    using namespace sqltype;
    switch (rc.sqlType) {
      case kChar:
      case kVarchar:
      case kBigint:
        score = DbRow::IsNull(buffer, rc) ? kNullScore : TextScore(c, DbRow::Text(buffer, rc));
        break;
      case kLongVarchar: {
        const char* text = DbRow::LongTextPointer(buffer, rc);
        score = text == nullptr ? kNullScore : TextScore(c, text);
        break;
      }
      case kDate:
      case kTime:
      case kTimestamp: {
        if (DbRow::IsNull(buffer, rc)) {
          score = kNullScore;
          break;
        }
        std::uint32_t day = 0;
        double clock = 0.0;
        if (rc.sqlType == kDate) {
          const DbDate d = DbRow::Date(buffer, rc);
          day = ZTime::JulianDay(d.month, d.day, d.year);
        } else if (rc.sqlType == kTime) {
          const DbTime t = DbRow::Time(buffer, rc);
          clock = t.hour * 3600.0 + t.minute * 60.0 + t.second;
        } else {
          const DbTimestamp ts = DbRow::Timestamp(buffer, rc);
          day = ZTime::JulianDay(ts.month, ts.day, ts.year);
          clock = ts.hour * 3600.0 + ts.minute * 60.0 + ts.second;
        }
        double v = 0, t = 0, lo = 0, hi = 0, range = 0;
        bool scored = true;
        switch (c.typeCode) {
          case zelto::kTypeDate:
            v = day, t = c.targetDay, lo = c.lowDay, hi = c.highDay;
            range = c.rangeWidth > 0 ? c.rangeWidth : 3652.0;
            break;
          case zelto::kTypeTime:
            v = clock, t = c.targetClock, lo = c.lowClock, hi = c.highClock, range = 86400.0;
            break;
          case kTypeDateTime:
            lo = c.lowDay, hi = c.highDay;
            if (c.targetDay != 0) {
              v = day, t = c.targetDay;
              if (c.targetHasTime) {
                v += clock / 86400.0;
                t += c.targetClock / 86400.0;
              }
              range = c.rangeWidth > 0 ? c.rangeWidth : 3652.0;
            } else {
              v = clock, t = c.targetClock, range = 86400.0;
            }
            break;
          default:
            scored = false;
            break;
        }
        score = scored ? ClosenessScore(v, t, c.exponent, lo, hi, range, c.kind,
                                        thresholdRank_)
                       : 0.0;
        break;
      }
      default:
        if (IsNumericCell(rc.sqlType)) {
          if (DbRow::IsNull(buffer, rc)) {
            score = kNullScore;
            break;
          }
          const double value = NumericCell(buffer, rc);
          if (value < c.minimum.number || value > c.maximum.number || std::isnan(value)) {
            score = 0.0;
          } else {
            score = ClosenessScore(value, c.targetValue.number, c.exponent, c.minimum.number,
                                   c.maximum.number, c.rangeWidth, c.kind, thresholdRank_);
          }
        } else {
          score = 0.0;  // binary and unknown types are not scored
        }
        break;
    }
    row.scores[i] = score;
  }
  for (std::size_t i = count; i < resultColumns_.size(); ++i) row.scores[i] = 0.0;
  const RowRank rank = ComputeRowRank(columns_, row.scores);
  row.integerRank = rank.integerRank;
  row.rank = rank.integerRank < 0 ? 0.0 : rank.rank;
}

bool CSearchEngine::SameBestOf(const RankedRow& a, const RankedRow& b) const {
  const DbColumn& rc = resultColumns_[static_cast<std::size_t>(bestOfColumn_)];
  const bool nullA = DbRow::IsNull(a.buffer, rc);
  const bool nullB = DbRow::IsNull(b.buffer, rc);
  if (nullA || nullB) return nullA && nullB;
  using namespace sqltype;
  switch (bestOfSqlType_) {
    case kChar: case kVarchar: case kBigint:
      return DbRow::Text(a.buffer, rc) == DbRow::Text(b.buffer, rc);
    case kNumeric: case kDecimal: case kFloat: case kDouble:
      return DbRow::Double(a.buffer, rc) == DbRow::Double(b.buffer, rc);
    case kInteger: return DbRow::Integer(a.buffer, rc) == DbRow::Integer(b.buffer, rc);
    case kSmallint: return DbRow::Smallint(a.buffer, rc) == DbRow::Smallint(b.buffer, rc);
    case kReal: return DbRow::Real(a.buffer, rc) == DbRow::Real(b.buffer, rc);
    case kBit: case kTinyint: return DbRow::Byte(a.buffer, rc) == DbRow::Byte(b.buffer, rc);
    case kDate: {
      const DbDate x = DbRow::Date(a.buffer, rc), y = DbRow::Date(b.buffer, rc);
      return x.year == y.year && x.month == y.month && x.day == y.day;
    }
    case kTime: {
      const DbTime x = DbRow::Time(a.buffer, rc), y = DbRow::Time(b.buffer, rc);
      return x.hour == y.hour && x.minute == y.minute && x.second == y.second;
    }
    case kTimestamp: {
      const DbTimestamp x = DbRow::Timestamp(a.buffer, rc), y = DbRow::Timestamp(b.buffer, rc);
      return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour &&
             x.minute == y.minute && x.second == y.second;
    }
    default: return true;
  }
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
  const bool otherBestOf = bestOfColumn_ >= 0 && !(
      sqltype::IsCharacterType(bestOfSqlType_) || bestOfSqlType_ == sqltype::kBigint ||
      IsNumericCell(bestOfSqlType_) || bestOfSqlType_ == sqltype::kDate ||
      bestOfSqlType_ == sqltype::kTime || bestOfSqlType_ == sqltype::kTimestamp);

  std::size_t perfect = 0;
  RankedRow* row = nullptr;
  while (true) {
    // Without scoring the first rows are enough; with enough perfect rows nothing better can come.
    if (fetchedCount_ > limit && !scored) break;
    if (walkMode_ == kWalkBestFirst && limit > 0 && perfect >= limit) break;
    if (!search_->Fetch()) {
      if (search_->fetchFailed()) error_ = EngineError::kResult;
      break;
    }
    ++fetchedCount_;
    if (row == nullptr) row = store_.Take();
    std::memcpy(row->buffer, search_->rowBuffer(), rowSize);
    row->fetchNumber = static_cast<std::uint32_t>(fetchedCount_);
    ScoreRow(*row, *search_);

    const bool ranked = row->integerRank >= 0;
    if (row->integerRank == 100) ++perfect;

    bool kept = false;
    if (minimumRank_ != 0 && (ranked ? row->integerRank : 0) < minimumRank_) {
      kept = false;
    } else if (bestOfColumn_ >= 0 && ranked) {
      if (otherBestOf) {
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
  for (CSearchColumn& c : columns_) c.targetPointKnown = false;

  result.rankedCount = static_cast<int>(std::min(fetchedCount_, keptCount_));
  rankedCount_ = result.rankedCount;
  if (countRowsToSearch) rowsToSearch_ = static_cast<int>(fetchedCount_);
  search_->Close();
  search_.reset();
  bestOfColumn_ = -1;
  result.ok = true;
  return result;
}

RowPosition CSearchEngine::GoToRow(int n) {
  RowPosition position;
  const int previous = currentRowIndex_;
  RankedRow* previousRow = currentRow_;
  currentRowIndex_ = n;
  currentRow_ = nullptr;
  // Rows tied at the lowest kept rank may lie beyond the result count; they are not shown.
  if (n < 0 || n >= rankedCount_) return position;
  RankedRow* row = nullptr;
  if (previousRow != nullptr && n == previous + 1) {
    // The pages walk the rows in order: step from the last row instead of counting again.
    row = previousRow->next;
    for (int b = BucketOf(*previousRow) - 1; row == nullptr && b >= 0; --b) {
      row = store_.bucketFirst(b);
    }
  } else if (previousRow != nullptr && n == previous) {
    row = previousRow;
  } else {
    row = store_.At(static_cast<std::size_t>(n));
  }
  if (row == nullptr) return position;
  currentRow_ = row;
  position.ok = true;
  position.rank = row->integerRank;
  return position;
}

ColumnText CSearchEngine::GetColumnText(int n, int column) {
  ColumnText out;
  if (n != currentRowIndex_ || currentRow_ == nullptr || column < 0 ||
      static_cast<std::size_t>(column) >= resultColumns_.size()) {
    return out;
  }
  const RankedRow& row = *currentRow_;
  const DbColumn& rc = resultColumns_[static_cast<std::size_t>(column)];
  const bool hasSearchColumn = static_cast<std::size_t>(column) < columns_.size();
  const CSearchColumn* c = hasSearchColumn ? &columns_[static_cast<std::size_t>(column)] : nullptr;
  const double score = row.scores[column];
  bool isNull = score == kNullScore;
  if (!isNull) {
    isNull = rc.storage == DbColumn::Storage::kLongText
                 ? DbRow::LongTextPointer(row.buffer, rc) == nullptr
                 : (rc.storage == DbColumn::Storage::kBound && DbRow::IsNull(row.buffer, rc));
  }
  out.ok = true;
  if (isNull) {
    out.score = static_cast<std::int16_t>(c != nullptr ? c->nullScore : -1);
    return out;
  }
  out.score = static_cast<std::int16_t>(std::trunc(score));
  const int format = c != nullptr ? c->formatCode : -1;
  const int precision = c != nullptr ? c->precision : -1;
  using namespace sqltype;
  switch (rc.sqlType) {
    case kChar: case kVarchar: case kBigint:
      out.text = std::string(DbRow::Text(row.buffer, rc));
      break;
    case kLongVarchar: {
      const char* text = DbRow::LongTextPointer(row.buffer, rc);
      if (text != nullptr) out.text = text;
      break;
    }
    case kDate: {
      const DbDate d = DbRow::Date(row.buffer, rc);
      SCValue value(ZTime::FromDateCell(d.year, d.month, d.day));
      value.setType(zelto::kTypeDate);
      out.text = DisplayText(value, format, precision).value_or(std::string());
      break;
    }
    case kTime: {
      const DbTime t = DbRow::Time(row.buffer, rc);
      SCValue value(ZTime::FromTimeCell(t.hour, t.minute, t.second));
      value.setType(zelto::kTypeTime);
      out.text = DisplayText(value, format, precision).value_or(std::string());
      break;
    }
    case kTimestamp: {
      const DbTimestamp ts = DbRow::Timestamp(row.buffer, rc);
      SCValue value(ZTime::FromTimestampCell(ts.year, ts.month, ts.day, ts.hour, ts.minute,
                                             ts.second));
      value.setType(kTypeDateTime);
      out.text = DisplayText(value, format, precision).value_or(std::string());
      break;
    }
    default:
      if (IsNumericCell(rc.sqlType)) {
        out.text = FormatNumber(NumericCell(row.buffer, rc), format, precision);
      }
      break;
  }
  return out;
}

}  // namespace zelto
