#include "engine/request/restriction_template.h"

#include <vector>

#include "engine/sql_text.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "platform/ascii_text.h"
#include "text/template_text.h"

namespace zelto {
namespace {

// A number of the visitor written into SQL: the text as given (it holds only a sign, digits, a
// point and an exponent), a negative one in parentheses so that it can never meet a '-' before it.
std::optional<std::string> NumberLiteral(std::string_view value) {
  std::string_view trimmed = TrimSpacesAndTabs(value);
  if (!ParseDecimal(trimmed)) return std::nullopt;
  if (trimmed.front() == '-') return "(" + std::string(trimmed) + ")";
  return std::string(trimmed);
}

// One stretch of a restriction template after the cut at braces.
struct Segment {
  bool group = false;
  std::string text;
  bool complete = true;  // no marker left and no value refused
};

// Cuts the substituted pieces at the braces of the template's own text: text outside braces and
// {...} groups alternate; a '{' inside a group and a '}' outside one are plain characters, and a
// group without its '}' runs to the end.
std::vector<Segment> CutAtBraces(const std::vector<SubstitutionPiece>& pieces) {
  std::vector<Segment> segments(1);
  for (const SubstitutionPiece& piece : pieces) {
    if (piece.kind == SubstitutionPiece::kRefused) {
      segments.back().complete = false;
      continue;
    }
    if (piece.kind == SubstitutionPiece::kValue) {
      segments.back().text += piece.text;
      continue;
    }
    for (char c : piece.text) {
      Segment& current = segments.back();
      if (!current.group && c == '{') {
        segments.push_back(Segment{true, {}, true});
      } else if (current.group && c == '}') {
        segments.push_back(Segment{false, {}, true});
      } else {
        if (c == '^' && current.group) current.complete = false;
        current.text.push_back(c);
      }
    }
  }
  return segments;
}

// The text the segments give: outside text always, groups only when complete. The last group may
// still be open while substitution runs; `keepOpenGroup` counts it as taken.
std::string JoinSegments(const std::vector<Segment>& segments, bool keepOpenGroup) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& segment = segments[i];
    bool last = i + 1 == segments.size();
    if (!segment.group || segment.complete || (last && keepOpenGroup)) out += segment.text;
  }
  return out;
}

bool InsideQuotes(std::string_view text) {
  std::size_t quotes = 0;
  for (char c : text) quotes += c == '\'';
  return quotes % 2 == 1;
}

}  // namespace

std::string ResolveRestrictionTemplate(std::string_view restrictionTemplate,
                                       ParameterMap& parameters) {
  TemplateText text(restrictionTemplate);
  std::vector<SubstitutionPiece> pieces;
  SubstitutionFilter filter = [](const std::vector<SubstitutionPiece>& written, std::string_view,
                                 std::string_view value) -> std::optional<std::string> {
    // Quoting is judged on the text that the statement will hold: earlier groups that are
    // dropped do not count, the group being filled does.
    if (InsideQuotes(JoinSegments(CutAtBraces(written), true))) return QuoteLiteral(value);
    return NumberLiteral(value);
  };
  text.SubstituteParameters(parameters, '^', false, filter, &pieces);
  return JoinSegments(CutAtBraces(pieces), false);
}

std::optional<std::string> KeyRestriction(
    const CR7zeltoDoc& project, const std::function<std::string(std::string_view)>& quoteIdentifier,
    std::string_view keyColumn, std::string_view keyValue) {
  if (keyColumn.empty() || keyValue.empty()) return std::nullopt;
  const CZeltoColumn* column = nullptr;
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    const CZeltoColumn& candidate = project.column(i);
    if (candidate.hasName() && EqualsIgnoreCase(candidate.name, TrimSpacesAndTabs(keyColumn))) {
      column = &candidate;
      break;
    }
  }
  if (column == nullptr) return std::nullopt;

  std::string_view key = TrimSpacesAndTabs(keyValue);
  std::string literal;
  if (ParseDecimal(key)) {
    literal = std::string(key);
  } else {
    if (key.size() < 2 || key.front() != '\'' || key.back() != '\'') return std::nullopt;
    std::string_view inside = key.substr(1, key.size() - 2);
    for (std::size_t i = 0; i < inside.size(); ++i) {
      if (inside[i] != '\'') continue;
      if (i + 1 >= inside.size() || inside[i + 1] != '\'') return std::nullopt;
      ++i;
    }
    literal = std::string(key);
  }
  return quoteIdentifier(column->name) + "=" + literal;
}

}  // namespace zelto
