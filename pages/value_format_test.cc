/*
 * Checks the formatters against tables of expected text, and the two type dispatchers with
 * hand-built values. Date-time expectations rest on a fixed time zone and on the C locale's
 * layouts, so the zone is set for the one test that compares local clock times across format
 * codes.
 */
#include "pages/value_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

namespace zelto {
namespace {

// Pins the numeric codes as well as the case-insensitive lookup; an empty or unknown name must
// give -1.
TEST(ValueFormatTest, FormatCodes) {
  EXPECT_EQ(FormatCode("General Number"), 0);
  EXPECT_EQ(FormatCode("currency"), 1);
  EXPECT_EQ(FormatCode("SCIENTIFIC"), 5);
  EXPECT_EQ(FormatCode("Date & Time"), 6);
  EXPECT_EQ(FormatCode("Time"), 8);
  EXPECT_EQ(FormatCode(""), -1);
  EXPECT_EQ(FormatCode("Money"), -1);
}

// Covers the default precision, given as both -1 and 0xFFFF, and rounding that carries into a new
// group: 999.999 becomes "$1,000.00".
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
    // Goes through FormatCode, so an empty format name tests the kFormatNone path.
    EXPECT_EQ(FormatNumber(row.value, FormatCode(row.format), row.precision), row.expected)
        << row.value << " " << row.format << " " << row.precision;
  }
}

// Sets TZ for a scope. tzset is needed after each change for the C library to pick up the new
// zone. The destructor sets UTC rather than the earlier zone, so scopes do not nest.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST(ValueFormatTest, DateTimesUseTheCLocale) {
  ScopedTimeZone zone("Europe/Berlin");
  std::setlocale(LC_ALL, "C.UTF-8");  // the process locale does not matter
  ZTime both;
  both.setFromText("12/31/1999 23:59:30");
  // Splits one parsed value into its halves, so the rows can show what each code prints when a
  // part is absent.
  ZTime dateOnly(both.day, 0);
  ZTime timeOnly(0, both.seconds);
  struct Row {
    const ZTime* value;
    int code;
    const char* expected;
  } rows[] = {
      {&both, kFormatDateTime, "12/31/99 23:59:30"},
      {&both, kFormatNone, "12/31/99 23:59:30"},
      {&both, kFormatDate, "12/31/99"},
      {&both, kFormatTime, "23:59:30"},
      {&both, kFormatCurrency, ""},
      {&dateOnly, kFormatNone, "12/31/99 "},  // a date without time ends in a space
      {&dateOnly, kFormatTime, ""},
      {&timeOnly, kFormatDateTime, "23:59:30"},
      {&timeOnly, kFormatDate, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FormatDateTime(*row.value, row.code), row.expected) << row.code;
  }
  // Puts back the locale a C program starts with, for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

// Each value fills only the field its type reads. `stamp` holds both a date and a time, yet types
// 9 and 10 must print just their own part.
TEST(ValueFormatTest, DispatchBySqlType) {
  RawColumnValue text;
  text.isNull = false;
  text.text = "abc";
  RawColumnValue number;
  number.isNull = false;
  number.number = 1234.5;
  RawColumnValue stamp;
  stamp.isNull = false;
  stamp.time.setFromText("7/4/1976 08:00:00");
  // Null by default, since RawColumnValue starts with isNull set.
  RawColumnValue null;
  EXPECT_EQ(FormatByType(12, text, 1, -1), "abc");
  EXPECT_EQ(FormatByType(-1, text, 1, -1), "abc");
  EXPECT_EQ(FormatByType(8, number, kFormatCurrency, -1), "$1,234.50");
  EXPECT_EQ(FormatByType(4, number, kFormatNone, -1), "1234.5");
  EXPECT_EQ(FormatByType(11, stamp, kFormatNone, -1), "07/04/76 08:00:00");
  EXPECT_EQ(FormatByType(9, stamp, kFormatNone, -1), "07/04/76 ");
  EXPECT_EQ(FormatByType(10, stamp, kFormatNone, -1), "08:00:00");
  EXPECT_EQ(FormatByType(12, null, 1, -1), "");
  EXPECT_EQ(FormatByType(-4, text, 1, -1), "");  // binary is not formatted here
}

// Separates "no text" from formatted text. The 600-decimal case would be 602 bytes ("1." and 600
// zeros) and must come out as 511, while a 700-byte text keeps its length.
TEST(ValueFormatTest, DisplayTextOfValues) {
  EXPECT_EQ(DisplayText(SCValue(), kFormatNone, -1), std::nullopt);
  SCValue none(1.0);
  none.setType(kTypeNone);
  EXPECT_EQ(DisplayText(none, kFormatNone, -1), std::nullopt);
  EXPECT_EQ(DisplayText(SCValue(0.25), kFormatPercent, 0), "25%");
  SCValue zip(std::string("01234"));
  // A zip code is text, so the currency format must leave it alone and its leading zero survives.
  zip.setType(kTypeZipCode);
  EXPECT_EQ(DisplayText(zip, kFormatCurrency, 2), "01234");
  ZTime date(ZTime::JulianDay(2, 3, 2004), 0);
  SCValue dateValue(date);
  dateValue.setType(kTypeDate);
  EXPECT_EQ(DisplayText(dateValue, kFormatDate, -1), "02/03/04");
  // Formatted text longer than the scratch buffer is cut; text values pass unchanged.
  EXPECT_EQ(DisplayText(SCValue(1.0), kFormatFixed, 600)->size(), 511u);
  EXPECT_EQ(DisplayText(SCValue(std::string(700, 'x')), kFormatNone, -1)->size(), 700u);
}

}  // namespace
}  // namespace zelto
