/*
 * Compares a visitor's text with what the column makes of it, and fills a notice when the two
 * disagree. The misread checks parse the column's own target text again, so that text must be set
 * before they run; the percentage case and the value shown in the notice use the text passed in.
 * The unknown-value checks look the text up among the histogram's values and stay silent unless
 * that list can be taken as whole. A check without a result means "nothing to report", which
 * covers columns it does not apply to as well as good targets.
 */
#include "engine/request/target_checks.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/search_column.h"
#include "model/column_names.h"
#include "model/histogram.h"
#include "model/sc_value.h"
#include "model/z_time.h"
#include "model/zelto_column.h"
#include "platform/ascii_text.h"
#include "text/edit_distance.h"
#include "text/number_text.h"

namespace zelto {
namespace {

// A histogram of exactly this many text buckets may have been cut at its most frequent values.
constexpr std::size_t kTextBucketCap = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The forms a date-time column reads, as the notice names them.
constexpr const char* kDateForm =
    "a date: write month/day/year (7/15/2014) or year-month-day (2014-07-15)";
constexpr const char* kTimeForm = "a time: write hour:minute (14:30)";
constexpr const char* kDateTimeForm =
    "a date: write month/day/year (7/15/2014) or year-month-day (2014-07-15), a time after it "
    "if you like (7/15/2014 14:30)";

// Copies both views into strings, so the notice does not depend on the caller's text. The reading
// and the suggestions are left for the caller to fill.
TargetNotice ColumnNotice(TargetNotice::Kind kind, const CZeltoColumn& column,
                          std::string_view field, std::string_view value) {
  TargetNotice notice;
  notice.kind = kind;
  notice.columnLabel = NoticeLabel(column);
  notice.fieldName = std::string(field);
  notice.value = std::string(value);
  return notice;
}

// A numeric target with text after the number that the search reads from it.
std::optional<TargetNotice> MisreadNumber(const CZeltoColumn& column, std::string_view field,
                                          std::string_view value) {
  // A target flagged as the column's minimum or maximum stands for that bound, so its text is not
  // judged as a number.
  if (column.targetIsMinimum != 0 || column.targetIsMaximum != 0) return std::nullopt;
  double read = 0.0;
  if (column.formatName == kFormatNames.Name(kFormatPercent)) {
    // A percentage is read by its leading number; a '%' after it says what it is.
    const std::string lowered = ToLowerAscii(value);
    std::string_view rest = TrimSpacesAndTabs(lowered);
    // Only one '%' is dropped: "12%" is parsed as "12", while "12%%" still reaches the parser as
    // "12%". The view points into `lowered`, which must outlive it.
    if (!rest.empty() && rest.back() == '%') rest.remove_suffix(1);
    if (ParseDecimal(rest)) return std::nullopt;
    read = LeadingCNumber(lowered);
  } else {
    // Reads the column's target text, not `value`, so that the notice reports the number the
    // search works with.
    const NumericTargetReading reading = ReadNumericTarget(column.targetText);
    if (reading.whole) return std::nullopt;
    read = reading.value;
  }
  TargetNotice notice = ColumnNotice(TargetNotice::Kind::kReadAsNumber, column, field, value);
  notice.reading = NumberText(read);
  return notice;
}

// A date or time target that gives the column nothing of its form, or a two-digit year.
std::optional<TargetNotice> MisreadDateTime(const CZeltoColumn& column, std::string_view field,
                                            std::string_view value) {
  const int type = column.dataTypeCode();
  const std::string& text = column.targetText;
  // Read as the search reads it.
  ZTime time(ZTime::kEpochDay, 0);
  time.setFromText(text);
  const std::string_view trimmed = TrimSpacesAndTabs(text);
  // A lone time such as "14:30" has a colon, no blank inside and no day read from it.
  const bool timeAlone = trimmed.find(' ') == std::string_view::npos &&
                         trimmed.find(':') != std::string_view::npos && time.day == 0;
  bool readable = false;
  const char* form = kDateForm;
  if (type == kTypeDate) {
    // Day 0 stands for "no date read", and below zero seconds likewise for "no time read".
    readable = time.day != 0;
  } else if (type == kTypeTime) {
    readable = time.seconds != 0;
    form = kTimeForm;
  } else {
    // A date-time column also takes a time alone. The `timeAlone` test keeps a text with a blank,
    // such as an unreadable date followed by 14:30, from passing on its time when its day is 0.
    readable = time.day != 0 || (timeAlone && time.seconds != 0);
    form = kDateTimeForm;
  }
  if (!readable) {
    TargetNotice notice = ColumnNotice(TargetNotice::Kind::kNotInForm, column, field, value);
    notice.reading = form;
    return notice;
  }
  // "7/15/14" is 15 July 1914.
  const std::string_view date = trimmed.substr(0, trimmed.find(' '));
  const std::size_t slash = date.rfind('/');
  int year = 0, month = 0, dayOfMonth = 0;
  // Counts the characters after the last slash: "7/15/14" gives 7 - 4 - 1 = 2 and is reported,
  // "7/15/2014" gives 4 and is not. The test for a missing slash must come before the subtraction.
  // The call to `calendarDate` comes last because it fills the three numbers that the notice
  // shows.
  if (type != kTypeTime && slash != std::string_view::npos && date.size() - slash - 1 <= 2 &&
      time.calendarDate(year, month, dayOfMonth)) {
    TargetNotice notice = ColumnNotice(TargetNotice::Kind::kTwoDigitYear, column, field, value);
    notice.reading =
        std::to_string(month) + "/" + std::to_string(dayOfMonth) + "/" + std::to_string(year);
    return notice;
  }
  return std::nullopt;
}

// An empty `part` is found in every text, so an empty target never counts as unknown while any
// value is listed.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return ToUpperAscii(text).find(ToUpperAscii(part)) != std::string::npos;
}

}  // namespace

// Blanks and tabs inside the text go too, so "- 5" is tested as "-5" and passes. A lone sign or
// point fails, because each index is checked against the length before it is read.
bool BeginsWithNumber(std::string_view text) {
  std::string kept;
  for (char c : StripNumberDecoration(text)) {
    if (c != ' ' && c != '\t') kept.push_back(c);
  }
  std::size_t i = 0;
  if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) ++i;
  if (i < kept.size() && IsDigit(kept[i])) return true;
  return i + 1 < kept.size() && kept[i] == '.' && IsDigit(kept[i + 1]);
}

// The limit grows with the length of `value`: 5 characters allow 2 edits, 12 allow 4. Because of
// the floor of two, a one-letter value accepts any known text of up to two letters.
std::vector<std::string> ClosestValues(std::string_view value,
                                       const std::vector<std::string>& known) {
  // A misspelling changes a few letters: at most two, or a third of a longer word.
  const std::size_t allowed = std::max<std::size_t>(2, value.size() / 3);
  std::vector<std::pair<std::size_t, std::size_t>> near;  // distance, index in `known`
  for (std::size_t i = 0; i < known.size(); ++i) {
    const std::size_t distance = EditDistanceIgnoringCase(value, known[i]);
    if (distance <= allowed) near.emplace_back(distance, i);
  }
  // The sort must be stable: histogram values come most frequent first, so among equally close
  // values the commoner ones are suggested.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> closest;
  for (const auto& [distance, index] : near) {
    if (closest.size() == 3) break;
    closest.push_back(known[index]);
  }
  return closest;
}

// Skips the NULL bucket and buckets that hold no text, so the result can be shorter than the
// bucket count. KnownTextValues relies on that difference.
std::vector<std::string> HistogramTexts(const CZeltoColumn& column) {
  std::vector<std::string> values;
  if (column.histogram == nullptr) return values;
  for (const auto& bucket : column.histogram->buckets) {
    if (bucket->isCharacterBucket() && bucket->low.isNull == 0) values.push_back(bucket->low.text);
  }
  return values;
}

bool IsExactTextColumn(const CZeltoColumn& column) {
  // With a value map, a stored text can score by its distance from the target on the map, so a
  // target without an equal value does not mean that no row scores.
  return column.targetKind() == TargetKind::kExactMatch && column.valueMapName.empty();
}

bool IsPartTextColumn(const CZeltoColumn& column) {
  return column.targetKind() == TargetKind::kPartialMatch && column.valueMapName.empty();
}

std::optional<std::vector<std::string>> KnownExactValues(const CZeltoColumn& column) {
  if (!IsExactTextColumn(column)) return std::nullopt;
  return KnownTextValues(column);
}

std::optional<std::vector<std::string>> KnownTextValues(const CZeltoColumn& column) {
  if (!(IsExactTextColumn(column) || IsPartTextColumn(column)) || column.histogram == nullptr) {
    return std::nullopt;
  }
  const std::size_t buckets = column.histogram->bucketCount();
  std::vector<std::string> values = HistogramTexts(column);
  // An empty histogram must give nothing rather than an empty list, against which every target
  // would look unknown. A count differing from the number of texts means that some bucket was
  // skipped, so even one NULL bucket makes the list unusable here. 999 text buckets pass, 1000 do
  // not.
  if (buckets == 0 || buckets >= kTextBucketCap || values.size() != buckets) return std::nullopt;
  return values;
}

std::string NoticeLabel(const CZeltoColumn& column) {
  return column.heading.empty() ? column.name : column.heading;
}

std::optional<TargetNotice> UnknownExactTarget(const CZeltoColumn& column, std::string_view field,
                                               std::string_view value) {
  std::optional<std::vector<std::string>> known = KnownExactValues(column);
  if (!known) return std::nullopt;
  for (const std::string& stored : *known) {
    if (EqualsIgnoreCase(stored, value)) return std::nullopt;
  }
  TargetNotice notice;
  notice.kind = TargetNotice::Kind::kNoSuchValue;
  notice.columnLabel = NoticeLabel(column);
  notice.fieldName = std::string(field);
  notice.value = std::string(value);
  // May be empty when no stored value is close; the notice is given all the same.
  notice.suggestions = ClosestValues(value, *known);
  return notice;
}

std::optional<TargetNotice> UnknownPartTarget(const CZeltoColumn& column, std::string_view field,
                                              std::string_view value) {
  // KnownTextValues also accepts exact-match columns, so they have to be turned away here.
  if (!IsPartTextColumn(column)) return std::nullopt;
  std::optional<std::vector<std::string>> known = KnownTextValues(column);
  if (!known) return std::nullopt;
  for (const std::string& stored : *known) {
    if (ContainsIgnoringCase(stored, value)) return std::nullopt;
  }
  TargetNotice notice = ColumnNotice(TargetNotice::Kind::kNoPartMatch, column, field, value);
  // Closeness is measured against whole stored values, not their parts: a four-letter target
  // allows 2 edits, so a ten-letter value is never suggested.
  notice.suggestions = ClosestValues(value, *known);
  return notice;
}

std::optional<TargetNotice> MisreadTarget(const CZeltoColumn& column, std::string_view field,
                                          std::string_view value) {
  // Text columns fall to the default; their targets are checked by UnknownExactTarget and
  // UnknownPartTarget.
  switch (column.dataTypeCode()) {
    case kTypeNumeric:
      return MisreadNumber(column, field, value);
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
      return MisreadDateTime(column, field, value);
    default:
      return std::nullopt;
  }
}

}  // namespace zelto
