/*
 * Checks how request values are written into a template, depending on where their markers stand.
 * Each test parses a query string, substitutes its values into a TemplateText, and compares the
 * rebuilt text and the refused offsets with what is expected. Nothing is rendered and no SQL runs.
 */
#include "pages/template_substitution.h"

#include <gtest/gtest.h>

#include <string>

#include "cgi/request_intake.h"

namespace zelto {
namespace {

// One row of the table: the input, the whole text expected after substitution, and how many values
// must be refused. The parameters are percent-encoded, so "%27" arrives as an apostrophe and "+"
// as a space.
struct Case {
  const char* label;
  const char* parameters;  // a query string
  const char* text;
  const char* expected;
  std::size_t refused;  // count of refused values
};

// The SQL rows show why the position matters: "1 OR 1=1" does not read as a number, so outside
// quotes it is refused. The parentheses around -3 matter because "a-" followed by "-3" would
// otherwise form "--", which starts a comment in SQL.
TEST(TemplateSubstitutionTest, ValuesAreWrittenByWhereTheyStand) {
  const Case cases[] = {
      {"plain value", "city=Rome", "a ^CITY^ b", "a Rome b", 0},
      {"missing parameter stays", "", "x ^NOSUCH^ y", "x ^NOSUCH^ y", 0},
      {"empty value is kept empty", "COLOR=", "a ^COLOR^ b", "a  b", 0},
      {"markup is escaped", "X=%3Cb%3E%26%22%27", "<p>^X^</p>", "<p>&lt;b&gt;&amp;&quot;&#39;</p>",
       0},
      {"braces cannot open a tag", "X=%7BZelto+Environment%7D", "^X^",
       "&#123;Zelto Environment&#125;", 0},
      {"inside another tag: escaped too", "X=a%22b", "{Zelto If ^X^}", "{Zelto If a&quot;b}", 0},
      {"tag word from a plain word", "W=Page", "{Zelto ^W^}", "{Zelto Page}", 0},
      {"tag word with more than a word is refused", "W=SQL+%22DROP", "{Zelto ^W^ x}", "{Zelto  x}",
       1},
      {"sql: quoted text doubles apostrophes", "X=O%27Hara", "{Zelto SQL \"UPDATE t SET a='^X^'\"}",
       "{Zelto SQL \"UPDATE t SET a='O''Hara'\"}", 0},
      {"sql: a number outside quotes", "N=12.5", "{Zelto SQL \"DELETE FROM t WHERE id=^N^\"}",
       "{Zelto SQL \"DELETE FROM t WHERE id=12.5\"}", 0},
      {"sql: a negative number in parentheses", "N=-3", "{Zelto SQL \"UPDATE t SET a=a-^N^\"}",
       "{Zelto SQL \"UPDATE t SET a=a-(-3)\"}", 0},
      {"sql: text outside quotes is refused", "N=1+OR+1%3D1",
       "{Zelto SQL \"DELETE FROM t WHERE id=^N^\"}", "{Zelto SQL \"DELETE FROM t WHERE id=\"}", 1},
      {"sql: a statement in apostrophes holds no literal", "N=1+OR+1%3D1",
       "{Zelto SQL 'DELETE FROM t WHERE id=^N^'}", "{Zelto SQL 'DELETE FROM t WHERE id='}", 1},
      {"sql: a double quote is refused", "X=a%22b", "{Zelto SQL \"UPDATE t SET a='^X^'\"}",
       "{Zelto SQL \"UPDATE t SET a=''\"}", 1},
      {"sql: braces are refused", "X=a%7Db", "{Zelto SQL \"UPDATE t SET a='^X^'\"}",
       "{Zelto SQL \"UPDATE t SET a=''\"}", 1},
      {"after the tag, text again", "X=%3C", "{Zelto SQL \"x\"} ^X^", "{Zelto SQL \"x\"} &lt;", 0},
  };
  for (const Case& c : cases) {
    // A new map for each row, so no parameter carries over into the next.
    ParameterMap parameters;
    ParseParameters(c.parameters, parameters);
    TemplateText text(c.text);
    std::vector<std::size_t> refused = SubstituteTemplateParameters(text, parameters);
    EXPECT_EQ(text.Text(), c.expected) << c.label;
    // The text alone cannot tell a refused value from an empty one, as both write nothing; the
    // count does.
    EXPECT_EQ(refused.size(), c.refused) << c.label;
  }
}

TEST(TemplateSubstitutionTest, RefusedValuesAreFoundByOffset) {
  ParameterMap parameters;
  ParseParameters("N=x", parameters);
  TemplateText text("ab{Zelto SQL \"id=^N^\"}");
  std::vector<std::size_t> refused = SubstituteTemplateParameters(text, parameters);
  ASSERT_EQ(refused.size(), 1u);
  // The marker leaves no text behind, so the offset is that of the closing quote: 17 in the
  // rebuilt text, counted from 0 and including the leading "ab".
  EXPECT_EQ(refused[0], text.Text().find("\"}"));
}

}  // namespace
}  // namespace zelto
