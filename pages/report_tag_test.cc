// Report tags read into their steps: keywords in any case, the two delimiter sets, quoted names,
// pairs after a column name, WIDTH, unknown words.
#include "pages/report_tag.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

// The steps as one line, e.g. "project[Cars/Cars|Id] next column[Price w0 f- p- a[] t[]]".
std::string Describe(const std::vector<ReportTagStep>& steps) {
  // Indexed by the numeric value of ReportLink, so the names must stay in the order of the
  // enumerators.
  static const char* const kLinks[] = {"next", "previous", "first", "last"};
  std::string out;
  for (const ReportTagStep& step : steps) {
    if (!out.empty()) out += ' ';
    switch (step.kind) {
      case ReportTagStep::kProject:
        out += "project[" + step.projectName + "|" + step.keyColumn + "]";
        break;
      case ReportTagStep::kProjectError:
        out += "error[" + step.projectName + "]";
        break;
      case ReportTagStep::kLink:
        out += kLinks[static_cast<int>(step.link)];
        break;
      case ReportTagStep::kColumn: {
        const ReportColumnRequest& c = step.column;
        // A dash marks an absent FORMAT or Precision, which keeps "p-" apart from a given "p0".
        // WIDTH is a plain int, so a missing width and one without digits both print as w0.
        out += "column[" + c.name + " w" + std::to_string(c.width) + " f" +
               (c.formatName ? *c.formatName : "-") + " p" +
               (c.precision ? std::to_string(*c.precision) : "-") + " a[" + c.altSrc + "] t[" +
               c.attributes + "]]";
        break;
      }
    }
  }
  return out;
}

// Each tag is parsed and flattened by Describe, so one string comparison checks the kind, the
// order and the fields of its steps.
TEST(ReportTagTest, TagTextsGiveTheirSteps) {
  struct Case {
    const char* tag;
    const char* steps;
  };
  // In the row with "data_x=a_b my_y=1" the first name is read whole as data_x and its value stops
  // at the underscore, giving a. The following words then pair up as b=my and y=1. A change of
  // delimiter set at any of these reads shifts the later pairs.
  const Case cases[] = {
      {"ZELTO Column=Price", "column[Price w0 f- p- a[] t[]]"},
      {"ZELTO_Column=Price", "column[Price w0 f- p- a[] t[]]"},
      {"zelto column price", "column[price w0 f- p- a[] t[]]"},
      {"ZELTO Column=Unit_Cost", "column[Unit_Cost w0 f- p- a[] t[]]"},
      {"ZELTO Column=\"Unit Cost\" FORMAT=\"Date & Time\"",
       "column[Unit Cost w0 fDate & Time p- a[] t[ FORMAT=Date & Time]]"},
      {"ZELTO Column=Photo WIDTH=120", "column[Photo w120 f- p- a[] t[ WIDTH=120]]"},
      {"ZELTO Column=Photo WIDTH=160 ALTSRC=/ZeltoGraphics/missing.gif border=0",
       "column[Photo w160 f- p- a[/ZeltoGraphics/missing.gif] t[ WIDTH=160 border=0]]"},
      // The first pair name keeps its underscores, later names and all values do not.
      {"ZELTO Column=Price data_x=a_b my_y=1", "column[Price w0 f- p- a[] t[ data_x=a b=my y=1]]"},
      {"ZELTO Column=Price Precision=3 format=Fixed",
       "column[Price w0 fFixed p3 a[] t[ Precision=3 format=Fixed]]"},
      {"ZELTO Column=Price WIDTH=abc", "column[Price w0 f- p- a[] t[ WIDTH=abc]]"},
      {"ZELTO Column=Price WIDTH", "column[Price w0 f- p- a[] t[]]"},  // no value: dropped
      {"ZELTO Column", "column[ w0 f- p- a[] t[]]"},
      // Column takes the rest of the tag.
      {"ZELTO Column=Price NEXT FIRST", "column[Price w0 f- p- a[] t[ NEXT=FIRST]]"},
      {"ZELTO NEXT", "next"},
      {"zelto previous", "previous"},
      {"ZELTO First", "first"},
      {"ZELTO LAST", "last"},
      {"ZELTO NEXT LAST", "next last"},
      {"ZELTO Project \"Cars/Cars\" KeyColumn Id", "project[Cars/Cars|Id]"},
      {"ZELTO Project=My_Cars KeyColumn=Car_Id", "project[My_Cars|Car_Id]"},
      {"ZELTO Project \"Cars Two\"", "project[Cars Two|]"},
      {"ZELTO Project Cars Id", "error[Cars]"},
      {"ZELTO Project Cars Id NEXT", "error[Cars] next"},
      {"ZELTO Project Cars KeyColumn Id Column=Make",
       "project[Cars|Id] column[Make w0 f- p- a[] t[]]"},
      {"ZELTO Other words", ""},
      {"ZELTO", ""},
  };
  // The tag text is printed on failure because the rows share one expectation and would otherwise
  // be hard to tell apart.
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(ParseReportTag(c.tag)), c.steps) << c.tag;
  }
}

// The accepted texts cover leading delimiters, either case, and a word ended by a space, an
// underscore, an equals sign or the end of the text. The refused ones are another word, a longer
// word, one cut short at four characters, and texts with no word at all.
TEST(ReportTagTest, TagsStartWithTheWordZelto) {
  EXPECT_TRUE(StartsReportTag("ZELTO NEXT}"));
  EXPECT_TRUE(StartsReportTag("ZELTO_Column=Price}"));
  EXPECT_TRUE(StartsReportTag("\r\n zelto=x"));
  EXPECT_TRUE(StartsReportTag("Zelto"));
  EXPECT_FALSE(StartsReportTag("Other}"));
  EXPECT_FALSE(StartsReportTag("ZELTOS NEXT}"));
  EXPECT_FALSE(StartsReportTag("ZELTO}"));  // the first word is "ZELTO}"
  EXPECT_FALSE(StartsReportTag("ZELT"));
  EXPECT_FALSE(StartsReportTag(" _ "));
  EXPECT_FALSE(StartsReportTag(""));
}

// Each end is handled on its own, so an unclosed quote still goes, while a quote inside the value
// stays.
TEST(ReportTagTest, ValuesLoseQuotesAtTheirEndsAndBlanks) {
  EXPECT_EQ(TrimReportValue("\"Cars\""), "Cars");
  EXPECT_EQ(TrimReportValue("  a b\t"), "a b");
  EXPECT_EQ(TrimReportValue("\"unclosed"), "unclosed");
  EXPECT_EQ(TrimReportValue("in\"side"), "in\"side");
  EXPECT_EQ(TrimReportValue(""), "");
}

}  // namespace
}  // namespace zelto
