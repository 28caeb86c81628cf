// The one reader of a fetched cell: what a result column's value is, read from a row buffer (the
// statement's own or a kept copy) by the column's SQL type. Row scoring, the best-of comparison,
// the range bounds and the displayed text all take their values from here, so the rule "which
// SQL type holds what" is written once.
//
//   SQL_CHAR, SQL_VARCHAR, SQL_BIGINT              kText: the slot's text
//   SQL_LONGVARCHAR                                kLongText: the text the row's pointer names
//   SQL_BIT ... SQL_DOUBLE (the numeric types)     kNumber: the value as a double
//   SQL_DATE, SQL_TIME, SQL_TIMESTAMP              kDate, kTime, kTimestamp: the parts
//   any other type                                 kOther: the slot's text when it is bound
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/db_statement.h"
#include "engine/sql_types.h"
#include "model/z_time.h"

namespace zelto {

enum class CellKind : std::uint8_t { kText, kLongText, kNumber, kDate, kTime, kTimestamp, kOther };

struct Cell {
  CellKind kind = CellKind::kOther;
  // NULL: by the indicator for bound columns, by a null pointer for long texts; never set for
  // columns that are not bound.
  bool isNull = false;
  std::string_view text;  // kText, kLongText, kOther
  double number = 0.0;    // kNumber
  // kDate: year, month, day; kTime: hour, minute, second; kTimestamp: all of them.
  DbTimestamp moment{};
};

// The kind of value a column of this SQL type holds.
constexpr CellKind CellKindOf(std::int16_t sqlType) {
  using namespace sqltype;
  switch (sqlType) {
    case kChar:
    case kVarchar:
    case kBigint:
      return CellKind::kText;
    case kLongVarchar:
      return CellKind::kLongText;
    case kBit:
    case kTinyint:
    case kSmallint:
    case kInteger:
    case kReal:
    case kNumeric:
    case kDecimal:
    case kFloat:
    case kDouble:
      return CellKind::kNumber;
    case kDate:
      return CellKind::kDate;
    case kTime:
      return CellKind::kTime;
    case kTimestamp:
      return CellKind::kTimestamp;
    default:
      return CellKind::kOther;
  }
}

// The cell of `column` in `row`. Values of a NULL cell are left at their defaults. Inline: the
// search reads every scored cell of every row through it.
inline Cell ReadCell(const unsigned char* row, const DbColumn& column) {
  Cell cell;
  cell.kind = CellKindOf(column.sqlType);
  if (cell.kind == CellKind::kLongText) {
    const char* text = DbRow::LongTextPointer(row, column);
    cell.isNull = text == nullptr;
    if (text != nullptr) cell.text = text;
    return cell;
  }
  if (column.storage != DbColumn::Storage::kBound) return cell;
  cell.isNull = DbRow::IsNull(row, column);
  if (cell.isNull) return cell;
  using namespace sqltype;
  switch (column.sqlType) {
    case kBit:
    case kTinyint:
    case kSmallint:
    case kInteger:
      cell.number = DbRow::WholeNumber(row, column);
      break;
    case kReal:
      cell.number = DbRow::Real(row, column);
      break;
    case kNumeric:
    case kDecimal:
    case kFloat:
    case kDouble:
      cell.number = DbRow::Double(row, column);
      break;
    case kDate: {
      const DbDate d = DbRow::Date(row, column);
      cell.moment.year = d.year, cell.moment.month = d.month, cell.moment.day = d.day;
      break;
    }
    case kTime: {
      const DbTime t = DbRow::Time(row, column);
      cell.moment.hour = t.hour, cell.moment.minute = t.minute, cell.moment.second = t.second;
      break;
    }
    case kTimestamp:
      cell.moment = DbRow::Timestamp(row, column);
      break;
    default:
      cell.text = DbRow::Text(row, column);
      break;
  }
  return cell;
}

// The number a cell holds: a kNumber's value, or for kText and kOther the text when it reads
// wholly as a decimal number (optional sign, digits, optional point and digits, optional
// exponent). Nothing for NULL, date-times, long texts and text that is not a number.
std::optional<double> CellNumber(const Cell& cell);

// The date-time of a kDate, kTime or kTimestamp cell (only the parts its type has).
ZTime CellTime(const Cell& cell);

// The text a cell shows on pages by a column's display format code and precision: texts (long
// texts included) as read, numbers by FormatNumber, date-times by FormatDateTime with only the
// parts the type has; "" for NULL and other types (binary).
std::string CellText(const Cell& cell, int formatCode, int precision);

// Whether two cells of the same column hold the same value, for the best-of rule: equal texts,
// equal numbers, equal date and time parts. Long texts and other types always count as the same.
bool SameCellValue(const Cell& a, const Cell& b);

}  // namespace zelto
