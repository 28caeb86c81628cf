// Checks of a visitor's target before it is searched with: whether a numeric target is a number
// at all, and whether an exact text target names a value the column's histogram knows. A target
// that fails becomes a notice for the page instead of a silently wrong ranking.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cgi/target_notice.h"

namespace zelto {

class CZeltoColumn;

// True when `text`, after removing '$', '(', ')', ',' and blanks, begins with a number: digits,
// or a point followed by a digit, after an optional sign.
bool BeginsWithNumber(std::string_view text);

// At most three of `known` closest to `value` by edit distance (case ignored), closest first and
// in `known` order among equals; values too far away to be a misspelling are left out.
std::vector<std::string> ClosestValues(std::string_view value,
                                       const std::vector<std::string>& known);

// The text values that a column's histogram lists, most frequent first ("" for none).
std::vector<std::string> HistogramTexts(const CZeltoColumn& column);

// The stored values of an exact-match text column without a value map as its histogram lists
// them, when the list is whole (a histogram cut at its 1,000 most frequent values is not);
// nothing otherwise.
std::optional<std::vector<std::string>> KnownExactValues(const CZeltoColumn& column);

// True for an exact-match text column without a value map: its target either equals a stored
// value or scores 0 on every row.
bool IsExactTextColumn(const CZeltoColumn& column);

// The label the page uses for a column: its heading, else its name.
std::string NoticeLabel(const CZeltoColumn& column);

// The notice for an exact-match target `value` of `column` that no known value equals (case
// ignored), with suggestions; nothing when the column is not such a column, its values are not
// known wholly, or some value matches.
std::optional<TargetNotice> UnknownExactTarget(const CZeltoColumn& column, std::string_view field,
                                               std::string_view value);

}  // namespace zelto
