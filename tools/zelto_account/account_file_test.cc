/*
 * Checks the text editing and the name rule on plain strings, with no files involved. The first
 * test runs a table of before and after texts through SetAccountLine, always setting "ann" to "H",
 * so rows differ in layout alone. The second tries accepted and refused names, including both
 * sides of the length limit.
 */
#include "tools/zelto_account/account_file.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

TEST(AccountFileTest, SetsOneLineAndKeepsTheRest) {
  struct Row {
    const char* label;
    const char* before;
    const char* after;
  } rows[] = {
      {"empty file", "", "[Publishers]\nann = H\n"},
      {"no section", "[Directories\\127.0.0.1]\nZLT = /p\n",
       "[Directories\\127.0.0.1]\nZLT = /p\n\n[Publishers]\nann = H\n"},
      {"no line end at the end", "; c\nZLT = /p", "; c\nZLT = /p\n\n[Publishers]\nann = H\n"},
      {"added to the section", "[Publishers]\nbob = B\n\n[Administrator]\nUse Localhost = 1\n",
       "[Publishers]\nbob = B\nann = H\n\n[Administrator]\nUse Localhost = 1\n"},
      {"empty section", "[publishers]\n[X]\n", "[publishers]\nann = H\n[X]\n"},
      {"section at the end without a line end", "[Publishers]", "[Publishers]\nann = H\n"},
      {"replaced in any case, CR LF kept",
       "; head\r\n[ Publishers ]\r\nbob = B\r\n  ANN =old\r\n# ann = comment\r\n",
       "; head\r\n[ Publishers ]\r\nbob = B\r\nann = H\r\n# ann = comment\r\n"},
      {"same name elsewhere is left", "[Other]\nann = 1\n[Publishers]\nann: old",
       "[Other]\nann = 1\n[Publishers]\nann = H\n"},
      {"every line of the name", "[Publishers]\nann = 1\nann = 2\n",
       "[Publishers]\nann = H\nann = H\n"},
      {"last of two sections", "[Publishers]\nbob = B\n[X]\nY = 1\n[Publishers]\ncid = C\n\n",
       "[Publishers]\nbob = B\n[X]\nY = 1\n[Publishers]\ncid = C\nann = H\n\n"},
      {"a longer name is another account", "[Publishers]\nanna = A\n",
       "[Publishers]\nanna = A\nann = H\n"},
  };
  // Whole results are compared, so a changed byte in an unrelated line fails too. The label names
  // the row, since all rows share this one expectation.
  for (const Row& row : rows) {
    EXPECT_EQ(SetAccountLine(row.before, "ann", "H"), row.after) << row.label;
  }
}

TEST(AccountFileTest, AccountNames) {
  for (const char* good : {"ann", "A.b_c-9", "x"}) EXPECT_TRUE(IsValidAccountName(good)) << good;
  // Several of these hold characters with a meaning in the file's syntax or in a request. The last
  // is a letter outside the ASCII ranges that are accepted.
  for (const char* bad : {"", "a b", "a=b", "[a]", "a;b", "a&b", "a+b", "a:b", "ä"}) {
    EXPECT_FALSE(IsValidAccountName(bad)) << bad;
  }
  // 64 characters is the longest accepted name, 65 the first refused for length.
  EXPECT_TRUE(IsValidAccountName(std::string(64, 'a')));
  EXPECT_FALSE(IsValidAccountName(std::string(65, 'a')));
}

}  // namespace
}  // namespace zelto
