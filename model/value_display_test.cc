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
  std::setlocale(LC_ALL, "C");
}

TEST(ValueDisplayTest, DispatchBySqlType) {
  RawColumnValue text;
  text.isNull = false;
  text.text = "abc";
  RawColumnValue number;
  number.isNull = false;
  number.number = 1234.5;
  RawColumnValue stamp;
  stamp.isNull = false;
  stamp.time.setFromText("7/4/1976 08:00:00");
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

TEST(ValueDisplayTest, DisplayTextOfValues) {
  EXPECT_EQ(DisplayText(SCValue(), kFormatNone, -1), std::nullopt);
  SCValue none(1.0);
  none.setType(kTypeNone);
  EXPECT_EQ(DisplayText(none, kFormatNone, -1), std::nullopt);
  EXPECT_EQ(DisplayText(SCValue(0.25), kFormatPercent, 0), "25%");
  SCValue zip(std::string("01234"));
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
