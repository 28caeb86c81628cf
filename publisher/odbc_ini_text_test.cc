/*
 * Checks the section listing and the rewriting of one section on literal texts, comparing the
 * whole result so that a changed byte in any other line shows.
 */
#include "publisher/odbc_ini_text.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

TEST(OdbcIniTextTest, ListsSectionNames) {
  // Text after the ']' is ignored, "[bad" opens nothing, and "[]" counts as a section with an
  // empty name.
  EXPECT_EQ(IniSectionNames("; top\n[Cars]\nDriver = SQLite3\n  [ Shop ] ; note\r\nx=y\n[bad\n[]"),
            (std::vector<std::string>{"Cars", "Shop", ""}));
  EXPECT_EQ(IniSectionNames(""), std::vector<std::string>{});
}

TEST(OdbcIniTextTest, SetsOneSectionAndKeepsEveryOtherLine) {
  const IniEntries entries{{"Driver", "SQLite3"}, {"Database", "/new.db"}};
  struct Row {
    const char* label;
    const char* text;
    const char* expected;
  } rows[] = {
      {"empty file", "", "[Cars]\nDriver = SQLite3\nDatabase = /new.db\n"},
      {"added after the others", "; mine\n[Shop]\r\nDriver=x\r\n",
       "; mine\n[Shop]\r\nDriver=x\r\n\n[Cars]\nDriver = SQLite3\nDatabase = /new.db\n"},
      {"no last line end", "[Shop]\nDriver=x",
       "[Shop]\nDriver=x\n\n[Cars]\nDriver = SQLite3\nDatabase = /new.db\n"},
      {"replaced whole, any case, every copy",
       "[cars]\nDatabase=/old.db\nNoCreat=1\n\n[Shop]\nDriver=x\n\n[ CARS ]\nTimeout=1\n",
       "[Shop]\nDriver=x\n\n[Cars]\nDriver = SQLite3\nDatabase = /new.db\n"},
      {"the same again is stable", "[Shop]\nDriver=x\n\n[Cars]\nDriver = SQLite3\n",
       "[Shop]\nDriver=x\n\n[Cars]\nDriver = SQLite3\nDatabase = /new.db\n"},
      {"a longer name is another section", "[Cars2]\nDriver=x\n",
       "[Cars2]\nDriver=x\n\n[Cars]\nDriver = SQLite3\nDatabase = /new.db\n"},
  };
  // In the row with every copy replaced, the blank line after NoCreat goes with its section, while
  // the one after Shop stays and serves as the separator, so no second one is added.
  for (const Row& row : rows) {
    EXPECT_EQ(WithIniSection(row.text, "Cars", entries), row.expected) << row.label;
  }
}

}  // namespace
}  // namespace zelto
