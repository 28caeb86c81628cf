/*
 * Carries a visitor's form fields into the columns of the request's project, in one pass in
 * project order. Each column first loses its old target, then takes weight, kind, exponent,
 * operator and best-of, and its target comes last, since a refused one ends the column's turn. A
 * numeric target passes a refusal test, is rewritten into the form its column's format needs, and
 * is then checked so that the visitor learns of a misreading. Notices and the target-given flag
 * collect on the request itself.
 */
#include "engine/request/request_targets.h"

#include <cctype>
#include <cmath>
#include <string>
#include <utility>

#include "cgi/server_request.h"
#include "engine/request/target_checks.h"
#include "model/column_names.h"
#include "model/value_display.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "platform/ascii_text.h"
#include "text/number_text.h"

namespace zelto {
namespace {

// The text that a column's stored minimum or maximum shows, "" when it has none.
std::string BoundText(const CZeltoColumn& column, const SCValue& bound) {
  std::optional<std::string> text = DisplayText(
      bound, column.formatCode(), static_cast<std::int16_t>(column.effectivePrecision()));
  return text ? *text : std::string();
}

// Dates and times take the same branch as texts: whatever is not numeric is stored as written,
// with no lower-casing and no change to the bound flags.
void ApplyTarget(CZeltoColumn& column, const std::string& value) {
  if (column.dataTypeCode() != kTypeNumeric) {
    column.setTargetText(value);
    if (!column.valueMapName.empty()) {
      for (const MapPoint& entry : column.icons) {
        // Works on a copy, so the map's key stays intact: "Dark Blue" is compared as "Dark+Blue",
        // and on a match the target becomes the key's own spelling with its space.
        std::string key = entry.key;
        for (char& c : key) {
          if (c == ' ') c = '+';
        }
        if (key == value) {
          column.setTargetText(entry.key);
          break;
        }
      }
    }
    return;
  }
  std::string lowered = ToLowerAscii(value);
  // The word may stand anywhere, so "Minimum" counts, and "min or max" ends here because this test
  // comes first.
  if (lowered.find("min") != std::string::npos) {
    column.setTargetText(BoundText(column, column.minimum));
    column.targetIsMinimum = 1;
    column.targetIsMaximum = 0;
    return;
  }
  if (lowered.find("max") != std::string::npos) {
    column.setTargetText(BoundText(column, column.maximum));
    column.targetIsMaximum = 1;
    column.targetIsMinimum = 0;
    return;
  }
  column.setTargetText(lowered);
  column.targetIsMinimum = 0;
  column.targetIsMaximum = 0;
  // The format names compare with their letter case here.
  if (column.formatName == kFormatNames.Name(kFormatPercent)) {
    // Percent targets are stored as fractions with six decimals: "50%" reads as 50 and becomes
    // "0.500000".
    column.setTargetText(FixedText(LeadingCNumber(lowered) * 0.01, 6));
  } else if (column.formatName == kFormatNames.Name(kFormatCurrency)) {
    std::size_t open = lowered.find('(');
    std::size_t close = lowered.find(')');
    // Accounting notation for a negative amount; a ')' before the '(' is a plain value.
    if (open != std::string::npos && close != std::string::npos && open < close) {
      // For "(1,200)" the brackets sit at 0 and 6, so five characters are taken and the result is
      // "-1,200". Text after the closing bracket is dropped.
      column.setTargetText("-" + lowered.substr(open + 1, close - open - 1));
    }
  }
}

// The notice for a numeric target that does not begin with a number ("min" and "max" name the
// column's bounds); nothing for a usable target.
std::optional<TargetNotice> RefusedTarget(const CZeltoColumn& column, const std::string& field,
                                          const std::string& value) {
  if (column.dataTypeCode() != kTypeNumeric) return std::nullopt;
  const std::string lowered = ToLowerAscii(value);
  if (lowered.find("min") != std::string::npos || lowered.find("max") != std::string::npos ||
      BeginsWithNumber(value)) {
    return std::nullopt;
  }
  TargetNotice notice;
  notice.kind = TargetNotice::Kind::kNotANumber;
  notice.columnLabel = NoticeLabel(column);
  notice.fieldName = field;
  notice.value = value;
  return notice;
}

}  // namespace

unsigned ImportanceFieldWeight(std::string_view value) {
  if (std::optional<std::uint16_t> weight = ImportanceWeightOf(value)) return *weight;
  // A sign or a leading space also ends here, so " 5" and "-3" weigh 8.
  if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return 8;
  unsigned long number = 0;
  for (char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    number = number * 10 + static_cast<unsigned long>(c - '0');
    // Testing after each digit keeps the number from overflowing on long input: it never passes
    // 65534 * 10 + 9 before the loop ends.
    if (number > 65534) return 8;
  }
  return number >= 1 ? static_cast<unsigned>(number) : 8;
}

std::optional<int> OperatorFieldCode(std::string_view value) {
  if (std::optional<std::int32_t> code = kOperatorNames.Find(value)) return *code;
  static constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5"};
  for (int code = 0; code < 6; ++code) {
    // The whole value must match, so "05" or "3x" gives no operator, unlike a weight, where
    // "20abc" counts as 20.
    if (value == kDigits[code]) return code;
  }
  return std::nullopt;
}

void ApplyRequestTargets(CServerRequest& request) {
  CR7zeltoDoc* project = request.project.get();
  if (project == nullptr) return;
  bool bestOfTaken = false;
  for (std::size_t index = 1; index < project->columnCount(); ++index) {
    CZeltoColumn& column = project->column(index);
    const std::string name = ToUpperAscii(column.name);

    column.setTargetText("");
    // Runs before the "RI_" field is read, so that a weight sent by the visitor still replaces
    // this default.
    if (column.importance == 0) column.setImportance(8);

    if (std::optional<std::string> value = request.GetValue("RI_" + name)) {
      column.setImportance(ImportanceFieldWeight(*value));
    }
    if (std::optional<std::string> value = request.GetValue("MM_" + name)) {
      if (EqualsIgnoreCase(*value, "More")) {
        column.setTargetKind(kTargetKindNames.Name(TargetKind::kMoreIsBest));
      } else if (EqualsIgnoreCase(*value, "Target")) {
        column.setTargetKind(kTargetKindNames.Name(TargetKind::kTargetIsBest));
      } else if (EqualsIgnoreCase(*value, "Less")) {
        column.setTargetKind(kTargetKindNames.Name(TargetKind::kLessIsBest));
      }
    }
    if (std::optional<std::string> value = request.GetValue("FF_" + name)) {
      double exponent = LeadingCNumber(StripNumberDecoration(*value));
      // "nan" and "inf" read as numbers too; they would spoil every score of the column.
      if (!std::isfinite(exponent)) exponent = 0.0;
      column.setExponent(exponent);
    }
    // Looks at best-of as it stood before this column's own "BO_" field, which is read further
    // down. A request that switches best-of off therefore cannot set an operator on the same
    // column.
    if (column.bestOf == 0) {
      if (std::optional<std::string> value = request.GetValue("MU_" + name)) {
        if (std::optional<int> code = OperatorFieldCode(*value)) {
          column.operatorCode = *code;
          column.operatorSet = 1;
        }
      }
    }
    // An operator set by the project or just above wins over best-of. Only switching on uses up
    // the single turn; a "FALSE" leaves it free for later columns.
    if (!bestOfTaken && column.operatorSet == 0) {
      if (std::optional<std::string> value = request.GetValue("BO_" + name)) {
        if (EqualsIgnoreCase(*value, "TRUE") || *value == "1") {
          column.bestOf = 1;
          bestOfTaken = true;
        } else if (EqualsIgnoreCase(*value, "FALSE") || *value == "0") {
          column.bestOf = 0;
        }
      }
    }
    if (std::optional<std::string> value = request.GetValue(name)) {
      if (!value->empty() && *value != "(None)") {
        // Must come before the flag is set and the target applied: a refused value leaves the
        // column with the empty target given above and does not count as a target.
        if (std::optional<TargetNotice> notice = RefusedTarget(column, name, *value)) {
          // The column is not ranked for this request rather than ranked by a wrong reading.
          request.targetNotices.push_back(std::move(*notice));
          continue;
        }
        request.anyTargetGiven = true;
        ApplyTarget(column, *value);
        // The checks run in this order and stop at the first notice, so a column adds at most one.
        for (auto check : {&MisreadTarget, &UnknownExactTarget, &UnknownPartTarget}) {
          if (std::optional<TargetNotice> notice = check(column, name, *value)) {
            request.targetNotices.push_back(std::move(*notice));
            break;
          }
        }
      }
    }
  }
}

}  // namespace zelto
