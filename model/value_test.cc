/*
 * Checks against literal numbers how ZTime and SCValue parse, convert, compare and load. A time of
 * day is stored as an instant and read back through the local zone, so tests that depend on the
 * zone set it first and keep it until the last check. The archive tests write a value, read it
 * back, then damage the record and check the cause of the failure. Table rows put their label or
 * input into the failure message, so a failing row can be found.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "model/archive_failure_fixture.h"
#include "model/archive_field_writer.h"
#include "model/archive_reader.h"
#include "model/archive_writer.h"
#include "model/sc_value.h"
#include "model/z_time.h"
#include "platform/environment.h"
#include "tests/support/time_zone.h"

namespace zelto {
namespace {

using zelto::testing::ScopedTimeZone;

std::string Clock(const ZTime& time) { return time.sqlTimeText(); }

TEST(ZTimeTest, JulianDayNumbers) {
  // Expected 0 marks an invalid date; 29 February 1900 is one, since a century year is a leap year
  // only when 400 divides it. Year 76 must give the same number as 1976. For 31 December 1999 the
  // formula counts months from March, so m = 9 and y = 1999: 275 + 31 + 36159 + 693960 + 1721119 =
  // 2451544.
  struct Row {
    int month, day, year;
    std::uint32_t expected;
  } rows[] = {
      {1, 1, 1901, 2415386},   {12, 31, 1999, 2451544}, {7, 4, 76, 2442964},
      {7, 4, 1976, 2442964},   {2, 29, 2000, 2451604},  {3, 1, 2000, 2451605},
      {12, 31, 1900, 2415385}, {1, 1, 1970, 2440588},   {2, 29, 1900, 0},
      {2, 30, 1999, 0},        {13, 1, 1999, 0},        {0, 1, 1999, 0},
      {4, 31, 1999, 0},        {1, 0, 1999, 0},         {2, 29, 1999, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ZTime::JulianDay(row.month, row.day, row.year), row.expected)
        << row.month << "/" << row.day << "/" << row.year;
  }
  int year, month, day;
  // The way back from the number of the 12/31/1999 row must return the same date.
  ZTime::CalendarDate(2451544, year, month, day);
  EXPECT_EQ(year, 1999);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(day, 31);
}

TEST(ZTimeTest, ParsesRequestText) {
  ScopedTimeZone zone("America/New_York");
  ZTime t;
  t.setFromText("12/31/1999 23:59:30");
  EXPECT_EQ(t.day, 2451544u);
  EXPECT_EQ(Clock(t), "23:59:30");
  EXPECT_EQ(t.sqlDateText(), "1999-12-31");

  ZTime timeOnly;
  timeOnly.setFromText("10:30");
  EXPECT_EQ(timeOnly.day, 0u);
  EXPECT_EQ(Clock(timeOnly), "10:30:00");
  // On 1 January 1901 New York kept Eastern Standard Time: 10:30 local is 15:30 UTC.
  EXPECT_EQ(timeOnly.seconds, 15u * 3600 + 30 * 60);

  ZTime dateOnly;
  dateOnly.setFromText("7/4/76");
  EXPECT_EQ(dateOnly.day, 2442964u);
  EXPECT_EQ(dateOnly.seconds, 0u);

  // With no valid date and no second piece, the parser tries the same text as a clock time; it has
  // no ":", so `seconds` stays 0 too.
  ZTime invalid;
  invalid.setFromText("2/30/1999");
  EXPECT_EQ(invalid.day, 0u);
  EXPECT_EQ(invalid.seconds, 0u);
}

TEST(ZTimeTest, TextParsingEdges) {
  ScopedTimeZone zone("UTC");
  // Starting from 5 and 77 instead of zeros shows the difference between a field left alone and a
  // field cleared.
  ZTime kept(5, 77);
  kept.setFromText("");
  EXPECT_EQ(kept.day, 5u);
  EXPECT_EQ(kept.seconds, 77u);
  // Spaces alone yield no pieces, so the parser returns before it assigns `day`.
  kept.setFromText("   ");
  EXPECT_EQ(kept.day, 5u);

  // A date without "/" that is not an ISO date is no date; a second piece without ":" sets no
  // time.
  ZTime noSlash(5, 77);
  noSlash.setFromText("31.12.1999 noon");
  EXPECT_EQ(noSlash.day, 0u);
  EXPECT_EQ(noSlash.seconds, 77u);

  // An invalid date followed by a time still sets the time.
  ZTime badDate;
  // The second piece is taken as the time because it exists, whether or not the first one was a
  // valid date.
  badDate.setFromText("2/30/1999 08:15:05");
  EXPECT_EQ(badDate.day, 0u);
  EXPECT_EQ(Clock(badDate), "08:15:05");

  // Extra pieces are ignored; long text is cut, never overflows.
  ZTime extra;
  extra.setFromText("1/2/2003 4:05 trailing words");
  EXPECT_EQ(extra.day, ZTime::JulianDay(1, 2, 2003));
  EXPECT_EQ(Clock(extra), "04:05:00");
  ZTime longText;
  // The cut at 511 bytes leaves the date, a space and 502 nines. That piece has no ":", so no time
  // is set.
  longText.setFromText("1/2/2003 " + std::string(5000, '9'));
  EXPECT_EQ(longText.day, ZTime::JulianDay(1, 2, 2003));
  EXPECT_EQ(longText.seconds, 0u);
}

// The ISO 8601 order year-month-day means one date only, so it is read as that date.
TEST(ZTimeTest, ReadsIsoDates) {
  ScopedTimeZone zone("UTC");
  // A "T" splits the text only when an ISO date stands before it and no second piece follows. The
  // other rows fix the digit counts: four for the year, one or two for month and day.
  struct Case {
    const char* text;
    std::uint32_t day;  // 0: no date
    const char* clock;  // "" when the time stays unset
  } cases[] = {
      {"2014-07-15", ZTime::JulianDay(7, 15, 2014), ""},
      {"2014-7-5", ZTime::JulianDay(7, 5, 2014), ""},
      {"2014-07-15 10:30", ZTime::JulianDay(7, 15, 2014), "10:30:00"},
      {"2014-07-15T10:30:05", ZTime::JulianDay(7, 15, 2014), "10:30:05"},
      {"1999-12-31 noon", ZTime::JulianDay(12, 31, 1999), ""},
      {"2014-02-30", 0, ""},     // no such day
      {"2014-13-01", 0, ""},     // no such month
      {"14-07-15", 0, ""},       // a two-digit year is not the ISO form
      {"2014-007-15", 0, ""},    // nor is a three-digit month
      {"2014/07/15", 0, ""},     // year first with slashes reads as month/day/year: no date
      {"July 15, 2014", 0, ""},  // words are no date
  };
  for (const Case& c : cases) {
    ZTime value;
    value.setFromText(c.text);
    EXPECT_EQ(value.day, c.day) << c.text;
    // sqlTimeText formats 0 like any other instant, so an unset time can be recognised only by the
    // field itself.
    if (*c.clock == '\0') {
      EXPECT_EQ(value.seconds, 0u) << c.text;
    } else {
      EXPECT_EQ(Clock(value), c.clock) << c.text;
    }
  }
}

// Tokyo is nine hours ahead, so 8:00 on 1 January 1901 would be instant -3600, which LocalInstant
// reports as 0. The parser then takes the next day, giving 82800, which still reads as 8:00. 23:30
// fits on the first day, as 52200.
TEST(ZTimeTest, EarlyClockTimesEastOfUtcKeepTheirTime) {
  ScopedTimeZone zone("Asia/Tokyo");  // 1 January 1901 08:00 here is still 1900 in UTC
  struct Case {
    const char* text;
    int hour, minute;
  } cases[] = {{"8:00", 8, 0}, {"0:00", 0, 0}, {"12/31/1999 8:15", 8, 15}, {"23:30", 23, 30}};
  for (const Case& c : cases) {
    ZTime value;
    value.setFromText(c.text);
    // Starting at -1, which is no clock value, shows that localClock wrote the fields.
    int hour = -1, minute = -1, second = -1;
    value.localClock(hour, minute, second);
    // A stored 0 would mean that there is no time, even for midnight.
    EXPECT_NE(value.seconds, 0u) << c.text;
    EXPECT_EQ(hour, c.hour) << c.text;
    EXPECT_EQ(minute, c.minute) << c.text;
  }
}

TEST(ZTimeTest, DatabaseCellsUseTodayForTheClock) {
  ScopedTimeZone zone("Europe/Berlin");
  // The date goes into `day` alone; the clock time is placed on today, so `seconds` says nothing
  // about 1999.
  ZTime stamp = ZTime::FromTimestampCell(1999, 12, 31, 14, 5, 0);
  EXPECT_EQ(stamp.day, 2451544u);
  EXPECT_EQ(stamp.sqlTimeText(), "14:05:00");
  EXPECT_EQ(ZTime::FromTimestampCell(2001, 2, 3, 9, 5, 0).sqlTimeText(), "09:05:00");
  // The instant lies on today's local date.
  std::int64_t instantDay =
      (static_cast<std::int64_t>(stamp.seconds) + 3600) / 86400 + ZTime::kEpochDay;
  // 3600 is Berlin's winter offset; at 14:05 the extra summer hour cannot change the day. The
  // tolerance of one day covers a midnight that passes between the two readings of the clock.
  EXPECT_NEAR(static_cast<double>(instantDay), static_cast<double>(ZTime::TodayJulianDay()), 1.0);

  ZTime time = ZTime::FromTimeCell(23, 59, 59);
  EXPECT_EQ(time.day, 0u);
  EXPECT_EQ(time.sqlTimeText(), "23:59:59");
  ZTime date = ZTime::FromDateCell(2024, 2, 29);
  EXPECT_EQ(date.sqlDateText(), "2024-02-29");
  EXPECT_EQ(date.seconds, 0u);
}

TEST(ZTimeTest, TodayIsOneReadingOfTheClockPerRequest) {
  env::FaultyEnvironment clock;
  clock.now = 1709337599;  // 1 March 2024 23:59:59 UTC (the tests run with TZ=UTC)
  env::UseEnvironment use(clock);
  // Must be alive before the clock moves. If each call read the clock anew, the two noon instants
  // would lie 86400 seconds apart and today would become 2 March.
  env::ClockReading request;
  ZTime before = ZTime::FromTimeCell(12, 0, 0);
  clock.now = 1709337601;  // midnight passes while the page is built
  EXPECT_EQ(ZTime::TodayJulianDay(), ZTime::JulianDay(3, 1, 2024));
  EXPECT_EQ(ZTime::FromTimeCell(12, 0, 0).seconds, before.seconds);
}

TEST(ZTimeTest, LocalInstantFollowsDaylightSaving) {
  ScopedTimeZone zone("Europe/Berlin");
  // Noon in Berlin is 11:00 UTC in winter and 10:00 UTC in summer. Subtracting the UTC midnight of
  // the date leaves just that hour, in seconds.
  std::uint32_t winter = ZTime::LocalInstant(ZTime::JulianDay(1, 15, 2000), 12, 0, 0);
  std::uint32_t summer = ZTime::LocalInstant(ZTime::JulianDay(7, 15, 2000), 12, 0, 0);
  EXPECT_EQ((winter - (ZTime::JulianDay(1, 15, 2000) - ZTime::kEpochDay) * 86400u), 11u * 3600);
  EXPECT_EQ((summer - (ZTime::JulianDay(7, 15, 2000) - ZTime::kEpochDay) * 86400u), 10u * 3600);
  // Reading back uses the offset of the instant's own date, so the summer value shows noon again
  // whatever the season is now.
  EXPECT_EQ(ZTime(0, summer).sqlTimeText(), "12:00:00");
  // 30 December 1900 is day 2415384, below kEpochDay - 1, so it is refused before any zone
  // conversion.
  EXPECT_EQ(ZTime::LocalInstant(ZTime::JulianDay(12, 30, 1900), 12, 0, 0), 0u);
  // Local midnight of 1 January 1901 lies before the start of the instants east of UTC.
  EXPECT_EQ(ZTime::LocalInstant(ZTime::kEpochDay, 0, 30, 0), 0u);
}

TEST(ZTimeTest, ArchiveAcceptsOnlyVersionOne) {
  ZTime time(2451544, 86399);
  ArchiveWriter writer;
  WriteFields(writer, time);
  ArchiveReader reader(writer.bytes());
  ZTime read;
  read.readFrom(reader);
  EXPECT_EQ(read.day, 2451544u);
  EXPECT_EQ(read.seconds, 86399u);

  // The writer stores the version the value carries, so these bytes differ from a good record in
  // the version word.
  time.version = 2;
  ArchiveWriter bad;
  WriteFields(bad, time);
  EXPECT_EQ(testing::RecordFailure<ZTime>(bad.bytes()), ArchiveCause::kBadIndex);
}

TEST(SCValueTest, ConstructionAndCopy) {
  SCValue null;
  EXPECT_EQ(null.isNull, 1);
  EXPECT_EQ(null.type, kTypeNone);
  EXPECT_EQ(null.storedKind, 7);
  SCValue number(2.5);
  EXPECT_EQ(number.type, kTypeNumeric);
  EXPECT_EQ(number.isNull, 0);
  EXPECT_EQ(number.storedKind, 0);
  SCValue text(std::string("abc"));
  EXPECT_EQ(text.type, kTypeText);
  SCValue time(ZTime(1, 2));
  EXPECT_EQ(time.type, kTypeDateTime);

  SCValue target(std::string("old"));
  target.copyFrom(null);  // a null source copies only the flag
  EXPECT_EQ(target.isNull, 1);
  EXPECT_EQ(target.text, "old");
  EXPECT_EQ(target.type, kTypeText);
  // A flag of 2 shows that copyFrom passes the null flag on as it is and does not turn it into 1.
  SCValue oddNull;
  oddNull.isNull = 2;
  target.isNull = 0;
  target.copyFrom(oddNull);
  EXPECT_EQ(target.isNull, 2);
  EXPECT_EQ(target.type, kTypeText);
  target.copyFrom(number);
  EXPECT_EQ(target.isNull, 0);
  EXPECT_EQ(target.type, kTypeNumeric);
  EXPECT_EQ(target.numberValue(), 2.5);
  // A source that is not null replaces the text as well, here with the number's empty one.
  EXPECT_EQ(target.text, "");

  SCValue set;
  set.setNumber(4);
  EXPECT_EQ(set.isNull, 0);
  EXPECT_EQ(set.type, kTypeNumeric);
  // setType changes the code alone; the number stays readable under the new type.
  set.setType(kTypeZipCode);
  EXPECT_EQ(set.type, kTypeZipCode);
  EXPECT_EQ(set.numberValue(), 4);
}

TEST(SCValueTest, DataTypeNames) {
  EXPECT_EQ(DataTypeCode("NUMERIC"), 0);
  EXPECT_EQ(DataTypeCode("datetime"), 1);
  EXPECT_EQ(DataTypeCode("Zip Code"), 6);
  EXPECT_EQ(DataTypeCode("NONE"), 7);
  // Unknown names and "NONE" share code 7, so the code cannot tell them apart.
  EXPECT_EQ(DataTypeCode(""), 7);
  EXPECT_EQ(DataTypeCode("NUMBER"), 7);
  EXPECT_EQ(DataTypeName(5), "MEMO");
  EXPECT_EQ(DataTypeName(8), "");
}

TEST(SCValueTest, Comparisons) {
  auto at = [](std::uint32_t day, std::uint32_t seconds) { return SCValue(ZTime(day, seconds)); };
  // Keeps the number 1.0 under each type code, so the outcome depends on the type and not on the
  // content.
  auto typed = [](std::int32_t type) {
    SCValue v(1.0);
    v.setType(type);
    return v;
  };
  const SCValue null;
  // For date-times the four results are not opposites of each other: notLess and notGreater look
  // at the day alone, while less also looks at the seconds within a day. So 10/36000 against
  // 10/82800 is both less and not less, yet not equal. In the high-byte row, 0xE9 is 233 and sorts
  // after "z" (122); as a signed char it would sort before it.
  struct Row {
    const char* label;
    SCValue a, b;
    bool equals, notLess, less, notGreater;
  } rows[] = {
      {"numbers 1 < 2", SCValue(1.0), SCValue(2.0), false, false, true, true},
      {"equal numbers", SCValue(2.0), SCValue(2.0), true, true, false, true},
      {"texts, case matters", SCValue(std::string("B")), SCValue(std::string("a")), false, false,
       true, true},
      {"equal texts", SCValue(std::string("x")), SCValue(std::string("x")), true, true, false,
       true},
      {"high bytes compare unsigned", SCValue(std::string("\xE9")), SCValue(std::string("z")),
       false, true, false, false},
      {"same date-time", at(10, 500), at(10, 500), true, true, true, true},
      {"date-times by date only", at(10, 36000), at(10, 82800), false, true, true, true},
      {"later seconds not less", at(10, 82800), at(10, 36000), false, true, false, true},
      {"earlier day", at(9, 99999), at(10, 0), false, false, true, true},
      {"both null", null, null, true, false, false, false},
      {"type 7", typed(kTypeNone), SCValue(1.0), true, false, false, false},
      {"type 2 compares false", typed(kTypeTime), typed(kTypeTime), false, false, false, false},
      {"type 6 compares false", typed(kTypeZipCode), typed(kTypeZipCode), false, false, false,
       false},
      {"null a proceeds by its type 7", null, SCValue(3.0), true, false, false, false},
  };
  for (const Row& row : rows) {
    // The order of the operands matters: the type of `a` picks the rule, and `b` just supplies the
    // content.
    EXPECT_EQ(row.a.equals(row.b), row.equals) << row.label;
    EXPECT_EQ(row.a.notLess(row.b), row.notLess) << row.label;
    EXPECT_EQ(row.a.less(row.b), row.less) << row.label;
    EXPECT_EQ(row.a.notGreater(row.b), row.notGreater) << row.label;
  }
}

TEST(SCValueTest, ArchiveRoundTripAndVersions) {
  SCValue value(std::string("Blue"));
  value.storedKind = 3;
  value.number = 1.25;
  value.time = ZTime(2451544, 42);
  ArchiveWriter writer;
  WriteFields(writer, value);
  // The lengths are given because the pieces contain zero bytes, which would end a plain literal
  // early. The order is version, storedKind, isNull and type, then 1.25 as a little-endian double,
  // the length byte 4 with "Blue", and the ZTime: version 1, day 0x256858 = 2451544, seconds 0x2A
  // = 42.
  std::string expected = std::string("\x01\x00\x03\x00\x04", 5) +
                         std::string("\x00\x00\x00\x00\x00\x00\xF4\x3F", 8) +
                         "\x04"
                         "Blue" +
                         std::string("\x01\x00\x58\x68\x25\x00\x2A\x00\x00\x00", 10);
  EXPECT_EQ(writer.bytes(), expected);
  ArchiveReader reader(writer.bytes());
  SCValue read;
  read.readFrom(reader);
  EXPECT_EQ(read.storedKind, 3);
  EXPECT_EQ(read.isNull, 0);
  EXPECT_EQ(read.type, kTypeText);
  EXPECT_EQ(read.number, 1.25);
  EXPECT_EQ(read.text, "Blue");
  EXPECT_EQ(read.time.day, 2451544u);
  EXPECT_EQ(read.time.seconds, 42u);

  // Each row damages the good 28-byte record in one place. The ZTime takes the last 10 bytes, so
  // zeros there give it version 0. The text starts after 13 bytes with its length, so 15 bytes
  // leave one letter of the four announced.
  struct Bad {
    const char* label;
    std::string bytes;
    ArchiveCause cause;
  } bad[] = {
      {"version 2", std::string("\x02\x00", 2) + expected.substr(2), ArchiveCause::kBadIndex},
      {"inner ZTime version 0", expected.substr(0, expected.size() - 10) + std::string(10, '\0'),
       ArchiveCause::kBadIndex},
      {"cut inside the text", expected.substr(0, 15), ArchiveCause::kEndOfFile},
  };
  for (const Bad& row : bad) {
    EXPECT_EQ(testing::RecordFailure<SCValue>(row.bytes), row.cause) << row.label;
  }
}

}  // namespace
}  // namespace zelto
