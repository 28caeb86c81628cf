/*
 * Cuts a header line into tokens in one forward scan and sorts each into header name, word or
 * value. HeaderScanState carries the position and the previous token's kind from call to call, so
 * one line needs one state, used in order. TokenMatches and Base64Value keep no state.
 */
#include "publisher/upload_header_tokens.h"

#include "platform/ascii_text.h"

namespace zelto {
namespace {

bool IsTokenCharacter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '/';
}

bool EndsLine(unsigned char c) { return c < 32 || c >= 128; }

}  // namespace

HeaderToken NextHeaderToken(std::string_view line, HeaderTokenKind wanted, HeaderScanState& state) {
  // Tokens of an unwanted kind are passed over but still recorded in the state, because the kind
  // of the next token depends on them.
  for (;;) {
    std::size_t i = state.position;
    const std::size_t separatorsStart = i;
    bool sawSpace = false;
    while (i < line.size() && !IsTokenCharacter(static_cast<unsigned char>(line[i]))) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (EndsLine(c)) {
        state.position = line.size();
        return HeaderToken{};
      }
      if (c == ' ') sawSpace = true;
      ++i;
    }
    if (i >= line.size()) {
      state.position = line.size();
      return HeaderToken{};
    }
    const std::size_t start = i;
    while (i < line.size() && IsTokenCharacter(static_cast<unsigned char>(line[i]))) ++i;
    // The text is a view into the line, so it is valid only as long as the line's characters are.
    HeaderToken token{start, i - start, line.substr(start, i - start)};
    state.position = i;

    HeaderTokenKind kind;
    if (!state.started) {
      kind = HeaderTokenKind::kHeaderName;
      state.started = true;
    } else if (!sawSpace && start > separatorsStart && line[separatorsStart] == ';') {
      kind = HeaderTokenKind::kWord;
    } else if (!sawSpace && start > separatorsStart && line[separatorsStart] == '=') {
      kind = HeaderTokenKind::kValue;
    } else if (state.previous == HeaderTokenKind::kWord && !state.previousEndedAtSemicolon) {
      kind = HeaderTokenKind::kValue;
    } else {
      kind = HeaderTokenKind::kWord;
    }
    state.previous = kind;
    // Only the character directly after the token counts. In "image/gif ; name" that is a space,
    // so "name" becomes a value; in "image/gif; name" it is ';' and "name" becomes a word.
    state.previousEndedAtSemicolon = i < line.size() && line[i] == ';';
    if (kind == wanted || wanted == HeaderTokenKind::kHeaderName) return token;
  }
}

bool TokenMatches(std::string_view token, std::string_view word) {
  if (token.empty() || token.size() > word.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (ToUpperAscii(token[i]) != ToUpperAscii(word[i])) return false;
  }
  return true;
}

unsigned Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return c == '=' ? 64 : 65;
}

}  // namespace zelto
