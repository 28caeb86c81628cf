// The text conditions of the certified search on real databases: for exact and part-of-text
// targets, in every form a data source gets (SQLite's NOCASE collation and LIKE, the spellings
// an index serves, UPPER()), the rows a condition selects hold every row the scoring counts as
// equal or containing, and no other where the form is meant to be exact. The scoring folds ASCII
// letters only, as SQLite's NOCASE and LIKE do: other letters must match as they are.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/db_connection.h"
#include "engine/db_statement.h"
#include "engine/score_bounds.h"
#include "engine/search_column_fixture.h"
#include "engine/sql_types.h"
#include "engine/text_score.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

const std::vector<std::string> kValues = {
    "Red",   "RED",   "red",        "rEd",        "Reds",       "Rèd",
    "RÈD",   "rèd",   "Straße",     "STRASSE",    "strasse",    "STRAßE",
    "Ärger", "ärger", "ÄRGER",      "O'Brien",    "o'brien",    "A%B",
    "AxB",   "a_b",   "Volkswagen", "VOLKSWAGEN", "volkswagen", "VolksWagen Golf",
    "123",   "x",     "X-Ray"};

class TextConditionDbTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("text_conditions"));
    table_ = sqlite() ? "texts" : dbtest::UniqueTableName("texts");
    ASSERT_NO_FATAL_FAILURE(
        Execute({"CREATE TABLE " + table_ + " (ID INTEGER, NAME VARCHAR(40))",
                 dbtest::InsertRows(table_, static_cast<int>(kValues.size()), [](int i) {
                   std::string quoted;
                   for (char c : kValues[static_cast<std::size_t>(i - 1)]) {
                     quoted += c;
                     if (c == '\'') quoted += c;
                   }
                   return "(" + std::to_string(i) + ",'" + quoted + "')";
                 })}));
    if (!sqlite()) Execute({"CREATE INDEX " + table_ + "_name ON " + table_ + " (NAME)"});
    ASSERT_EQ(connection_.Connect(source_.dsn, source_.userId, source_.password),
              EngineError::kNone)
        << connection_.lastMessage();
  }

  // The values of the rows that `condition` selects.
  std::set<std::string> Selected(const std::string& condition) {
    DbStatement statement(connection_);
    std::set<std::string> out;
    const std::string sql = "SELECT ID FROM " + table_ + " WHERE " + condition;
    EXPECT_TRUE(statement.Allocate() && statement.ExecuteDirect(sql) && statement.BindColumns())
        << sql << "\n"
        << connection_.lastMessage();
    while (statement.Fetch()) {
      const std::optional<double> id = DbRow::Number(statement.rowBuffer(), statement.column(0));
      if (id) out.insert(kValues[static_cast<std::size_t>(*id) - 1]);
    }
    return out;
  }

  std::string table_;
  DbConnection connection_;
};

TEST_P(TextConditionDbTest, ConditionsHoldTheRowsTheScoringCounts) {
  struct Form {
    const char* label;
    TermStyle style;
    bool exact;  // holds no row more (LIKE patterns aside: '%' and '_' in a target match more)
  };
  std::vector<Form> forms = {
      {"UPPER()", TermStyle{SqlDialect::kGeneric, false}, false},
      {"spellings", TermStyle{SqlDialect::kCaseSpellings, false}, false},
  };
  if (sqlite()) {
    forms.push_back({"NOCASE", TermStyle{SqlDialect::kSqlite, true}, true});
    forms.push_back(
        {"NOCASE with the index's ranges", TermStyle{SqlDialect::kSqlite, false}, true});
  }
  const char* targets[] = {"red", "RÈD",        "straße", "ärger", "O'BRIEN",
                           "a%b", "Volkswagen", "123",    "x",     "Golf"};
  for (const TargetKind kind : {TargetKind::kExactMatch, TargetKind::kPartialMatch}) {
    for (const char* target : targets) {
      const CSearchColumn column = testing::TextTargetColumn("NAME", kind, target, 0);
      std::set<std::string> scored;
      for (const std::string& v : kValues) {
        if (TextScore(column, v) == 100.0) scored.insert(v);
      }
      const ReachingValues values = ValuesReaching(column, sqltype::kVarchar, 100.0, 91);
      for (const Form& form : forms) {
        const std::string label =
            std::string(kind == TargetKind::kExactMatch ? "exact " : "part ") + target + ", " +
            form.label;
        const std::string condition =
            ReachingCondition(column, sqltype::kVarchar, values, form.style);
        ASSERT_FALSE(condition.empty()) << label;
        const std::set<std::string> selected = Selected(condition);
        for (const std::string& v : scored) {
          EXPECT_EQ(selected.count(v), 1u) << label << ": the row of " << v << "\n" << condition;
        }
        const bool wildcards = kind == TargetKind::kPartialMatch &&
                               std::string(target).find_first_of("%_") != std::string::npos;
        if (form.exact && !wildcards) {
          EXPECT_EQ(selected, scored) << label << "\n" << condition;
        }
      }
    }
  }
}

// Every spelling of the ASCII letters, other bytes as they are; none when there would be too many.
TEST(CaseSpellingsTest, EverySpellingOfTheLetters) {
  EXPECT_EQ(CaseSpellings("AB", 8), (std::vector<std::string>{"AB", "aB", "Ab", "ab"}));
  EXPECT_EQ(CaseSpellings("Ä1", 8).size(), 1u);  // no ASCII letter: the text alone
  EXPECT_EQ(CaseSpellings("O'B", 8), (std::vector<std::string>{"O'B", "o'B", "O'b", "o'b"}));
  EXPECT_EQ(CaseSpellings("ABC", 8).size(), 8u);
  EXPECT_TRUE(CaseSpellings("ABCD", 8).empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, TextConditionDbTest, dbtest::AllDrivers(),
                         dbtest::DriverTestName);

}  // namespace
}  // namespace zelto
