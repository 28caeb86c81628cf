/*
 * Turns request text into numbers in two steps: a strict reading of the whole text, then, for
 * targets, a fallback to the leading number.
 */
#include "engine/search_column.h"

#include "engine/sql_text.h"
#include "text/number_text.h"

namespace zelto {

std::optional<double> ReadRequestNumber(std::string_view text, bool emptyIsZero) {
  const std::string cleaned = StripNumberDecoration(text);
  bool blank = true;
  for (char c : cleaned) {
    // Tested on the stripped text, so a request of only "$" counts as blank too.
    if (c != ' ' && c != '\t') blank = false;
  }
  if (blank) return emptyIsZero ? std::optional<double>(0.0) : std::nullopt;
  return ParseDecimal(cleaned);
}

NumericTargetReading ReadNumericTarget(std::string_view targetText) {
  NumericTargetReading reading;
  if (std::optional<double> number = ReadRequestNumber(targetText, true)) {
    reading.value = *number;
    return reading;
  }
  reading.value = LeadingDecimal(StripNumberDecoration(targetText));
  reading.whole = false;
  return reading;
}

}  // namespace zelto
