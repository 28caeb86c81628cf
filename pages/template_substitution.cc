#include "pages/template_substitution.h"

#include <string>

#include "engine/sql_text.h"
#include "platform/ascii_text.h"
#include "text/encodings.h"

namespace zelto {
namespace {

bool IsTagDelimiter(char c) { return kTagDelimiters.find(c) != std::string_view::npos; }

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Where the text written so far ends: outside a tag, in a tag's first two words, or in the
// rest of a tag (with the tag word and the count of single quotes seen after it).
class TagPosition {
 public:
  void Feed(std::string_view text) {
    for (char c : text) Feed(c);
  }

  bool InTag() const { return inTag_; }
  bool InTagWords() const { return inTag_ && words_.size() < 2; }
  bool InSqlStatement() const {
    return inTag_ && words_.size() >= 2 && EqualsIgnoreCase(words_[1], "SQL");
  }
  // Inside a single-quoted SQL literal of the statement. A statement quoted with apostrophes as
  // a whole holds no literal of its own (its next apostrophe ends the token).
  bool InsideSingleQuotes() const { return tokenQuote_ != '\'' && quotes_ % 2 == 1; }

 private:
  void Feed(char c) {
    if (c == '{') {
      inTag_ = true;
      words_.clear();
      word_.clear();
      quotes_ = 0;
      statementStarted_ = false;
      tokenQuote_ = 0;
      return;
    }
    if (c == '}') {
      inTag_ = false;
      return;
    }
    if (!inTag_) return;
    if (words_.size() < 2) {
      if (IsTagDelimiter(c)) {
        if (!word_.empty()) words_.push_back(std::move(word_));
        word_.clear();
      } else {
        word_.push_back(c);
      }
      return;
    }
    if (!statementStarted_) {
      if (IsTagDelimiter(c)) return;
      statementStarted_ = true;
      if (c == '\'' || c == '"') {
        tokenQuote_ = c;
        return;
      }
    }
    if (c == '\'') ++quotes_;
  }

  bool inTag_ = false;
  std::vector<std::string> words_;
  std::string word_;
  std::size_t quotes_ = 0;
  bool statementStarted_ = false;
  char tokenQuote_ = 0;
};

// A number written into a statement: as given, a negative one in parentheses so that it can
// never meet a '-' before it.
std::optional<std::string> NumberLiteral(std::string_view value) {
  if (!ParseDecimal(value)) return std::nullopt;
  std::string_view trimmed = value.substr(value.find_first_not_of(" \t"));
  if (trimmed.front() == '-') return "(" + std::string(value) + ")";
  return std::string(value);
}

}  // namespace

std::string EscapeTemplateValue(std::string_view value) {
  std::string escaped = HtmlEscape(value);
  std::string out;
  out.reserve(escaped.size());
  for (char c : escaped) {
    if (c == '{') {
      out += "&#123;";
    } else if (c == '}') {
      out += "&#125;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::size_t> SubstituteTemplateParameters(TemplateText& text,
                                                      ParameterMap& parameters) {
  TagPosition position;
  std::size_t fed = 0;  // pieces already fed to `position`
  SubstitutionFilter filter = [&](const std::vector<SubstitutionPiece>& written, std::string_view,
                                  std::string_view value) -> std::optional<std::string> {
    for (; fed < written.size(); ++fed) position.Feed(written[fed].text);
    if (position.InTagWords()) {
      for (char c : value) {
        if (!IsWordCharacter(c)) return std::nullopt;
      }
      return std::string(value);
    }
    if (position.InSqlStatement()) {
      if (value.find_first_of("\"{}") != std::string_view::npos) return std::nullopt;
      if (position.InsideSingleQuotes()) return QuoteLiteral(value);
      return NumberLiteral(value);
    }
    return EscapeTemplateValue(value);
  };
  std::vector<SubstitutionPiece> pieces;
  text.SubstituteParameters(parameters, '^', true, filter, &pieces);
  std::vector<std::size_t> refused;
  std::size_t offset = 0;
  for (const SubstitutionPiece& piece : pieces) {
    if (piece.kind == SubstitutionPiece::kRefused) refused.push_back(offset);
    offset += piece.text.size();
  }
  return refused;
}

}  // namespace zelto
