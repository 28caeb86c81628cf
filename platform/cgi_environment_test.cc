/*
 * Tests that installed variable tables hide the process environment and nest properly, and that
 * the string-backed source delivers bytes in limited portions.
 */
#include "platform/cgi_environment.h"

#include <gtest/gtest.h>

namespace zelto::cgienv {
namespace {

TEST(CgiEnvironmentTest, InstalledTableReplacesTheProcessEnvironment) {
  ::setenv("ZELTO_TEST_VARIABLE", "process", 1);
  EXPECT_EQ(GetEnvironment("ZELTO_TEST_VARIABLE"), "process");
  {
    ScopedEnvironment outer(Variables{{"ZELTO_TEST_VARIABLE", "outer"}, {"EMPTY", ""}});
    EXPECT_EQ(GetEnvironment("ZELTO_TEST_VARIABLE"), "outer");
    EXPECT_EQ(GetEnvironment("EMPTY"), "");
    // PATH is not in the table, so it must read as unset even if the process has it.
    EXPECT_EQ(GetEnvironment("PATH"), std::nullopt);
    {
      ScopedEnvironment inner(Variables{});
      EXPECT_EQ(GetEnvironment("ZELTO_TEST_VARIABLE"), std::nullopt);
    }
    EXPECT_EQ(GetEnvironment("ZELTO_TEST_VARIABLE"), "outer");
  }
  EXPECT_EQ(GetEnvironment("ZELTO_TEST_VARIABLE"), "process");
  ::unsetenv("ZELTO_TEST_VARIABLE");
}

// The smaller bound wins: limit 2 gives "ab", then limit 8 is held to the chunk of 4 and gives
// "cdef", then 0 marks the end.
TEST(CgiEnvironmentTest, StringSourceHonoursLimitAndChunk) {
  StringSource source("abcdef", 4);
  char buffer[8];
  EXPECT_EQ(source.Read(buffer, 2), 2u);
  EXPECT_EQ(source.Read(buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  EXPECT_EQ(source.Read(buffer, 8), 0u);
  EXPECT_EQ(source.consumed(), 6u);
}

}  // namespace
}  // namespace zelto::cgienv
