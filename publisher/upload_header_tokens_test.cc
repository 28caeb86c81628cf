#include "publisher/upload_header_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelto {
namespace {

std::vector<std::string> Tokens(std::string_view line, HeaderTokenKind kind) {
  HeaderScanState state;
  std::vector<std::string> tokens{
      std::string(NextHeaderToken(line, HeaderTokenKind::kHeaderName, state).text)};
  for (;;) {
    HeaderToken token = NextHeaderToken(line, kind, state);
    if (token.length == 0) return tokens;
    tokens.emplace_back(token.text);
  }
}

TEST(UploadHeaderTokensTest, WordsAndValues) {
  using V = std::vector<std::string>;
  struct Row {
    const char* line;
    V words;   // header name first
    V values;  // header name first
  } rows[] = {
      {"Content-Type: image/gif; name=\"car.gif\"",
       {"Content-Type", "image/gif", "name"},
       {"Content-Type", "car.gif"}},
      {"Content-Type: image/gif;name=car_1.gif",
       {"Content-Type", "image/gif", "name", "1.gif"},
       {"Content-Type", "car"}},
      {"Content-Type: image/gif ; name=x",
       {"Content-Type", "image/gif"},
       {"Content-Type", "name", "x"}},
      {"Content-transfer-encoding: 7bit base64",
       {"Content-transfer-encoding", "7bit"},
       {"Content-transfer-encoding", "base64"}},
      {"Content-transfer-encoding: base64\r",
       {"Content-transfer-encoding", "base64"},
       {"Content-transfer-encoding"}},
      {"   X-Name: a\xe9"
       "b c",
       {"X-Name", "a"},
       {"X-Name"}},
      {"X: a\tb", {"X", "a"}, {"X"}},
      {"", {""}, {""}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Tokens(row.line, HeaderTokenKind::kWord), row.words) << row.line;
    EXPECT_EQ(Tokens(row.line, HeaderTokenKind::kValue), row.values) << row.line;
  }
}

TEST(UploadHeaderTokensTest, TokenMatchesTheWordsItBegins) {
  struct Row {
    const char* token;
    const char* word;
    bool matches;
  } rows[] = {
      {"Content-Type", "Content-Type", true},
      {"CONTENT-TYPE", "Content-Type", true},
      {"Content", "Content-Type", true},
      {"Content-Types", "Content-Type", false},
      {"BASE64", "base64", true},
      {"base6", "base64", true},
      {"", "name", false},
      {"nome", "name", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TokenMatches(row.token, row.word), row.matches) << row.token << " " << row.word;
  }
}

// Both ends of each range are checked, where an offset wrong by one would show. '=' only has to
// lie above the 63 data values.
TEST(UploadHeaderTokensTest, Base64Values) {
  EXPECT_EQ(Base64Value('A'), 0u);
  EXPECT_EQ(Base64Value('Z'), 25u);
  EXPECT_EQ(Base64Value('a'), 26u);
  EXPECT_EQ(Base64Value('z'), 51u);
  EXPECT_EQ(Base64Value('0'), 52u);
  EXPECT_EQ(Base64Value('9'), 61u);
  EXPECT_EQ(Base64Value('+'), 62u);
  EXPECT_EQ(Base64Value('/'), 63u);
  EXPECT_GT(Base64Value('='), 63u);
  EXPECT_GT(Base64Value('-'), 64u);
  EXPECT_GT(Base64Value(0xC3), 64u);
}

}  // namespace
}  // namespace zelto
