#include "cgi/request_intake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/encodings.h"

namespace zelto {
namespace {

using cgienv::ScopedEnvironment;
using cgienv::StringSource;
using cgienv::Variables;

// One request and what reading it must leave behind. The status is written as a plain number, so
// changing a value of IntakeStatus makes rows fail.
struct IntakeRow {
  const char* label;
  Variables env;
  std::string body;
  int status;
  std::string command, parameters, cookie;
};

TEST(ReadCgiRequestTest, Table) {
  const IntakeRow rows[] = {
      {"get about",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "About"}},
       "",
       99,
       "About",
       "",
       ""},
      {"get with parameters",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Table&Project=Cars&X=1"}},
       "",
       99,
       "Table",
       "Project=Cars&X=1",
       ""},
      {"lower-case get",
       {{"REQUEST_METHOD", "get"}, {"QUERY_STRING", "Table&a=1"}},
       "",
       99,
       "Table",
       "a=1",
       ""},
      {"line feed ends the command",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Table\nx=1"}},
       "",
       99,
       "Table",
       "x=1",
       ""},
      {"command taken raw",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", " %41bout"}},
       "",
       99,
       " %41bout",
       "",
       ""},
      {"post reads the body",
       {{"REQUEST_METHOD", "POST"},
        {"QUERY_STRING", "Table&Project=Cars&X=1"},
        {"CONTENT_LENGTH", "14"}},
       "Project=Trucks",
       99,
       "Table",
       "Project=Trucks",
       ""},
      {"post without length",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "Table"}},
       "a=1",
       99,
       "Table",
       "",
       ""},
      {"length with trailing text",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "T"}, {"CONTENT_LENGTH", " 3abc"}},
       "abcdef",
       99,
       "T",
       "abc",
       ""},
      {"negative length",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "T"}, {"CONTENT_LENGTH", "-5"}},
       "abc",
       99,
       "T",
       "",
       ""},
      {"non-numeric length",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "T"}, {"CONTENT_LENGTH", "x"}},
       "abc",
       99,
       "T",
       "",
       ""},
      {"huge length, short body",
       {{"REQUEST_METHOD", "POST"},
        {"QUERY_STRING", "T"},
        {"CONTENT_LENGTH", "99999999999999999999999"}},
       "a=1",
       99,
       "T",
       "a=1",
       ""},
      {"nul ends the body",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "T"}, {"CONTENT_LENGTH", "7"}},
       std::string("a=1\0b=2", 7),
       99,
       "T",
       "a=1",
       ""},
      {"cookie",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "T"}, {"HTTP_COOKIE", "ZeltoKeys=1,2"}},
       "",
       99,
       "T",
       "",
       "ZeltoKeys=1,2"},
      {"no method", {{"QUERY_STRING", "About"}}, "", 0, "", "", ""},
      {"no query", {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "3"}}, "a=1", 1, "", "", ""},
      {"empty query", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", ""}}, "", 2, "", "", ""},
      {"query starts with &",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "&Project=x"}},
       "",
       2,
       "",
       "",
       ""},
  };
  for (const IntakeRow& row : rows) {
    ScopedEnvironment env(row.env);
    StringSource body(row.body);
    CgiRequest request;
    EXPECT_EQ(ReadCgiRequest(request, body, BodyForm::kRaw), row.status) << row.label;
    EXPECT_EQ(request.command, row.command) << row.label;
    EXPECT_EQ(request.parameters, row.parameters) << row.label;
    EXPECT_EQ(request.cookie, row.cookie) << row.label;
    if (row.status != 99) {
      EXPECT_EQ(body.consumed(), 0u) << row.label;
    }
  }
}

// The status 99 means success and has no error text; it and -1 try the range check on both sides.
TEST(ReadCgiRequestTest, IntakeMessages) {
  EXPECT_STREQ(IntakeMessage(0), "No CGI Request Method");
  EXPECT_STREQ(IntakeMessage(1), "No Request specified");
  EXPECT_STREQ(IntakeMessage(2), "No Command Request specified");
  EXPECT_STREQ(IntakeMessage(3), "Request too large");
  EXPECT_EQ(IntakeMessage(99), nullptr);
  EXPECT_EQ(IntakeMessage(-1), nullptr);
}

TEST(ParseContentLengthTest, Table) {
  struct Row {
    const char* text;
    std::int64_t value;
  } rows[] = {{"12", 12},
              {"12abc", 12},
              {"  +7", 7},
              {"-5", -5},
              {"x", 0},
              {"", 0},
              {"- 3", 0},
              {"\t42 ", 42},
              {"99999999999999999999999", INT64_MAX},
              {"-99999999999999999999", -INT64_MAX}};
  for (const Row& row : rows) EXPECT_EQ(ParseContentLength(row.text), row.value) << row.text;
}

TEST(ReadBodyTest, GrowsWithBytesReadAndNeverOverReads) {
  // Every buffer size: one byte per read, small chunks, and everything at once.
  for (std::size_t chunk : {1u, 3u, 0u}) {
    std::string big(100000, 'x');
    // The tail lies beyond the count and must stay unread. In chunks of 3, 33333 reads leave one
    // byte to go, and the last read may ask for just that one.
    StringSource source(big + "tail", chunk);
    std::string body = ReadBody(source, 100000, BodyForm::kRaw);
    EXPECT_EQ(body.size(), 100000u);
    EXPECT_EQ(source.consumed(), 100000u) << chunk;

    StringSource shortSource("abc", chunk);
    // The announced count is the largest possible while three bytes arrive. The capacity is
    // checked because, unlike the size, it would reveal memory reserved from the count.
    std::string grown = ReadBody(shortSource, INT64_MAX, BodyForm::kRaw);
    EXPECT_EQ(grown, "abc");
    EXPECT_LT(grown.capacity(), 1u << 20);  // nothing sized from the announced length
  }
}

// The added carriage return uses up the count: with 4, the row "a\nbcd" stores a, CR, LF, b and
// loses the rest. With 3, "ab\ncd" ends in a full CR LF and 4 stored bytes, since the pair is not
// split.
TEST(ReadBodyTest, CrLfForm) {
  struct Row {
    const char* label;
    std::string in;
    std::int64_t count;
    std::string out;
  } rows[] = {
      {"crlf kept", "a\r\nb", 4, "a\r\nb"},
      {"bare lf gets cr", "a\nb\n", 10, "a\r\nb\r\n"},
      {"count is over stored bytes", "a\nbcd", 4, "a\r\nb"},
      {"last permitted byte a line feed", "ab\ncd", 3, "ab\r\n"},
      {"lone cr", "a\rb", 3, "a\rb"},
  };
  // Chunks of 1 and of 2 both put the CR and LF of "a\r\nb" into separate reads, which fails if
  // the last byte is forgotten between reads.
  for (std::size_t chunk : {1u, 2u, 0u}) {
    for (const Row& row : rows) {
      StringSource source(row.in, chunk);
      EXPECT_EQ(ReadBody(source, row.count, BodyForm::kCrLf), row.out) << row.label;
    }
  }
}

// A body beyond the limit is refused after reading one byte past the limit, never the rest; the
// limit counts stored bytes before the cut at a NUL byte.
TEST(ReadBodyTest, WithinALimit) {
  struct Row {
    const char* label;
    std::string in;
    std::int64_t count, limit;
    BodyForm form;
    std::optional<std::string> out;
    std::size_t consumed;
  } rows[] = {
      {"control: fits", "abcdef", 6, 6, BodyForm::kRaw, "abcdef", 6},
      {"short body under a large count", "abc", INT64_MAX, 6, BodyForm::kRaw, "abc", 3},
      {"one byte over", "abcdefg", 7, 6, BodyForm::kRaw, std::nullopt, 7},
      {"far over: reading stops past the limit", std::string(1000, 'x'), 1000, 6, BodyForm::kRaw,
       std::nullopt, 7},
      {"NUL bytes count", std::string(10, '\0'), 10, 6, BodyForm::kRaw, std::nullopt, 7},
      {"NUL within the limit cuts", std::string("ab\0cd", 5), 5, 6, BodyForm::kRaw, "ab", 5},
      {"zero limit, empty body", "", 0, 0, BodyForm::kRaw, "", 0},
      {"zero limit, one byte", "a", 1, 0, BodyForm::kRaw, std::nullopt, 1},
      {"line ends count as stored", "a\nb\nc\n", 9, 6, BodyForm::kCrLf, std::nullopt, 6},
      {"line ends within", "a\nb", 4, 6, BodyForm::kCrLf, "a\r\nb", 3},
  };
  for (std::size_t chunk : {1u, 0u}) {
    for (const Row& row : rows) {
      StringSource source(row.in, chunk);
      EXPECT_EQ(ReadBodyWithin(source, row.count, row.form, row.limit), row.out) << row.label;
      EXPECT_LE(source.consumed(), row.consumed) << row.label;
    }
  }
}

// Whether the body was taken whole: fewer bytes than announced, because the input ended or
// because line feeds stored as CR LF filled the count first, make a cut body.
TEST(ReadBodyTest, TellsACutBody) {
  struct Row {
    const char* label;
    std::string in;
    std::int64_t count;
    BodyForm form;
    bool cut;
  } rows[] = {
      {"control: whole", "abcdef", 6, BodyForm::kRaw, false},
      {"control: CR LF whole", "a\r\nb", 4, BodyForm::kCrLf, false},
      {"ends early", "abc", 6, BodyForm::kRaw, true},
      {"ends early, CR LF form", "a\r\n", 6, BodyForm::kCrLf, true},
      {"bare line feeds fill the count", "a\nb\nc", 5, BodyForm::kCrLf, true},
      {"bare line feed as the last byte", "abc\n", 4, BodyForm::kCrLf, false},
      {"more than announced", "abcdef", 3, BodyForm::kRaw, false},
      {"nothing announced", "", 0, BodyForm::kRaw, false},
  };
  for (std::size_t chunk : {1u, 0u}) {
    for (const Row& row : rows) {
      StringSource source(row.in, chunk);
      bool cut = !row.cut;
      ASSERT_TRUE(ReadBodyWithin(source, row.count, row.form, 100, &cut)) << row.label;
      EXPECT_EQ(cut, row.cut) << row.label;
    }
  }
}

TEST(CountParametersTest, PairsAsTheParserMakesThem) {
  struct Row {
    const char* text;
    std::size_t count;
  } rows[] = {{"", 0},     {"a=1", 1},     {"a=1&b=2", 2}, {"flag&Project=x", 1},
              {"a=1&", 1}, {"a=1&b", 1},   {"=&=&=", 3},   {"a==b&c=d", 2},
              {"&&&", 0},  {"a=1&&b=2", 2}};
  for (const Row& row : rows) {
    EXPECT_EQ(CountParameters(row.text), row.count) << row.text;
    ParameterMap map;
    ParseParameters(row.text, map);
    EXPECT_LE(map.size(), row.count) << row.text;  // repeated names share one entry
  }
}

// Lists the pairs in the map's own order, so expected rows must follow it, as with &B before A.
// The WasRead check in ServerForm relies on Peek leaving a value unread.
std::vector<std::pair<std::string, std::string>> Dump(const ParameterMap& map) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [name, value] : map) pairs.emplace_back(name, value.Peek());
  return pairs;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(ParseParametersTest, ServerForm) {
  struct Row {
    std::string in;
    Pairs out;
  } rows[] = {
      {"Project=Cars&X=1", {{"PROJECT", "Cars"}, {"X", "1"}}},
      {"a+b=c+d%21", {{"A B", "c d!"}}},
      {"Key=1&key=2", {{"KEY", "2"}}},
      {"flag&Project=x", {{"FLAG&PROJECT", "x"}}},
      {"Project=", {{"PROJECT", ""}}},
      {"Project", {}},
      {"", {}},
      {"a=1&b", {{"A", "1"}}},
      {"a=1&&b=2", {{"&B", "2"}, {"A", "1"}}},
      {"x=a=b", {{"X", "a=b"}}},
      {"n%41me=%zz%", {{"NAME", "zz"}}},
      {"%5BPrice%5D=5&Model%20Name=x&%6dake=y",
       {{"MAKE", "y"}, {"MODEL NAME", "x"}, {"[PRICE]", "5"}}},
      {"RI_%5BPrice%5D=Very", {{"RI_[PRICE]", "Very"}}},
      {"v=%41%4a%4A&w=100%", {{"V", "AJJ"}, {"W", "100"}}},
      {"\xE4=\xE4", {{"\xE4", "\xE4"}}},
  };
  for (const Row& row : rows) {
    ParameterMap map;
    ParseParameters(row.in, map);
    EXPECT_EQ(Dump(map), row.out) << row.in;
    for (const auto& entry : map) EXPECT_FALSE(entry.second.WasRead());
  }
}

// Dir and dir become the same name DIR, so the later value x replaces the first. A plus sign still
// turns into a space in this form, but %41 and %2B stay three characters each.
TEST(ParseParametersTest, PublisherFormKeepsEscapes) {
  RawParameterMap map;
  ParseParameters("Dir=%41+b&dir=x&Data=a%2Bb", map);
  EXPECT_EQ(map, (RawParameterMap{{"DIR", "x"}, {"DATA", "a%2Bb"}}));
  RawParameterMap single;
  ParseParameters("name=%41 b+c", single);
  EXPECT_EQ(single.at("NAME"), "%41 b c");
}

// "%%41" gives "%41": the first '%' is dropped, the second is kept as an ordinary character, and
// decoding does not go back to it. For "a%00b" both forms must end the text at the decoded NUL.
TEST(UrlDecodeTest, Table) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"plain", "plain"}, {"%41%4a%4A", "AJJ"}, {"100%", "100"}, {"%", ""},
      {"a%%b", "a%b"},    {"%zz", "zz"},        {"a+b", "a b"},  {"%4", "4"},
      {"%2B", "+"},       {"%e9", "\xE9"},      {"a%00b", "a"},  {"%%41", "%41"},
  };
  for (const Row& row : rows) {
    std::string text = row.in;
    UrlDecode(text);
    EXPECT_EQ(text, row.out) << row.in;
    // The buffer form writes in place and finds its end by the NUL, so it gets a writable copy
    // with that byte added.
    std::vector<char> buffer(row.in.begin(), row.in.end());
    buffer.push_back('\0');
    UrlDecode(buffer.data());
    EXPECT_EQ(std::string(buffer.data()), row.out) << row.in;
  }
}

// For example, 4a is 4 * 16 + 10 = 74, and fF mixes the cases to reach the top value 15 * 16 + 15
// = 255.
TEST(UrlDecodeTest, HexPairValue) {
  EXPECT_EQ(HexPairValue("00"), 0);
  EXPECT_EQ(HexPairValue("fF"), 255);
  EXPECT_EQ(HexPairValue("4a"), 0x4a);
  EXPECT_EQ(HexPairValue("A0"), 0xa0);
}

// Each '%' followed by another is dropped and the second one kept, so 1048576 signs shrink to
// 524288.
TEST(ParseParametersTest, LongAndBrokenInputStaysBounded) {
  std::string query = "v=" + std::string(1 << 20, '%');
  ParameterMap map;
  ParseParameters(query, map);
  EXPECT_EQ(map.at("V").Peek(), std::string((1 << 20) / 2, '%'));
}

// The samples hold the characters that decoding changes. A '+' or '%' that UrlEncode left alone
// would come back as a space or vanish, and "%41" would return as A.
TEST(UrlEncodeTest, DecodingGivesTheTextBack) {
  for (std::string original : {"a b+x%y", "<tag> & \"q\" ~100%", "%41"}) {
    std::string text = original;
    UrlEncode(text);
    UrlDecode(text);
    EXPECT_EQ(text, original);
  }
}

}  // namespace
}  // namespace zelto
