/*
 * Turns the text of a request field into a number: money and grouping marks are dropped, a blank
 * rest is settled by the caller's flag, and ParseDecimal reads the remainder.
 */
#include "engine/search_column.h"

#include "engine/sql_text.h"

namespace zelto {

std::optional<double> ReadRequestNumber(std::string_view text, bool emptyIsZero) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (char c : text) {
    if (c == '$' || c == '(' || c == ')' || c == ',') continue;
    cleaned += c;
  }
  bool blank = true;
  for (char c : cleaned) {
    if (c != ' ' && c != '\t') blank = false;
  }
  if (blank) return emptyIsZero ? std::optional<double>(0.0) : std::nullopt;
  return ParseDecimal(cleaned);
}

}  // namespace zelto
