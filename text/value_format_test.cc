#include "text/value_format.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

TEST(ValueFormatTest, FormatCodes) {
  EXPECT_EQ(FormatCode("General Number"), 0);
  EXPECT_EQ(FormatCode("currency"), 1);
  EXPECT_EQ(FormatCode("SCIENTIFIC"), 5);
  EXPECT_EQ(FormatCode("Date & Time"), 6);
  EXPECT_EQ(FormatCode("Time"), 8);
  EXPECT_EQ(FormatCode(""), -1);
  EXPECT_EQ(FormatCode("Money"), -1);
}

TEST(ValueFormatTest, Numbers) {
  struct Row {
    double value;
    const char* format;
    int precision;
    const char* expected;
  } rows[] = {
      {1234567.891, "Currency", 2, "$1,234,567.89"},
      {-5, "Currency", -1, "($5.00)"},
      {0.05, "Currency", -1, "$0.05"},
      {0, "Currency", 0xFFFF, "$0.00"},
      {999.999, "Currency", 2, "$1,000.00"},
      {123, "Currency", 0, "$123"},
      {-1234.5, "Standard", 1, "-1,234.5"},
      {1234567, "Standard", -1, "1,234,567.00"},
      {3.14159, "Fixed", 0, "3"},
      {1234567.5, "Fixed", 1, "1234567.5"},
      {0.001, "Fixed", 4, "0.0010"},
      {-0.5, "Fixed", -1, "-0.50"},
      {0.075, "Percent", -1, "7.50%"},
      {1, "Percent", 0, "100%"},
      {12345.678, "Scientific", -1, "1.2346e+004"},
      {-0.00012345, "Scientific", 2, "-1.23e-004"},
      {1e300, "Scientific", 1, "1.0e+300"},
      {1e-7, "General Number", -1, "0.0000001"},
      {123.4500, "General Number", -1, "123.45"},
      {100, "General Number", -1, "100"},
      {0.05, "", -1, "0.05"},
      {-2.5, "", -1, "-2.5"},
      {0, "", -1, "0"},
      {1e20, "", -1, "100000000000000000000"},
      {0.1 + 0.2, "", -1, "0.3"},
      {2.5, "", 3, "2.500"},            // a set precision is Fixed
      {42.25, "Date", -1, "42.25"},     // date-time formats fall to General Number
      {42.26, "Time", 1, "42.3"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatNumber(row.value, FormatCode(row.format), row.precision), row.expected)
        << row.value << " " << row.format << " " << row.precision;
  }
}

}  // namespace
}  // namespace zelto
