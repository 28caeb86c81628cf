/*
 * Turns names, text values and column types into the forms that the search's SQL and range
 * calculations need. A name is first checked for brackets, then by IsBareName, and is written
 * through WithQuoteChar when neither its own form nor brackets will do. Text values take a
 * separate path in which special characters are doubled. No state is kept between calls, so the
 * functions can be called in any order.
 */
#include "engine/sql_text.h"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/sql_types.h"
#include "platform/ascii_text.h"

namespace zelto {

namespace {

bool IsBareName(std::string_view name) {
  if (name.empty()) return false;
  const char first = ToUpperAscii(name[0]);
  if (first < 'A' || first > 'Z') return false;
  for (char c : name) {
    const char u = ToUpperAscii(c);
    const bool ok =
        (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.' || u == '-';
    if (!ok) return false;
  }
  static constexpr std::array<std::string_view, 7> kReserved = {"IN",  "LIKE", "BETWEEN", "MIN",
                                                                "MAX", "SUM",  "AVG"};
  for (std::string_view word : kReserved) {
    if (EqualsIgnoreCase(name, word)) return false;
  }
  return true;
}

// name between the quote character, each quote character inside doubled.
std::string WithQuoteChar(std::string_view name, char quote) {
  std::string out;
  out.reserve(name.size() + 2);
  out += quote;
  for (char c : name) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

// A space is how ODBC reports that a data source has no identifier quote character; that and an
// unset character both fall back to the double quote.
char QuoteCharOf(const IdentifierQuoting& quoting) {
  return quoting.quoteChar == ' ' || quoting.quoteChar == '\0' ? '"' : quoting.quoteChar;
}

}  // namespace

std::string QuoteIdentifier(std::string_view name, const IdentifierQuoting& quoting) {
  // The size check comes first because front() and back() must not be called on an empty name.
  const bool bracketed = name.size() >= 2 && name.front() == '[' && name.back() == ']';
  if (bracketed) {
    std::string_view inside = name.substr(1, name.size() - 2);
    if (quoting.bracketsAccepted) {
      // A ']' inside would end the bracketed name early, so [a]b] is written as "a]b" instead.
      if (inside.find(']') == std::string_view::npos) return std::string(name);
      return WithQuoteChar(inside, QuoteCharOf(quoting));
    }
    return WithQuoteChar(inside, QuoteCharOf(quoting));
  }
  if (IsBareName(name)) return std::string(name);
  if (quoting.bracketsAccepted && name.find(']') == std::string_view::npos) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '[';
    out += name;
    out += ']';
    return out;
  }
  return WithQuoteChar(name, QuoteCharOf(quoting));
}

void AppendLiteral(std::string& out, std::string_view text) {
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
}

std::string QuoteLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendLiteral(out, text);
  return out;
}

std::string ContainsPattern(std::string_view text) {
  std::string out = "'%";
  out.reserve(text.size() + 4);
  for (char c : text) {
    out += c;
    // A text such as it's becomes '%it''s%'. The doubled backslash relies on kLikeEscape following
    // the pattern.
    if (c == '\'' || c == '\\') out += c;
  }
  out += "%'";
  return out;
}

int TypeCode(std::string_view dataType) { return DataTypeCode(dataType); }

TargetKind SearchKindOf(std::string_view kindName) {
  return kindName.empty() ? TargetKind::kNone : TargetKindOf(kindName);
}

bool IsTextColumn(int sqlType, TargetKind kind) {
  return sqltype::IsCharacterType(static_cast<std::int16_t>(sqlType)) &&
         kind != TargetKind::kZipCode;
}

double RangeWidth(int typeCode, const SCValue& minimum, const SCValue& maximum, double previous) {
  switch (typeCode) {
    case kTypeNumeric:
      return maximum.number - minimum.number;
    case kTypeDateTime:
      // Adding 1 counts both end days: 2450000 to 2450002 gives 3, and a range within one day
      // gives 1 instead of 0.
      return static_cast<double>(maximum.time.day) - static_cast<double>(minimum.time.day) + 1.0;
    case kTypeTime:
      return 86400.0;
    case kTypeDate:
      return static_cast<double>(maximum.time.day) - static_cast<double>(minimum.time.day);
    default:
      return previous;
  }
}

}  // namespace zelto
