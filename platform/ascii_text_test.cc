#include "platform/ascii_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

TEST(AsciiTextTest, OnlyAsciiLettersChangeCase) {
  EXPECT_EQ(ToUpperAscii(std::string_view("Price_2 ab-Z")), "PRICE_2 AB-Z");
  EXPECT_EQ(ToLowerAscii(std::string_view("Price_2 AB-z")), "price_2 ab-z");
  // The bytes around the letter ranges, and bytes from 0x80 up (Latin-1 "é", UTF-8 "é").
  const std::string others = "@[`{\xE9\xC3\xA9\xFF";
  EXPECT_EQ(ToUpperAscii(others), others);
  EXPECT_EQ(ToLowerAscii(others), others);
  std::string out = "longer text that is replaced";
  ToUpperAsciiInto("make", out);
  EXPECT_EQ(out, "MAKE");
  ToUpperAsciiInto("", out);
  EXPECT_EQ(out, "");
}

TEST(AsciiTextTest, TrimSpacesAndTabs) {
  const struct {
    std::string_view in, out;
  } rows[] = {
      {"a b", "a b"}, {" \t a b\t ", "a b"}, {"", ""},
      {" \t ", ""},   {"\na\r", "\na\r"},  // only spaces and tabs are blanks
  };
  for (const auto& row : rows) EXPECT_EQ(TrimSpacesAndTabs(row.in), row.out) << row.in;
}

TEST(AsciiTextTest, EqualsIgnoreCase) {
  struct Row {
    const char* a;
    const char* b;
    bool equal;
  } rows[] = {
      {"Numeric", "NUMERIC", true},  // control
      {"", "", true},
      {"get", "GET", true},
      {"GET", "GETS", false},
      {"@", "`", false},  // the bytes just before 'A' and 'a' have no case
      {"[", "{", false},
      {"\xE9", "\xC9", false},  // Latin-1 "é" and "É" are different bytes
  };
  for (const Row& row : rows) {
    EXPECT_EQ(EqualsIgnoreCase(row.a, row.b), row.equal) << row.a << " / " << row.b;
  }
}

}  // namespace
}  // namespace zelto
