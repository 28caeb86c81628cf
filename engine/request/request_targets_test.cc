#include "engine/request/request_targets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cgi/server_request.h"
#include "model/project_fixtures.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "text/comma_locale_guard.h"

namespace zelto {
namespace {

std::shared_ptr<CZeltoColumn> Column(const char* name, const char* type, const char* format = "") {
  return testing::TestColumn({.name = name,
                              .heading = "",
                              .dataTypeName = type,
                              .targetKindName = "Target is Best",
                              .formatName = format,
                              .importance = 8});
}

// A request over a project with the rank column and the columns Price (numeric, minimum 5,
// maximum 250), Rate (numeric, Percent), Cost (numeric, Currency), Make (text) and Colour (text
// with a value map holding "Dark Blue" and "Red").
struct Fixture {
  CServerRequest request;
  CR7zeltoDoc* doc = nullptr;

  explicit Fixture(std::initializer_list<std::pair<const char*, const char*>> fields) {
    auto project = std::make_unique<CR7zeltoDoc>();
    project->grid.columns.push_back(std::make_shared<CZeltoColumn>());
    auto price = Column("Price", "NUMERIC", "General Number");
    price->minimum.setNumber(5);
    price->maximum.setNumber(250);
    project->grid.columns.push_back(price);
    project->grid.columns.push_back(Column("Rate", "Numeric", "Percent"));
    project->grid.columns.push_back(Column("Cost", "NUMERIC", "Currency"));
    project->grid.columns.push_back(Column("Make", "TEXT"));
    auto colour = Column("Colour", "TEXT");
    colour->valueMapName = "colours.zlm";
    colour->icons.insert(MapPoint{"Dark Blue", 1, 2, 0});
    colour->icons.insert(MapPoint{"Red", 3, 4, 0});
    project->grid.columns.push_back(colour);
    doc = project.get();
    request.project = Own(std::move(project));
    for (const auto& [name, value] : fields) request.parameters.emplace(name, CFormValue(value));
    ApplyRequestTargets(request);
  }
  CZeltoColumn& column(const char* name) {
    for (std::size_t i = 1; i < doc->columnCount(); ++i) {
      if (doc->column(i).name == name) return doc->column(i);
    }
    throw std::runtime_error("no column");
  }
};

TEST(RequestTargetsTest, NoFieldsLeavesProjectSettingsAndNoTargets) {
  Fixture f({});
  f.column("Make").importance = 0;  // as a project would hold it, applied again below
  f.column("Make").targetText = "stale";
  ApplyRequestTargets(f.request);
  EXPECT_EQ(f.column("Make").importance, 8);
  EXPECT_EQ(f.column("Make").targetText, "");
  EXPECT_EQ(f.column("Price").targetKindName, "Target is Best");
  EXPECT_FALSE(f.request.anyTargetGiven);
}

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
    int isMin, isMax, given;
  } cases[] = {
      {"Price", "120", "120", 0, 0, 1},
      {"Price", "(None)", "", 0, 0, 0},
      {"Price", "(none)", "", 0, 0, 0},  // not "(None)", and no number: left out with a notice
      {"Price", "", "", 0, 0, 0},
      {"Price", "Minimum", "5", 1, 0, 1},
      {"Price", "MAX", "250", 0, 1, 1},
      {"Price", "min or max", "5", 1, 0, 1},  // "min" is looked for first
      {"Price", "ABC", "", 0, 0, 0},          // no number: left out with a notice
      {"Price", "12ABC", "12abc", 0, 0, 1},   // numeric targets are lower-cased
      {"Rate", "50", "0.500000", 0, 0, 1},
      {"Cost", "(1,200)", "-1,200", 0, 0, 1},
      {"Cost", "1,200", "1,200", 0, 0, 1},
      {"Cost", ")5(", ")5(", 0, 0, 1},    // ')' before '(' is a plain value
      {"Make", "Ford", "Ford", 0, 0, 1},  // text targets keep their case
      {"Colour", "Dark+Blue", "Dark Blue", 0, 0, 1},
      {"Colour", "Green", "Green", 0, 0, 1},
  };
  for (const Case& c : cases) {
    std::string field = c.column;
    for (char& ch : field) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Fixture f({{field.c_str(), c.value}});
    CZeltoColumn& column = f.column(c.column);
    std::string label = field + "=" + c.value;
    EXPECT_EQ(column.targetText, c.target) << label;
    EXPECT_EQ(column.targetIsMinimum, c.isMin) << label;
    EXPECT_EQ(column.targetIsMaximum, c.isMax) << label;
    EXPECT_EQ(f.request.anyTargetGiven, c.given != 0) << label;
    const bool leftOut = *c.value != '\0' && std::string(c.value) != "(None)" && c.given == 0;
    EXPECT_EQ(f.request.targetNotices.size(), leftOut ? 1u : 0u) << label;
  }
}

// A row of targets reads the same when LC_NUMERIC has a decimal comma: the percent target is
// written with a point, a "2.5" exponent is two and a half.
TEST(RequestTargetsTest, CommaLocaleChangesNoTarget) {
  CommaLocaleGuard guard;
  if (!guard.active()) GTEST_SKIP() << "no comma locale on this system";
  Fixture f({{"PRICE", "1.5e2"},
             {"RATE", "12.5"},
             {"COST", "(7.25)"},
             {"FF_PRICE", "2.5"},
             {"FF_RATE", "1e1"}});
  EXPECT_EQ(f.column("Price").targetText, "1.5e2");
  EXPECT_EQ(f.column("Rate").targetText, "0.125000");
  EXPECT_EQ(f.column("Cost").targetText, "-7.25");
  EXPECT_DOUBLE_EQ(f.column("Price").exponent, 2.5);
  EXPECT_DOUBLE_EQ(f.column("Rate").exponent, 10.0);
}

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
  Fixture f({{"BO_MAKE", "TRUE"}, {"BO_COLOUR", "1"}});
  EXPECT_EQ(f.column("Make").bestOf, 1);
  EXPECT_EQ(f.column("Colour").bestOf, 0);

  // A column the project marks best-of ignores an operator; a column with an operator ignores
  // a best-of field, which is then still free for a later column.
  Fixture g({});
  g.column("Price").bestOf = 1;
  g.column("Rate").operatorSet = 1;
  g.column("Rate").operatorCode = 3;
  g.request.parameters.emplace("MU_PRICE", CFormValue("GREATERTHAN"));
  g.request.parameters.emplace("BO_RATE", CFormValue("true"));
  g.request.parameters.emplace("BO_MAKE", CFormValue("1"));
  g.request.parameters.emplace("BO_PRICE", CFormValue("FALSE"));
  ApplyRequestTargets(g.request);
  EXPECT_EQ(g.column("Price").operatorSet, 0);
  EXPECT_EQ(g.column("Price").bestOf, 0);  // switched off by its field (Price comes first)
  EXPECT_EQ(g.column("Rate").bestOf, 0);
  EXPECT_EQ(g.column("Make").bestOf, 1);
}

TEST(RequestTargetsTest, FieldsReadAreMarkedAndOthersIgnored) {
  Fixture f({{"PRICE", "10"}, {"XX_PRICE", "1"}, {"WEIGHT", "3"}});
  EXPECT_TRUE(f.request.parameters.at("PRICE").WasRead());
  EXPECT_FALSE(f.request.parameters.at("XX_PRICE").WasRead());
  EXPECT_FALSE(f.request.parameters.at("WEIGHT").WasRead());
}

TEST(RequestTargetsTest, NoProjectDoesNothing) {
  CServerRequest request;
  request.parameters.emplace("PRICE", CFormValue("1"));
  ApplyRequestTargets(request);
  EXPECT_FALSE(request.anyTargetGiven);
}

}  // namespace
}  // namespace zelto
