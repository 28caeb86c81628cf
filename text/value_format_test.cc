/*
 * Checks FormatNumber in two ways: against a table of expected texts, and against itself under a
 * locale with a decimal comma. The second test collects its reference texts before switching the
 * locale, then formats the same values again and compares them one by one.
 */
#include "text/value_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/comma_locale_guard.h"

namespace zelto {
namespace {

TEST(ValueFormatTest, Numbers) {
  struct Row {
    double value;
    int format;
    // Both -1 and 0xFFFF stand for an unset precision, and rows use either to reach a format's
    // default decimals.
    int precision;
    const char* expected;
  } rows[] = {
      {1234567.891, kFormatCurrency, 2, "$1,234,567.89"},
      {-5, kFormatCurrency, -1, "($5.00)"},
      {0.05, kFormatCurrency, -1, "$0.05"},
      {0, kFormatCurrency, 0xFFFF, "$0.00"},
      {999.999, kFormatCurrency, 2, "$1,000.00"},
      {123, kFormatCurrency, 0, "$123"},
      {-1234.5, kFormatStandard, 1, "-1,234.5"},
      {1234567, kFormatStandard, -1, "1,234,567.00"},
      {3.14159, kFormatFixed, 0, "3"},
      {1234567.5, kFormatFixed, 1, "1234567.5"},
      {0.001, kFormatFixed, 4, "0.0010"},
      {-0.5, kFormatFixed, -1, "-0.50"},
      {0.075, kFormatPercent, -1, "7.50%"},
      {1, kFormatPercent, 0, "100%"},
      {12345.678, kFormatScientific, -1, "1.2346e+004"},
      {-0.00012345, kFormatScientific, 2, "-1.23e-004"},
      {1e300, kFormatScientific, 1, "1.0e+300"},
      {1e-7, kFormatGeneralNumber, -1, "0.0000001"},
      {123.4500, kFormatGeneralNumber, -1, "123.45"},
      {100, kFormatGeneralNumber, -1, "100"},
      {0.05, kFormatNone, -1, "0.05"},
      {-2.5, kFormatNone, -1, "-2.5"},
      {0, kFormatNone, -1, "0"},
      {1e20, kFormatNone, -1, "100000000000000000000"},
      {0.1 + 0.2, kFormatNone, -1, "0.3"},
      {2.5, kFormatNone, 3, "2.500"},     // a set precision is Fixed
      {42.25, kFormatDate, -1, "42.25"},  // date-time formats fall to General Number
      {42.26, kFormatTime, 1, "42.3"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatNumber(row.value, row.format, row.precision), row.expected)
        << row.value << " " << row.format << " " << row.precision;
  }
}

// A row of every numeric format reads the same when LC_NUMERIC has a decimal comma.
TEST(ValueFormatTest, CommaLocaleChangesNoNumber) {
  const double values[] = {1234567.891, -0.00012345, 0.075, 2.5, 1e-7, 1e20};
  std::vector<std::string> inC;
  for (double value : values) {
    for (int format = kFormatNone; format <= kFormatTime; ++format) {
      // The three precisions reach the default, a number without a point, and fixed decimals,
      // which also replace the general layout.
      for (int precision : {-1, 0, 3}) inC.push_back(FormatNumber(value, format, precision));
    }
  }
  // Must come after the loops above: texts made under the guard would be compared with themselves
  // and hide a comma.
  CommaLocaleGuard guard;
  // Without such a locale the comparison would prove nothing, so the test is skipped instead of
  // passing.
  if (!guard.active()) GTEST_SKIP() << "no comma locale on this system";
  std::size_t i = 0;
  for (double value : values) {
    for (int format = kFormatNone; format <= kFormatTime; ++format) {
      for (int precision : {-1, 0, 3}) {
        // The references are matched by position alone, so both sets of loops must walk values,
        // formats and precisions in the same order.
        EXPECT_EQ(FormatNumber(value, format, precision), inC[i++]) << value << " " << format;
      }
    }
  }
}

}  // namespace
}  // namespace zelto
