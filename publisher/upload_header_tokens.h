// The header lines of an uploaded MIME part ("Content-Type: image/gif; name=\"car.gif\"") as
// tokens: runs of the letters, digits, '-', '.' and '/'; every other character separates. The
// first token of a line is the header name; each later one is a word or a value by what stands in
// front of it, so that "name" in `; name="x"` is a word and `x` the value after it.
#pragma once

#include <cstddef>
#include <string_view>

namespace zelto {

enum class HeaderTokenKind { kHeaderName, kWord, kValue };

// Where the scan of one line stands; starts empty for every line.
struct HeaderScanState {
  std::size_t position = 0;  // the next character to look at
  bool started = false;      // the header name has been passed
  HeaderTokenKind previous = HeaderTokenKind::kHeaderName;
  bool previousEndedAtSemicolon = false;
};

struct HeaderToken {
  std::size_t start = 0;
  std::size_t length = 0;  // 0: the line is used up
  std::string_view text;
};

// The next token of `wanted` kind: asking for a word skips values and asking for a value skips
// words; asking for the header name gives the line's first token. The line is used up at the
// first character below 32 or of 128 and above that stands outside a token.
//   - The token after the header name is a word; after a word it is a word when that word ended
//     at ';', else a value; after a value it is a word.
//   - Except: when the separators directly in front of it hold no space and the first of them is
//     ';' it is a word, and when it is '=' it is a value.
HeaderToken NextHeaderToken(std::string_view line, HeaderTokenKind wanted, HeaderScanState& state);

// True if `token` is not empty and each of its characters equals the character of `word` at the
// same place, letters compared without case: a token matches the word and every word it begins.
bool TokenMatches(std::string_view token, std::string_view word);

// 0-63 for a character of the base64 alphabet (A-Z, a-z, 0-9, '+', '/'); 64 for '=' and 65 for
// every other character.
unsigned Base64Value(unsigned char c);

}  // namespace zelto
