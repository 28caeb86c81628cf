/*
 * Turns a cell into a number, a date-time or display text, and compares two cells, each by a
 * switch on the cell's kind.
 */
#include "engine/cell_value.h"

#include "model/value_display.h"
#include "text/number_text.h"
#include "text/value_format.h"

namespace zelto {

std::optional<double> CellNumber(const Cell& cell) {
  if (cell.isNull) return std::nullopt;
  switch (cell.kind) {
    case CellKind::kNumber:
      return cell.number;
    case CellKind::kText:
    case CellKind::kOther:
      break;
    // A long text ends here even when it reads as a number, as date-times do.
    default:
      return std::nullopt;
  }
  return ReadPlainDecimal(cell.text);
}

ZTime CellTime(const Cell& cell) {
  const DbTimestamp& m = cell.moment;
  switch (cell.kind) {
    case CellKind::kDate:
      return ZTime::FromDateCell(m.year, m.month, m.day);
    case CellKind::kTime:
      return ZTime::FromTimeCell(m.hour, m.minute, m.second);
    // Takes every kind but kDate and kTime, so a caller checks the kind first, as CellText does.
    default:
      return ZTime::FromTimestampCell(m.year, m.month, m.day, m.hour, m.minute, m.second);
  }
}

std::string CellText(const Cell& cell, int formatCode, int precision) {
  if (cell.isNull) return std::string();
  switch (cell.kind) {
    case CellKind::kText:
    case CellKind::kLongText:
      return std::string(cell.text);
    case CellKind::kNumber:
      return FormatNumber(cell.number, formatCode, precision);
    case CellKind::kDate:
    case CellKind::kTime:
    case CellKind::kTimestamp:
      return FormatDateTime(CellTime(cell), formatCode);
    default:
      return std::string();
  }
}

// The kind of `a` alone picks the comparison, so both cells must be of one column.
bool SameCellValue(const Cell& a, const Cell& b) {
  const DbTimestamp& x = a.moment;
  const DbTimestamp& y = b.moment;
  switch (a.kind) {
    case CellKind::kText:
      return a.text == b.text;
    case CellKind::kNumber:
      return a.number == b.number;
    case CellKind::kDate:
    case CellKind::kTime:
    case CellKind::kTimestamp:
      // The fraction is left out: moments within one second are equal. ReadCell leaves the parts a
      // date or time lacks at their defaults, so they compare equal.
      return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour &&
             x.minute == y.minute && x.second == y.second;
    default:
      return true;
  }
}

}  // namespace zelto
