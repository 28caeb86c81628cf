#include "engine/cell_value.h"

#include <cstdlib>
#include <string>

namespace zelto {

std::optional<double> CellNumber(const Cell& cell) {
  if (cell.isNull) return std::nullopt;
  switch (cell.kind) {
    case CellKind::kNumber: return cell.number;
    case CellKind::kText: case CellKind::kOther: break;
    default: return std::nullopt;
  }
  // Text: [sign] digits [. digits] [e [sign] digits], nothing else.
  const std::string_view text = cell.text;
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

ZTime CellTime(const Cell& cell) {
  const DbTimestamp& m = cell.moment;
  switch (cell.kind) {
    case CellKind::kDate: return ZTime::FromDateCell(m.year, m.month, m.day);
    case CellKind::kTime: return ZTime::FromTimeCell(m.hour, m.minute, m.second);
    default: return ZTime::FromTimestampCell(m.year, m.month, m.day, m.hour, m.minute, m.second);
  }
}

bool SameCellValue(const Cell& a, const Cell& b) {
  const DbTimestamp& x = a.moment;
  const DbTimestamp& y = b.moment;
  switch (a.kind) {
    case CellKind::kText: return a.text == b.text;
    case CellKind::kNumber: return a.number == b.number;
    case CellKind::kDate:
    case CellKind::kTime:
    case CellKind::kTimestamp:
      return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour &&
             x.minute == y.minute && x.second == y.second;
    default: return true;
  }
}

}  // namespace zelto
