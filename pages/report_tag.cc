/*
 * Recognises report tags and turns their text into an ordered list of steps. ParseReportTag moves
 * one TemplateText cursor through the words and lends it to ReadColumnPairs, so the order of the
 * NextToken calls decides which word is a keyword, a name or a value. No state outlives a call.
 */
#include "pages/report_tag.h"

#include <climits>
#include <cstdlib>

#include "platform/ascii_text.h"
#include "text/template_text.h"

namespace zelto {
namespace {

constexpr std::string_view kQuote = "\"";

// Unlike std::isspace this does not depend on the locale and accepts negative chars, which bytes
// from 0x80 up can be.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The integer value of a pair (leading blanks, a sign and digits, as C's atoi reads it; 0 without
// digits), held to the range of int.
int IntegerValue(const std::string& text) {
  // strtol stops at the limits of long, which may be wider than int, so the checks below finish
  // the clamping: "99999999999" gives INT_MAX with either width of long.
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The pairs after a column name; the first pair name is cut without '_'.
void ReadColumnPairs(TemplateText& words, ReportColumnRequest& column) {
  bool first = true;
  for (;;) {
    std::optional<std::string> name =
        words.NextToken(first ? kReportNameDelimiters : kReportDelimiters);
    first = false;
    if (!name) return;
    // This must be known before the value is read, because only a FORMAT value is cut with the
    // quote character.
    const bool format = EqualsIgnoreCase(*name, "FORMAT");
    std::optional<std::string> value =
        words.NextToken(kReportDelimiters, format ? kQuote : std::string_view());
    if (!value) return;  // a name without a value at the end
    if (EqualsIgnoreCase(*name, "ALTSRC")) {
      column.altSrc = TrimReportValue(*value);
      continue;
    }
    // Pairs with other names keep their value as cut, quotes included, while the known ones are
    // recorded trimmed: WIDTH="120" sets width to 120 and adds " WIDTH=120". If a name is
    // repeated, the last value wins in its field but both pairs stay in attributes.
    std::string written = *value;
    if (format) {
      written = TrimReportValue(*value);
      column.formatName = written;
    } else if (EqualsIgnoreCase(*name, "WIDTH")) {
      written = TrimReportValue(*value);
      column.width = IntegerValue(written);
    } else if (EqualsIgnoreCase(*name, "Precision")) {
      written = TrimReportValue(*value);
      column.precision = IntegerValue(written);
    }
    column.attributes += " " + *name + "=" + written;
  }
}

std::optional<ReportLink> LinkKeyword(std::string_view word) {
  if (EqualsIgnoreCase(word, "NEXT")) return ReportLink::kNext;
  if (EqualsIgnoreCase(word, "PREVIOUS")) return ReportLink::kPrevious;
  if (EqualsIgnoreCase(word, "FIRST")) return ReportLink::kFirst;
  if (EqualsIgnoreCase(word, "LAST")) return ReportLink::kLast;
  return std::nullopt;
}

}  // namespace

bool StartsReportTag(std::string_view afterBrace) {
  constexpr std::string_view kWord = "ZELTO";
  const std::size_t start = afterBrace.find_first_not_of(kReportDelimiters);
  if (start == std::string_view::npos) return false;
  const std::string_view rest = afterBrace.substr(start);
  // The size is tested before the sixth character is read. "ZELTO" alone passes, "ZELTOX" does
  // not.
  return rest.size() >= kWord.size() && EqualsIgnoreCase(rest.substr(0, kWord.size()), kWord) &&
         (rest.size() == kWord.size() ||
          kReportDelimiters.find(rest[kWord.size()]) != std::string_view::npos);
}

std::string TrimReportValue(std::string_view value) {
  std::string text(value);
  // Quotes turn into spaces so that one trim also removes blanks just inside them. Only one quote
  // goes from each end, and a lone quote gives an empty text.
  if (!text.empty() && text.front() == '"') text.front() = ' ';
  if (!text.empty() && text.back() == '"') text.back() = ' ';
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::vector<ReportTagStep> ParseReportTag(std::string_view tagText) {
  std::vector<ReportTagStep> steps;
  TemplateText words(tagText);
  while (std::optional<std::string> word = words.NextToken(kReportDelimiters)) {
    if (EqualsIgnoreCase(*word, "Project")) {
      ReportTagStep step;
      step.projectName =
          TrimReportValue(words.NextToken(kReportNameDelimiters, kQuote).value_or(""));
      // This word is used up whatever it is: "Project=Cars NEXT" gives one kProjectError step and
      // no link step. At the end of the text the step stays kProject with an empty key column.
      std::optional<std::string> next = words.NextToken(kReportDelimiters);
      if (next && EqualsIgnoreCase(*next, "KeyColumn")) {
        step.keyColumn = TrimReportValue(words.NextToken(kReportNameDelimiters).value_or(""));
      } else if (next) {
        step.kind = ReportTagStep::kProjectError;
      }
      steps.push_back(std::move(step));
    } else if (std::optional<ReportLink> link = LinkKeyword(*word)) {
      ReportTagStep step;
      step.kind = ReportTagStep::kLink;
      step.link = *link;
      steps.push_back(std::move(step));
    } else if (EqualsIgnoreCase(*word, "Column")) {
      ReportTagStep step;
      step.kind = ReportTagStep::kColumn;
      step.column.name =
          TrimReportValue(words.NextToken(kReportNameDelimiters, kQuote).value_or(""));
      ReadColumnPairs(words, step.column);
      steps.push_back(std::move(step));
      // ReadColumnPairs has read to the end of the text, so no keyword can follow.
      break;
    }
  }
  return steps;
}

}  // namespace zelto
