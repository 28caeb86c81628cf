/*
 * Pins the exact output of the text operations, mostly as tables of input and expected text. The
 * two encoder tables run nearly the same inputs, so that their rows show where UrlEncode and
 * EncodeLinkPiece part. Functions that work in place get a copy of the row's input, which leaves
 * the original for the failure message.
 */
#include "text/encodings.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

// In "a b+x%y" the blank turns into '+' while a real '+' turns into "%2b", so the two stay
// distinct.
TEST(UrlEncodeTest, Table) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"plain-Text_1.2", "plain-Text_1.2"},
      {"a b+x%y", "a+b%2bx%%y"},
      {"x=1&y=2", "x=1&y=2"},
      {"/:;?@!$()*,", "/:;?@!$()*,"},
      {"\"#'+<>[\\]^`{|}~", "%22%23%27%2b%3c%3e%5b%5c%5d%5e%60%7b%7c%7d%7e"},
      {"\xE9\x01\x7F", "\xE9\x01\x7F"},
      {"", ""},
  };
  for (Row& row : rows) {
    std::string text = row.in;
    UrlEncode(text);
    EXPECT_EQ(text, row.out) << row.in;
  }
}

// A link piece is UrlEncode's text but for the bytes that would not arrive as one piece: the
// separators, the percent sign and bytes from 0x80 up.
TEST(EncodeLinkPieceTest, Table) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"plain-Text_1.2", "plain-Text_1.2"},
      {"a b+x%y", "a+b%2bx%25y"},
      {"x=1&y=2", "x%3d1%26y%3d2"},
      {"/:;?@!$()*,", "/:;?@!$()*,"},
      {"\"#'+<>[\\]^`{|}~", "%22%23%27%2b%3c%3e%5b%5c%5d%5e%60%7b%7c%7d%7e"},
      {"\xE9\x01\x7F\xFF", "%e9\x01\x7F%ff"},
      {"", ""},
  };
  for (Row& row : rows) EXPECT_EQ(EncodeLinkPiece(row.in), row.out) << row.in;
}

// The '&' in the second text stays as it is, unlike in HtmlEscape.
TEST(QuoteEscapeTest, OnlyDoubleQuotes) {
  EXPECT_EQ(QuoteEscape("say \"hi\" <b>"), "say &quot;hi&quot; <b>");
  std::string text = "\"&\"";
  QuoteEscapeInPlace(text);
  EXPECT_EQ(text, "&quot;&&quot;");
}

// Each input character is escaped once: the '&' of a new entity is not escaped again.
TEST(HtmlEscapeTest, EscapesMarkupCharacters) {
  EXPECT_EQ(HtmlEscape("plain"), "plain");
  EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

// An unclosed '{' keeps decoding on to the end of the text, and "&QUOT;" shows that the match is
// exact in case.
TEST(UnescapeTagTextTest, OnlyInsideBraces) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"&quot;a&quot; {Zelto Column Name=&quot;A%20B&quot;}",
       "&quot;a&quot; {Zelto Column Name=\"A B\"}"},
      {"%20{%20}%20", "%20{ }%20"},
      {"{&QUOT;%2a}", "{&QUOT;%2a}"},
      {"{unclosed &quot;", "{unclosed \""},
      {"}&quot;{", "}&quot;{"},
  };
  for (Row& row : rows) {
    std::string text = row.in;
    UnescapeTagText(text);
    EXPECT_EQ(text, row.out) << row.in;
  }
}

TEST(RewriteEachNulFreeStretchTest, EachStretchOnItsOwnAndTheNulBytesKept) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after a \0, where a plain literal would end at the first one.
  struct Row {
    std::string in, out;
  } rows[] = {
      {"{&quot;}", "{\"}"},
      {""s, ""s},
      {"{&quot;\0&quot;}"s, "{\"\0&quot;}"s},  // the brace does not reach past the NUL
      {"\0{&quot;}\0"s, "\0{\"}\0"s},
      {"\0\0"s, "\0\0"s},
  };
  for (Row& row : rows) {
    std::string text = row.in;
    // The parameter type picks the char* overload of UnescapeTagText.
    RewriteEachNulFreeStretch(text, &UnescapeTagText);
    EXPECT_EQ(text, row.out) << row.in;
  }
}

// Rows cover a separator on neither side, on one and on both, and an empty directory, which adds
// none.
TEST(JoinPathTest, Table) {
  struct Row {
    const char* dir;
    const char* name;
    const char* out;
  } rows[] = {
      {"/srv/web", "x.gif", "/srv/web\\x.gif"},
      {"/srv/web//", "x.gif", "/srv/web/x.gif"},
      {"/ZeltoGraphics/", "/x.gif", "/ZeltoGraphics/x.gif"},
      {"/ZeltoGraphics", "x.gif", "/ZeltoGraphics\\x.gif"},
      {"", "x.gif", "x.gif"},
      {"/", "/x.gif", "/x.gif"},
      {"D:\\zelto\\", "Cars", "D:\\zelto\\Cars"},
      {"dir", "\\name", "dir\\name"},
      {"dir", "", "dir\\"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(JoinPath(row.dir, row.name), row.out) << row.dir << " + " << row.name;
  }
}

// Neighbouring matches each give a blank; runs are not merged.
TEST(ReplaceCharTest, ReplacesEveryOccurrence) {
  std::string text = "a>b>>c";
  ReplaceChar(text, '>', ' ');
  EXPECT_EQ(text, "a b  c");
}

}  // namespace
}  // namespace zelto
