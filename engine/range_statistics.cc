// Range statistics: the MIN and MAX of targeted columns under a restriction, and row counts.

#include "engine/search_engine.h"

#include <cstdio>
#include <optional>
#include <string>

#include "engine/cell_value.h"
#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "model/value_display.h"
#include "platform/ascii_text.h"
#include "text/value_format.h"

namespace zelto {

namespace {

// Decides which columns RefreshRanges may query. A type not listed, such as kVarchar, takes the
// default, so its column keeps the stored range.
bool IsRangeType(int sqlType) {
  using namespace sqltype;
  switch (sqlType) {
    case kTinyint:
    case kBigint:
    case kNumeric:
    case kDecimal:
    case kInteger:
    case kSmallint:
    case kFloat:
    case kReal:
    case kDouble:
    case kDate:
    case kTime:
    case kTimestamp:
      return true;
    default:
      return false;
  }
}

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.f]" or "HH:MM:SS" as a drivers may return a date-time
// computed by MIN/MAX as text.
bool ParseSqlDateTime(std::string_view text, int sqlType, ZTime& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // sscanf needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string owned(text);
  if (sqlType == sqltype::kTime) {
    if (std::sscanf(owned.c_str(), "%d:%d:%d", &h, &mi, &s) != 3) return false;
    out = ZTime::FromTimeCell(h, mi, s);
    return true;
  }
  // Missing time parts keep their zeros: "2001-02-03" read for a timestamp gives n = 3 and
  // midnight. A fraction after the seconds is left unread. A lone "08:15:00" stops at the first
  // colon with n = 1 and is rejected.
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
  const Cell cell = ReadCell(row, column);
  if (cell.isNull) return std::nullopt;
  SCValue value;
  // The cell's own kind is looked at first. Only when the driver did not deliver a date-time cell
  // does the column's SQL type decide whether the content is parsed as date-time text or read as a
  // number.
  switch (cell.kind) {
    case CellKind::kDate:
    case CellKind::kTime:
    case CellKind::kTimestamp:
      value = SCValue(CellTime(cell));
      break;
    default: {
      if (IsDateTimeType(static_cast<std::int16_t>(projectSqlType))) {
        ZTime time;
        if (!ParseSqlDateTime(cell.text, projectSqlType, time)) return std::nullopt;
        value = SCValue(time);
      } else {
        std::optional<double> number = CellNumber(cell);
        if (!number) return std::nullopt;
        value = SCValue(*number);
      }
      break;
    }
  }
  // Whichever branch built the value, it ends with the column's type code, not the one its
  // constructor gave it.
  value.setType(typeCode);
  return value;
}

// The format code a new bound takes when it becomes a target text.
int BoundFormat(int sqlType) {
  switch (sqlType) {
    case sqltype::kDate:
      return kFormatDate;
    case sqltype::kTime:
      return kFormatTime;
    case sqltype::kTimestamp:
      return kFormatDateTime;
    default:
      return kFormatGeneralNumber;
  }
}

}  // namespace

// Changes the first column whose name matches without regard to case and returns false if there is
// none. The target is left alone, and the order of the two bounds is not checked.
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

// Runs one MIN/MAX query per eligible column. The restriction follows WHERE as it stands, so it
// must be a complete, non-empty SQL condition. A failure stops the loop and returns false, but
// columns handled earlier keep their new ranges.
bool CSearchEngine::RefreshRanges(std::string_view restriction) {
  if (!connection_.connected()) return Fail(EngineError::kNotConnected);
  for (CSearchColumn& c : columns_) {
    if (!c.active || c.operatorSet || c.typeCode < 0 || c.typeCode > 3) continue;
    if (!IsRangeType(c.sqlType)) continue;
    std::string sql = " SELECT MIN(" + c.name + "),MAX(" + c.name + ") FROM " + table_ + " WHERE " +
                      std::string(restriction);
    // Recorded before execution, so a statement that fails is listed too.
    sideStatements_.push_back(sql);
    DbStatement statement(connection_);
    const WholeResults oneRow(connection_);
    if (!statement.Allocate() || !statement.ExecuteDirect(sql) || !statement.BindColumns() ||
        statement.columnCount() < 2 || !statement.Fetch()) {
      // The chain also fails without a statement error, for instance when too few columns come
      // back; kResult then stands in, so that error_ is never left at kNone.
      error_ = statement.error() == EngineError::kNone ? EngineError::kResult : statement.error();
      return false;
    }
    const unsigned char* row = statement.rowBuffer();
    // Both bounds are read before Close because row points into the statement's buffer.
    std::optional<SCValue> low = ReadBound(row, statement.column(0), c.sqlType, c.typeCode);
    std::optional<SCValue> high = ReadBound(row, statement.column(1), c.sqlType, c.typeCode);
    statement.Close();
    // No row under the restriction (NULL bounds): the stored range stays.
    if (!low || !high) continue;
    const int format = BoundFormat(c.sqlType);
    // A target sitting on an old bound moves with it. With a stored range of 0 to 100 and new
    // bounds 20 and 80, a target of 100 becomes 80, while 45 stays. This must precede SetRange,
    // which overwrites the old bounds compared here. If both old bounds are equal, the minimum
    // wins.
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

// Returns nothing on failure, with the reason in error_, so a caller can tell a failed count from
// a count of zero.
std::optional<int> CSearchEngine::TryCountRows(std::string_view condition) {
  if (!connection_.connected()) {
    error_ = EngineError::kNotConnected;
    return std::nullopt;
  }
  const std::string sql =
      " SELECT COUNT(*) FROM " + table_ + " WHERE (" + std::string(condition) + ") ";
  sideStatements_.push_back(sql);
  DbStatement statement(connection_);
  const WholeResults oneRow(connection_);
  if (!statement.Allocate() || !statement.ExecuteDirect(sql) || !statement.BindColumns() ||
      statement.columnCount() < 1 || !statement.Fetch()) {
    error_ = statement.error() == EngineError::kNone ? EngineError::kResult : statement.error();
    return std::nullopt;
  }
  std::optional<double> count = DbRow::Number(statement.rowBuffer(), statement.column(0));
  statement.Close();
  if (!count) {
    error_ = EngineError::kResult;
    return std::nullopt;
  }
  return static_cast<int>(*count);
}

// Here a failed count also comes back as 0; a caller that must tell the two apart needs
// TryCountRows.
int CSearchEngine::CountRows(std::string_view condition) {
  return TryCountRows(condition).value_or(0);
}

}  // namespace zelto
