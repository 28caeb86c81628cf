/*
 * Tells a visitor when an exact-match target names a value that the column does not hold, and
 * offers close spellings. UnknownExactTarget leads: KnownExactValues decides whether the histogram
 * can be taken as the full list of values, and ClosestValues picks suggestions from that list.
 * Without such a list there is no notice. BeginsWithNumber is a separate test on plain text.
 */
#include "engine/request/target_checks.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "model/column_names.h"
#include "model/histogram.h"
#include "model/zelto_column.h"
#include "platform/ascii_text.h"
#include "text/edit_distance.h"

namespace zelto {
namespace {

// A histogram of exactly this many text buckets may have been cut at its most frequent values.
constexpr std::size_t kTextBucketCap = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Drops money signs, parentheses, commas and blanks wherever they stand, then wants an optional
// sign and a digit, or a point with a digit after it. "($1,234)" and "-.5" pass, "." does not;
// what follows the number is ignored.
bool BeginsWithNumber(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != '$' && c != '(' && c != ')' && c != ',' && c != ' ' && c != '\t') kept.push_back(c);
  }
  std::size_t i = 0;
  if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) ++i;
  if (i < kept.size() && IsDigit(kept[i])) return true;
  return i + 1 < kept.size() && kept[i] == '.' && IsDigit(kept[i + 1]);
}

std::vector<std::string> ClosestValues(std::string_view value,
                                       const std::vector<std::string>& known) {
  // A misspelling changes a few letters: at most two, or a third of a longer word.
  const std::size_t allowed = std::max<std::size_t>(2, value.size() / 3);
  std::vector<std::pair<std::size_t, std::size_t>> near;  // distance, index in `known`
  for (std::size_t i = 0; i < known.size(); ++i) {
    const std::size_t distance = EditDistanceIgnoringCase(value, known[i]);
    if (distance <= allowed) near.emplace_back(distance, i);
  }
  // Stable, so values at the same distance keep their order in `known`.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> closest;
  for (const auto& [distance, index] : near) {
    if (closest.size() == 3) break;
    closest.push_back(known[index]);
  }
  return closest;
}

std::vector<std::string> HistogramTexts(const CZeltoColumn& column) {
  std::vector<std::string> values;
  if (column.histogram == nullptr) return values;
  for (const auto& bucket : column.histogram->buckets) {
    // Null and non-text buckets are left out, so the result can be shorter than the bucket list;
    // KnownExactValues uses that difference.
    if (bucket->isCharacterBucket() && bucket->low.isNull == 0) values.push_back(bucket->low.text);
  }
  return values;
}

bool IsExactTextColumn(const CZeltoColumn& column) {
  return column.targetKind() == TargetKind::kExactMatch && column.valueMapName.empty();
}

std::optional<std::vector<std::string>> KnownExactValues(const CZeltoColumn& column) {
  if (!IsExactTextColumn(column) || column.histogram == nullptr) return std::nullopt;
  const std::size_t buckets = column.histogram->bucketCount();
  std::vector<std::string> values = HistogramTexts(column);
  // Twelve buckets with one null among them give eleven texts, and the list is refused as
  // incomplete.
  if (buckets == 0 || buckets >= kTextBucketCap || values.size() != buckets) return std::nullopt;
  return values;
}

std::string NoticeLabel(const CZeltoColumn& column) {
  return column.heading.empty() ? column.name : column.heading;
}

// An empty result means either that the value is known, ignoring case, or that the known values
// cannot be listed.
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
  notice.suggestions = ClosestValues(value, *known);
  return notice;
}

}  // namespace zelto
