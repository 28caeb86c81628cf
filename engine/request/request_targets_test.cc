/*
 * Runs the search-field code against a small in-memory project and compares the columns and
 * notices it leaves behind. The fixture builds the project, turns pairs of field name and value
 * into request parameters and applies them at once, so most tests only construct it and look at
 * the result. Tests that need a different project setting change a column afterwards and apply the
 * fields a second time. Tables of cases cover weights, targets, notices and operators, with a new
 * fixture for each row so that nothing carries over.
 */
#include "engine/request/request_targets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cgi/server_request.h"
#include "model/histogram.h"
#include "model/project_fixtures.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "tests/support/time_zone.h"
#include "text/comma_locale_guard.h"

namespace zelto {
namespace {

// The kind "Target is Best" and the weight 8 are the starting values that tests compare with when
// a field is absent or its word is unknown.
std::shared_ptr<CZeltoColumn> Column(const char* name, const char* type, const char* format = "") {
  return testing::TestColumn({.name = name,
                              .heading = "",
                              .dataTypeName = type,
                              .targetKindName = "Target is Best",
                              .formatName = format,
                              .importance = 8});
}

// A request over a project with the rank column and the columns Price (numeric, minimum 5,
// maximum 250), Rate (numeric, Percent), Cost (numeric, Currency), Make (text), Colour (text
// with a value map holding "Dark Blue" and "Red"), Listed (date), Opens (time), Seen (date and
// time) and City (part of text, heading "Town", a whole histogram of "Seattle" and "Portland").
struct Fixture {
  CServerRequest request;
  // Points at the project that the request holds, so it must not be used once the request has let
  // go of it.
  CR7zeltoDoc* doc = nullptr;

  explicit Fixture(std::initializer_list<std::pair<const char*, const char*>> fields) {
    auto project = std::make_unique<CR7zeltoDoc>();
    // Fills index 0, the rank column, which the code under test skips. Without it Price would be
    // skipped instead.
    project->grid.columns.push_back(std::make_shared<CZeltoColumn>());
    auto price = Column("Price", "NUMERIC", "General Number");
    // These bounds are what "min" and "max" turn into, as the texts "5" and "250".
    price->minimum.setNumber(5);
    price->maximum.setNumber(250);
    project->grid.columns.push_back(price);
    project->grid.columns.push_back(Column("Rate", "Numeric", "Percent"));
    project->grid.columns.push_back(Column("Cost", "NUMERIC", "Currency"));
    project->grid.columns.push_back(Column("Make", "TEXT"));
    auto colour = Column("Colour", "TEXT");
    // The plus-for-space matching is tried only on a column whose map name is not empty, so the
    // entries alone would not be enough.
    colour->valueMapName = "colours.zlm";
    colour->icons.insert(MapPoint{"Dark Blue", 1, 2, 0});
    colour->icons.insert(MapPoint{"Red", 3, 4, 0});
    project->grid.columns.push_back(colour);
    project->grid.columns.push_back(Column("Listed", "DATE"));
    project->grid.columns.push_back(Column("Opens", "TIME"));
    project->grid.columns.push_back(Column("Seen", "DATETIME"));
    auto city = testing::TestColumn({.name = "City",
                                     .heading = "Town",
                                     .dataTypeName = "TEXT",
                                     .targetKindName = "SUB STRING LOOKUP",
                                     .importance = 8});
    city->histogram = std::make_unique<CZHistogram>();
    // Each bucket holds a single value, its low and high ends being equal, so the histogram lists
    // exactly which texts occur. That is how "Seatle" can be reported as contained in no row while
    // "seat" passes without a notice.
    for (const char* value : {"Seattle", "Portland"}) {
      auto bucket = std::make_unique<CZBucket>();
      bucket->sqlType = 12;
      bucket->low = SCValue(std::string(value));
      bucket->high = SCValue(std::string(value));
      bucket->rowCount = 1;
      city->histogram->buckets.push_back(std::move(bucket));
    }
    project->grid.columns.push_back(std::move(city));
    doc = project.get();
    request.project = Own(std::move(project));
    // Field names must be given in upper case, since the code looks them up by the upper-cased
    // column name.
    for (const auto& [name, value] : fields) request.parameters.emplace(name, CFormValue(value));
    // The fields have already been applied when the constructor returns. A column changed later
    // shows the effect of a field only after another call.
    ApplyRequestTargets(request);
  }
  CZeltoColumn& column(const char* name) {
    for (std::size_t i = 1; i < doc->columnCount(); ++i) {
      if (doc->column(i).name == name) return doc->column(i);
    }
    // A mistyped column name stops the test here instead of letting it check the wrong column.
    throw std::runtime_error("no column");
  }
};

TEST(RequestTargetsTest, NoFieldsLeavesProjectSettingsAndNoTargets) {
  Fixture f({});
  f.column("Make").importance = 0;  // as a project would hold it, applied again below
  f.column("Make").targetText = "stale";
  // The second run has to replace the weight 0 by 8 and drop the leftover target, though no field
  // mentions the column.
  ApplyRequestTargets(f.request);
  EXPECT_EQ(f.column("Make").importance, 8);
  EXPECT_EQ(f.column("Make").targetText, "");
  EXPECT_EQ(f.column("Price").targetKindName, "Target is Best");
  EXPECT_FALSE(f.request.anyTargetGiven);
}

// The expected figures are what the column stores, not what the field function returns. For "101"
// the function returns 101 and the column ends up with 0, as it does for "65534"; "65535" is
// already turned into 8 by the function, and so is stored as 8.
TEST(RequestTargetsTest, ImportanceFieldTable) {
  struct Case {
    const char* value;
    int importance;
  } cases[] = {
      {"Very", 16},
      {"most", 32},
      {"LEAST", 1},
      {"Little", 4},
      {"Some", 8},
      {"20", 20},
      {"20abc", 20},
      {"100", 100},
      {"101", 0},
      {"200", 0},
      {"65534", 0},
      {"65535", 8},
      {"99999999999999999999", 8},
      {"0", 8},
      {"x", 8},
      {"", 8},
      {" 5", 8},
      {"-3", 8},
  };
  for (const Case& c : cases) {
    Fixture f({{"RI_PRICE", c.value}});
    EXPECT_EQ(f.column("Price").importance, c.importance) << "RI_PRICE=" << c.value;
  }
}

TEST(RequestTargetsTest, TargetTable) {
  struct Case {
    const char* column;
    const char* value;
    const char* target;
    // The last of these expects the request's target-given flag, which stays 0 for an empty field,
    // for "(None)" and for a refused target.
    int isMin, isMax, given;
    const char* notice;  // the kind word of the one notice, "" for none
  } cases[] = {
      {"Price", "120", "120", 0, 0, 1, ""},
      {"Price", "(None)", "", 0, 0, 0, ""},
      // not "(None)", and no number: left out with a notice
      {"Price", "(none)", "", 0, 0, 0, "not-a-number"},
      {"Price", "", "", 0, 0, 0, ""},
      {"Price", "Minimum", "5", 1, 0, 1, ""},
      {"Price", "MAX", "250", 0, 1, 1, ""},
      {"Price", "min or max", "5", 1, 0, 1, ""},  // "min" is looked for first
      {"Price", "ABC", "", 0, 0, 0, "not-a-number"},
      // numeric targets are lower-cased; only the 12 is searched with
      {"Price", "12ABC", "12abc", 0, 0, 1, "read-as-number"},
      {"Rate", "50", "0.500000", 0, 0, 1, ""},
      {"Rate", "50%", "0.500000", 0, 0, 1, ""},
      {"Rate", "50 per cent", "0.500000", 0, 0, 1, "read-as-number"},
      {"Cost", "(1,200)", "-1,200", 0, 0, 1, ""},
      {"Cost", "1,200", "1,200", 0, 0, 1, ""},
      {"Cost", ")5(", ")5(", 0, 0, 1, ""},    // ')' before '(' is a plain value
      {"Make", "Ford", "Ford", 0, 0, 1, ""},  // text targets keep their case
      {"Colour", "Dark+Blue", "Dark Blue", 0, 0, 1, ""},
      {"Colour", "Green", "Green", 0, 0, 1, ""},
  };
  for (const Case& c : cases) {
    std::string field = c.column;
    // Turns the column name into its field name, "Price" into "PRICE", so that a row needs to name
    // the column only once.
    for (char& ch : field) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Fixture f({{field.c_str(), c.value}});
    CZeltoColumn& column = f.column(c.column);
    std::string label = field + "=" + c.value;
    EXPECT_EQ(column.targetText, c.target) << label;
    EXPECT_EQ(column.targetIsMinimum, c.isMin) << label;
    EXPECT_EQ(column.targetIsMaximum, c.isMax) << label;
    EXPECT_EQ(f.request.anyTargetGiven, c.given != 0) << label;
    if (*c.notice == '\0') {
      EXPECT_TRUE(f.request.targetNotices.empty()) << label;
    } else {
      // A fatal check, because the next line reads the first notice and must not run on an empty
      // list.
      ASSERT_EQ(f.request.targetNotices.size(), 1u) << label;
      EXPECT_EQ(NoticeKindWord(f.request.targetNotices[0].kind), c.notice) << label;
    }
  }
}

// A target that the search reads otherwise than it is written says how it was read, or which
// form its column reads; a target read as written says nothing.
TEST(RequestTargetsTest, MisreadTargetsAreNamed) {
  // Fixes the time zone so that the date and time rows do not depend on the machine's setting.
  testing::ScopedTimeZone zone("UTC");
  // The rows follow the target through its conversion. "(12k)" in Cost first becomes "-12k" and is
  // then read as -12. "$50" in Rate is read as 0, since a percent target is converted from the
  // text as written, without removing the currency sign, whereas "$9,000" in Price raises no
  // notice.
  struct Case {
    const char* field;
    const char* value;
    const char* notice;  // the notice as plain text, "" for none
  } cases[] = {
      {"PRICE", "9000", ""},
      {"PRICE", "$9,000", ""},
      {"PRICE", " 9000 ", ""},
      {"PRICE", "1e3", ""},
      {"PRICE", "9k", "Price: \"9k\" was read as 9: only the number at its start counts."},
      {"PRICE", "9 000", "Price: \"9 000\" was read as 9: only the number at its start counts."},
      {"PRICE", "9000-12000",
       "Price: \"9000-12000\" was read as 9000: only the number at its start counts."},
      {"COST", "(12k)", "Cost: \"(12k)\" was read as -12: only the number at its start counts."},
      {"RATE", "$50", "Rate: \"$50\" was read as 0: only the number at its start counts."},
      {"LISTED", "7/15/2014", ""},
      {"LISTED", "2014-07-15", ""},
      {"LISTED", "7/15/2014 10:30", ""},
      {"LISTED", "15/07/2014",
       "Listed: \"15/07/2014\" does not read as a date: write month/day/year (7/15/2014) or "
       "year-month-day (2014-07-15)."},
      {"LISTED", "July 15, 2014",
       "Listed: \"July 15, 2014\" does not read as a date: write month/day/year (7/15/2014) or "
       "year-month-day (2014-07-15)."},
      {"LISTED", "10:30",
       "Listed: \"10:30\" does not read as a date: write month/day/year (7/15/2014) or "
       "year-month-day (2014-07-15)."},
      {"LISTED", "7/15/14",
       "Listed: \"7/15/14\" was read as 7/15/1914: a two-digit year is one of the 1900s."},
      {"OPENS", "14:30", ""},
      {"OPENS", "2pm", "Opens: \"2pm\" does not read as a time: write hour:minute (14:30)."},
      {"SEEN", "7/15/2014 14:30", ""},
      {"SEEN", "2014-07-15T14:30", ""},
      {"SEEN", "14:30", ""},  // a time alone is a time of any day
      {"SEEN", "15/07/2014 14:30",
       "Seen: \"15/07/2014 14:30\" does not read as a date: write month/day/year (7/15/2014) or "
       "year-month-day (2014-07-15), a time after it if you like (7/15/2014 14:30)."},
      {"CITY", "seat", ""},
      {"CITY", "Seatle", "Town: no row contains \"Seatle\". Did you mean Seattle?"},
      {"MAKE", "Anything", ""},  // no histogram: nothing known before the search
  };
  for (const Case& c : cases) {
    Fixture f({{c.field, c.value}});
    const std::string label = std::string(c.field) + "=" + c.value;
    if (*c.notice == '\0') {
      // Prints each unexpected notice in full, which tells more on failure than a count would.
      for (const TargetNotice& notice : f.request.targetNotices) {
        ADD_FAILURE() << label << ": " << NoticeText(notice);
      }
    } else {
      ASSERT_EQ(f.request.targetNotices.size(), 1u) << label;
      EXPECT_EQ(NoticeText(f.request.targetNotices[0]), c.notice) << label;
      // The field name stays that of the request, "CITY", even where the notice text shows the
      // column's heading, "Town".
      EXPECT_EQ(f.request.targetNotices[0].fieldName, c.field) << label;
    }
    // Holds for rows with a notice too: these notices explain a reading but keep the target,
    // unlike the not-a-number notice, which withholds it.
    EXPECT_TRUE(f.request.anyTargetGiven) << label;  // read, so searched with
  }
}

// A row of targets reads the same when LC_NUMERIC has a decimal comma: the percent target is
// written with a point, a "2.5" exponent is two and a half.
TEST(RequestTargetsTest, CommaLocaleChangesNoTarget) {
  CommaLocaleGuard guard;
  // The guard needs an installed locale with a decimal comma; without one the test could prove
  // nothing, so it is skipped rather than passed.
  if (!guard.active()) GTEST_SKIP() << "no comma locale on this system";
  Fixture f({{"PRICE", "1.5e2"},
             {"RATE", "12.5"},
             {"COST", "(7.25)"},
             {"FF_PRICE", "2.5"},
             {"FF_RATE", "1e1"}});
  EXPECT_EQ(f.column("Price").targetText, "1.5e2");
  // Covers reading and writing at once: 12.5 * 0.01 gives 0.125, printed with six decimals.
  // Reading by the locale would stop at the point and see 12, and printing by it would put a comma
  // in the result.
  EXPECT_EQ(f.column("Rate").targetText, "0.125000");
  EXPECT_EQ(f.column("Cost").targetText, "-7.25");
  EXPECT_DOUBLE_EQ(f.column("Price").exponent, 2.5);
  EXPECT_DOUBLE_EQ(f.column("Rate").exponent, 10.0);
}

// An unknown kind word leaves the project's kind alone, while an unusable exponent does not leave
// the exponent alone: "" and "nan" are both passed on as 0, and the column then holds 0.1, the
// same as for "0.01". In "$(1,5)" the sign, brackets and comma are stripped, leaving 15.
TEST(RequestTargetsTest, KindAndExponentFields) {
  Fixture f({{"MM_PRICE", "more"},
             {"MM_RATE", "Less"},
             {"MM_COST", "sideways"},
             {"FF_PRICE", "0.01"},
             {"FF_RATE", "$(1,5)"},
             {"FF_COST", ""},
             {"FF_MAKE", "nan"}});
  EXPECT_EQ(f.column("Price").targetKindName, "More is Best");
  EXPECT_EQ(f.column("Rate").targetKindName, "Less is Best");
  EXPECT_EQ(f.column("Cost").targetKindName, "Target is Best");
  EXPECT_DOUBLE_EQ(f.column("Price").exponent, 0.1);
  EXPECT_DOUBLE_EQ(f.column("Rate").exponent, 15.0);
  EXPECT_DOUBLE_EQ(f.column("Cost").exponent, 0.1);
  EXPECT_DOUBLE_EQ(f.column("Make").exponent, 0.1);
}

// Names match in any letter case but only as a whole, so "GREATER" is not taken for "GREATERTHAN".
// A refused value leaves both the flag and the code at 0, which is why the "EQUAL" row, also code
// 0, relies on the flag to differ.
TEST(RequestTargetsTest, OperatorTable) {
  struct Case {
    const char* value;
    int set, code;
  } cases[] = {
      {"EQUAL", 1, 0}, {"notequal", 1, 1}, {"GreaterThan", 1, 2},
      {"3", 1, 3},     {"LESSTHAN", 1, 4}, {"5", 1, 5},
      {"6", 0, 0},     {"GREATER", 0, 0},  {"1; DROP TABLE x", 0, 0},
  };
  for (const Case& c : cases) {
    Fixture f({{"MU_PRICE", c.value}});
    EXPECT_EQ(f.column("Price").operatorSet, c.set) << c.value;
    EXPECT_EQ(f.column("Price").operatorCode, c.code) << c.value;
  }
}

TEST(RequestTargetsTest, BestOfIsTakenOnceAndExcludesOperators) {
  // Make stands before Colour in the project, and that order, not the order of the fields, decides
  // which column takes best-of.
  Fixture f({{"BO_MAKE", "TRUE"}, {"BO_COLOUR", "1"}});
  EXPECT_EQ(f.column("Make").bestOf, 1);
  EXPECT_EQ(f.column("Colour").bestOf, 0);

  // A column the project marks best-of ignores an operator; a column with an operator ignores
  // a best-of field, which is then still free for a later column.
  Fixture g({});
  // Set after the fixture's own run, these stand for settings of the project that the second run
  // finds in place.
  g.column("Price").bestOf = 1;
  g.column("Rate").operatorSet = 1;
  g.column("Rate").operatorCode = 3;
  g.request.parameters.emplace("MU_PRICE", CFormValue("GREATERTHAN"));
  g.request.parameters.emplace("BO_RATE", CFormValue("true"));
  g.request.parameters.emplace("BO_MAKE", CFormValue("1"));
  g.request.parameters.emplace("BO_PRICE", CFormValue("FALSE"));
  ApplyRequestTargets(g.request);
  // Price was still best-of when its operator field was looked at, so the operator is ignored even
  // though "BO_PRICE" switches best-of off later in the same turn.
  EXPECT_EQ(g.column("Price").operatorSet, 0);
  EXPECT_EQ(g.column("Price").bestOf, 0);  // switched off by its field (Price comes first)
  EXPECT_EQ(g.column("Rate").bestOf, 0);
  // Neither the "FALSE" on Price nor the field passed over on Rate used up the single turn, so
  // Make can still take it.
  EXPECT_EQ(g.column("Make").bestOf, 1);
}

// A known column behind an unknown prefix and a plain name without a column must both stay unread,
// so the marks show which fields the search used.
TEST(RequestTargetsTest, FieldsReadAreMarkedAndOthersIgnored) {
  Fixture f({{"PRICE", "10"}, {"XX_PRICE", "1"}, {"WEIGHT", "3"}});
  EXPECT_TRUE(f.request.parameters.at("PRICE").WasRead());
  EXPECT_FALSE(f.request.parameters.at("XX_PRICE").WasRead());
  EXPECT_FALSE(f.request.parameters.at("WEIGHT").WasRead());
}

// The request holds no project at all, so the call must return before touching a column or setting
// the flag, even with a target field present.
TEST(RequestTargetsTest, NoProjectDoesNothing) {
  CServerRequest request;
  request.parameters.emplace("PRICE", CFormValue("1"));
  ApplyRequestTargets(request);
  EXPECT_FALSE(request.anyTargetGiven);
}

}  // namespace
}  // namespace zelto
