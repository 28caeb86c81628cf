/*
 * Checks the scanner through tables and through short walks in which a call starts where the one
 * before left the cursor, so the order of the expectations matters. The substitution tests build a
 * parameter map, run the replacement and look at what it leaves behind: the rebuilt text, the
 * count, the cursor, the read marks and the list of pieces.
 */
#include "text/template_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelto {
namespace {

// All tokens of a text, "|"-joined, with "<none>" once nothing is left.
std::string AllTokens(TemplateText& text, std::string_view delimiters, std::string_view quotes) {
  std::string out;
  while (auto token = text.NextToken(delimiters, quotes)) out += *token + "|";
  return out + "<none>";
}

TEST(TemplateTextTest, NextTokenTable) {
  struct Case {
    const char* label;
    const char* text;
    const char* quotes;
    const char* expected;
  } cases[] = {
      {"quoted value", "Name=\"Unit Cost\" x", "'\"", "Name|Unit Cost|x|<none>"},
      {"no quotes given", "Name=\"Unit Cost\" x", "", "Name|\"Unit|Cost\"|x|<none>"},
      {"apostrophes", "a='b c'", "'\"", "a|b c|<none>"},
      {"unclosed quote runs to delimiter", "a=\"b c", "'\"", "a|\"b|c|<none>"},
      {"leading and trailing delimiters", " \t\r\n x \n", "", "x|<none>"},
      {"empty quoted token", "a='' b", "'\"", "a||b|<none>"},
      {"only delimiters", " = = ", "", "<none>"},
      {"empty", "", "", "<none>"},
  };
  for (const Case& c : cases) {
    TemplateText text(c.text);
    EXPECT_EQ(AllTokens(text, kTagDelimiters, c.quotes), c.expected) << c.label;
  }
}

TEST(TemplateTextTest, NextChunkPassesDelimiterEvenForEmptyChunk) {
  // The braces stand at offsets 2, 3, 4 and 6. The first call leaves the cursor at 3, the empty
  // tag moves it to 4 and the empty text to 5.
  TemplateText text("ab{}{c}d");
  EXPECT_EQ(text.NextChunk("{"), "ab");
  EXPECT_EQ(text.NextChunk("}"), std::nullopt);  // empty tag: none, but the '}' is passed
  EXPECT_EQ(text.CursorOffset(), 4u);
  EXPECT_EQ(text.NextChunk("{"), std::nullopt);  // empty text before the next tag
  EXPECT_EQ(text.NextChunk("}"), "c");
  EXPECT_EQ(text.NextChunk("{"), "d");
  EXPECT_TRUE(text.AtEnd());
  EXPECT_EQ(text.NextChunk("{"), std::nullopt);
}

TEST(TemplateTextTest, ParseTagParameters) {
  TemplateText tag("Column Name=Price Format=Currency Extra");
  // The tag's own word has to be read first. Left in place it would shift every pair: COLUMN would
  // get "Name", PRICE "Format" and CURRENCY "Extra".
  EXPECT_EQ(tag.NextToken(kTagDelimiters), "Column");
  EXPECT_EQ(tag.ParseTagParameters(), 2);
  EXPECT_EQ(tag.PeekParameter("name"), "Price");
  EXPECT_EQ(tag.PeekParameter("FORMAT"), "Currency");
  EXPECT_EQ(tag.TagParameters().size(), 2u);  // "Extra" has no value and is dropped
  EXPECT_EQ(tag.PeekParameter("EXTRA"), "");

  TemplateText quoted("a=1 Title='Unit Cost' A=2 b=\"x=y\"");
  // Four values are stored under three names, since A=2 replaces a=1 and both count.
  EXPECT_EQ(quoted.ParseTagParameters(), 4);
  EXPECT_EQ(quoted.PeekParameter("A"), "2");  // later duplicate wins
  EXPECT_EQ(quoted.PeekParameter("TITLE"), "Unit Cost");
  EXPECT_EQ(quoted.TakeParameter("title"), "Unit Cost");
  EXPECT_EQ(quoted.PeekParameter("TITLE"), "");
  // TITLE is gone because it was taken. The value of B is written without its quotes, which had
  // let the = into it.
  EXPECT_EQ(quoted.RemainingParameters('=', ' '), "A=2 B=x=y");
}

TEST(TemplateTextTest, TakeParameterKeepsEmptyValue) {
  TemplateText tag("Link='' Grey=x");
  // The quotes give Link an empty value; in "Link= Grey=x" the word Grey would have become its
  // value.
  tag.ParseTagParameters();
  EXPECT_EQ(tag.TakeParameter("LINK"), "");
  EXPECT_EQ(tag.RemainingParameters(), "GREY=x LINK=");
}

TEST(TemplateTextTest, MarkAndRewind) {
  TemplateText text("head{Detail}body{End}tail");
  text.NextChunk("{");
  text.NextChunk("}");
  // Remembers offset 12, just after "{Detail}". The two reads that follow move on to "tail", and
  // Rewind undoes both.
  text.MarkPosition();
  EXPECT_EQ(text.NextChunk("{"), "body");
  EXPECT_EQ(text.NextChunk("}"), "End");
  text.Rewind();
  EXPECT_EQ(text.NextChunk("{"), "body");
}

ParameterMap Params(std::initializer_list<std::pair<const char*, const char*>> entries) {
  ParameterMap map;
  for (const auto& [name, value] : entries) map.emplace(name, CFormValue(value));
  return map;
}

TEST(TemplateTextTest, SubstituteParametersTable) {
  struct Case {
    const char* label;
    const char* text;
    bool keepEmpty;
    const char* expected;
    int count;
  } cases[] = {
      {"control: lower-case name", "a ^color^ b", false, "a red b", 1},
      {"empty kept", "a ^EMPTY^ b", true, "a  b", 1},
      {"empty not kept", "a ^EMPTY^ b", false, "a ^EMPTY^ b", 0},
      {"unknown name", "x ^NOSUCH^ y", false, "x ^NOSUCH^ y", 0},
      {"two markers", "^COLOR^/^SIZE^", false, "red/10", 2},
      {"unknown then known", "^NOSUCH^COLOR^", false, "^NOSUCHred", 1},
      {"lone caret", "5 ^ 3", false, "5 ^ 3", 0},
      {"caret at end", "a ^", false, "a ^", 0},
      {"no markers", "plain", false, "plain", 0},
      {"double caret is no escape", "a^^COLOR^", false, "a^red", 1},
      {"double caret at start stays", "^^x", false, "^^x", 0},
      {"unknown marker at the end comes back whole", "z=^NOSUCH^", false, "z=^NOSUCH^", 0},
      {"empty text", "", false, "", 0},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because a substitution marks values as read and so changes the
    // map.
    ParameterMap params = Params({{"COLOR", "red"}, {"SIZE", "10"}, {"EMPTY", ""}});
    TemplateText text(c.text);
    EXPECT_EQ(text.SubstituteParameters(params, '^', c.keepEmpty), c.count) << c.label;
    // In "a^^COLOR^" the first marker is followed by an empty name and comes back as text, then
    // the second opens COLOR: "a^" and "red".
    EXPECT_EQ(text.Text(), c.expected) << c.label;
    EXPECT_EQ(text.CursorOffset(), 0u) << c.label;
  }
}

TEST(TemplateTextTest, SubstitutionMarksValuesRead) {
  ParameterMap params = Params({{"COLOR", "red"}, {"OTHER", "x"}});
  TemplateText text("^COLOR^");
  text.SubstituteParameters(params, '^', false);
  EXPECT_TRUE(params.at("COLOR").WasRead());
  EXPECT_FALSE(params.at("OTHER").WasRead());
}

TEST(TemplateTextTest, FilterRewritesOrRefusesAndReportsPieces) {
  ParameterMap params = Params({{"A", "1"}, {"B", "bad"}});
  TemplateText text("x=^A^ y=^B^ z=^C^");
  std::vector<SubstitutionPiece> pieces;
  int count = text.SubstituteParameters(
      params, '^', false,
      [](const std::vector<SubstitutionPiece>&, std::string_view name,
         std::string_view value) -> std::optional<std::string> {
        // A refusal drops the markers too, so "y=^B^" becomes "y=". C does not get here, as it is
        // not in the map.
        if (name == "B") return std::nullopt;
        return "<" + std::string(value) + ">";
      },
      &pieces);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(text.Text(), "x=<1> y= z=^C^");
  std::string kinds;
  // Picks the letter by the enumerator's value, so it relies on the order kText, kValue, kRefused.
  for (const auto& piece : pieces) kinds += "TVR"[piece.kind];
  // Text, the value of A, text, the refused B, then " z=", "^", "C" and "^": a marker that is not
  // replaced comes back in separate text pieces.
  EXPECT_EQ(kinds, "TVTRTTTT");
}

}  // namespace
}  // namespace zelto
