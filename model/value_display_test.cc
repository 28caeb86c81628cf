/*
 * Checks the display text of date-times and values by format code. The first test varies which
 * parts of a date-time exist under a fixed time zone; the second covers null, typeless, numeric,
 * text and date values and the length cut.
 */
#include "model/value_display.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/time_zone.h"

namespace zelto {
namespace {

using zelto::testing::ScopedTimeZone;

TEST(ValueDisplayTest, DateTimesUseTheCLocale) {
  // Must precede parsing and formatting, because clock times depend on the local zone.
  ScopedTimeZone zone("Europe/Berlin");
  std::setlocale(LC_ALL, "C.UTF-8");  // the process locale does not matter
  ZTime both;
  both.setFromText("12/31/1999 23:59:30");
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
  // The locale is process-wide, so it is set back to "C" for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

TEST(ValueDisplayTest, DisplayTextOfValues) {
  EXPECT_EQ(DisplayText(SCValue(), kFormatNone, -1), std::nullopt);
  SCValue none(1.0);
  // Isolates the type rule: the value is not null and holds 1.0, yet type 7 alone yields no text.
  none.setType(kTypeNone);
  EXPECT_EQ(DisplayText(none, kFormatNone, -1), std::nullopt);
  EXPECT_EQ(DisplayText(SCValue(0.25), kFormatPercent, 0), "25%");
  SCValue zip(std::string("01234"));
  zip.setType(kTypeZipCode);
  EXPECT_EQ(DisplayText(zip, kFormatCurrency, 2), "01234");
  // The arguments are month, day, year: February 3, 2004.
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
