// The engine's set-up (connection, search columns, settings) and the walk over the kept rows.
// Statement building, range statistics and the fetch-and-keep loop have files of their own.

#include "engine/search_engine.h"

#include <cmath>

#include "engine/cell_value.h"
#include "engine/row_rank.h"
#include "engine/sql_text.h"
#include "model/column_names.h"
#include "model/zelto_column.h"
#include "platform/ascii_text.h"
#include "text/number_text.h"

namespace zelto {

namespace {

std::string PlainName(std::string_view name) {
  // The length is tested first because front() and back() need a non-empty view; "[]" gives an
  // empty name.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    return std::string(name.substr(1, name.size() - 2));
  }
  return std::string(name);
}

}  // namespace

CSearchEngine::CSearchEngine() = default;

CSearchEngine::~CSearchEngine() {
  store_.Release();
  Disconnect();
}

bool CSearchEngine::Connect(std::string_view dsn, std::string_view userId,
                            std::string_view password) {
  // Checked before dsn_ is assigned, so a refused second call keeps the open connection's name. A
  // connect the driver refuses does leave the new name in dsn_.
  if (connection_.connected()) return Fail(EngineError::kAlreadyConnected);
  dsn_ = std::string(dsn);
  const EngineError result = connection_.Connect(dsn_, userId, password);
  if (result != EngineError::kNone) return Fail(result);
  return true;
}

bool CSearchEngine::Disconnect() {
  // The statement runs on this connection, so it is closed and destroyed first.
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

// Finds or creates the record, then refreshes what depends on the request in either case. Quoted
// names are compared, so calls before and after Connect can miss each other when connecting
// changes the quoting.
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
    // Borrowed, not owned: the project column must keep its histogram alive while this record uses
    // it.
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

  // Taken only now, because push_back may move the records; the index stays right where an earlier
  // reference would dangle.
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
      // Keys that differ only in case fall together and the first wins: after "Red", a later "RED"
      // is skipped in both containers, so upperKeys holds each key of the map once.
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
        // `whole` is not looked at here: "9k" is searched as 9, just as "9" is.
        c.targetValue.setNumber(ReadNumericTarget(c.targetText).value);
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
    // Zero, negative and other exponents below 0.1 are raised to 0.1; 2 stays 2.
    c.exponent = column.exponent < 0.1 ? 0.1 : column.exponent;
    if (column.histogramDisabled != 0) c.histogram = nullptr;
  } else {
    // The target value, importance and exponent keep their earlier contents, so `active` must be
    // tested before they are used.
    c.active = false;
  }

  // An active column is not taken as best-of. The first record with this quoted name is chosen,
  // which for a repeated column can be an earlier record than `c`.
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

// All three spellings are tried on one column before the next, so a heading of column 1 wins over
// the name of column 3. An empty `name` does not match a missing heading.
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
  std::string plain = PlainName(name);
  // What is known about indexes belongs to one table, so another name discards it; the comparison
  // must come before the move below. "[Orders]" and "Orders" give the same plain name and keep it.
  if (plain != tableName_) indexesKnown_ = false;
  tableName_ = std::move(plain);
}

void CSearchEngine::setRowLimit(int limit) {
  if (limit < 0) limit = 0;
  if (limit > kMaxRowLimit) limit = kMaxRowLimit;
  rowLimit_ = limit;
}

void CSearchEngine::setRestriction(std::string_view condition) {
  restriction_ = std::string(condition);
}

RowPosition CSearchEngine::GoToRow(int n) {
  RowPosition position;
  const int previous = currentRowIndex_;
  RankedRow* previousRow = currentRow_;
  // The selection is cleared before any check, so each failing return leaves no current row:
  // GetColumnText then fails, and the next call cannot step from a stale row.
  currentRowIndex_ = n;
  currentRow_ = nullptr;
  // Rows tied at the lowest kept rank may lie beyond the result count; they are not shown.
  if (n < 0 || n >= rankedCount_) return position;
  RankedRow* row = nullptr;
  if (previousRow != nullptr && n == previous + 1) {
    // The pages walk the rows in order: step from the last row instead of counting again.
    row = previousRow->next;
    // `next` is null at the end of a bucket, so the walk goes on in the nearest lower bucket that
    // holds a row: from the last row of bucket 57, with 56 empty, to the first of 55.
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
  position.exactRank = row->integerRank < 0 ? 0.0 : row->rank;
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
  // Result columns and search columns share their index. A result column past the last search
  // column has no record and falls back to -1 for null score, format and precision.
  const bool hasSearchColumn = static_cast<std::size_t>(column) < columns_.size();
  const CSearchColumn* c = hasSearchColumn ? &columns_[static_cast<std::size_t>(column)] : nullptr;
  const double score = row.scores[column];
  const Cell cell = ReadCell(row.buffer, rc);
  out.ok = true;
  // A NULL cell still succeeds, with empty text and the column's own null score in place of the
  // stored marker.
  if (score == kNullScore || cell.isNull) {
    out.score = static_cast<std::int16_t>(c != nullptr ? c->nullScore : -1);
    return out;
  }
  // The fraction is dropped toward zero, not rounded: 87.9 becomes 87.
  out.score = static_cast<std::int16_t>(std::trunc(score));
  const int format = c != nullptr ? c->formatCode : -1;
  const int precision = c != nullptr ? c->precision : -1;
  out.text = CellText(cell, format, precision);
  return out;
}

// Unlike GetColumnText, passes the stored score on as it is, neither truncated nor replaced by the
// column's null score, and leaves the cell unformatted.
ColumnValue CSearchEngine::GetColumnValue(int n, int column) const {
  ColumnValue out;
  if (n != currentRowIndex_ || currentRow_ == nullptr || column < 0 ||
      static_cast<std::size_t>(column) >= resultColumns_.size()) {
    return out;
  }
  const DbColumn& rc = resultColumns_[static_cast<std::size_t>(column)];
  out.ok = true;
  out.score = currentRow_->scores[column];
  out.sqlType = rc.sqlType;
  out.cell = ReadCell(currentRow_->buffer, rc);
  return out;
}

}  // namespace zelto
