// Checks of a visitor's target before it is searched with: whether a numeric target is a number
// at all or has text after its number, whether a date or time reads in its column's form, and
// whether a text target names (or is part of) a value the column's histogram knows. A target that
// fails becomes a notice for the page instead of a silently wrong ranking.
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
// True for a part-of-text column without a value map: its target is either part of a stored value
// or scores 0 on every row.
bool IsPartTextColumn(const CZeltoColumn& column);

// The stored values of an exact-match or part-of-text column without a value map, when its
// histogram lists them wholly (as KnownExactValues); nothing otherwise.
std::optional<std::vector<std::string>> KnownTextValues(const CZeltoColumn& column);

// The label the page uses for a column: its heading, else its name.
std::string NoticeLabel(const CZeltoColumn& column);

// The notice for an exact-match target `value` of `column` that no known value equals (case
// ignored), with suggestions; nothing when the column is not such a column, its values are not
// known wholly, or some value matches.
std::optional<TargetNotice> UnknownExactTarget(const CZeltoColumn& column, std::string_view field,
                                               std::string_view value);

// The notice for a part-of-text target `value` of `column` that no known value contains (case
// ignored), with suggestions; nothing when the column is not such a column, its values are not
// known wholly, or some value contains it.
std::optional<TargetNotice> UnknownPartTarget(const CZeltoColumn& column, std::string_view field,
                                              std::string_view value);

// The notice for a target that the search reads, but not as the visitor wrote it; `value` is the
// visitor's text and the column's target text is already set from it. A numeric target with text
// after its number ("9k", "9 000": only the 9 counts); a date or time that gives the column no
// date or time in the column's form ("15/07/2014", "July 15, 2014"); a date whose year has two
// digits (read as 19xx). Nothing for a target read as written, for "min" and "max", and for
// columns of other types.
std::optional<TargetNotice> MisreadTarget(const CZeltoColumn& column, std::string_view field,
                                          std::string_view value);

}  // namespace zelto
