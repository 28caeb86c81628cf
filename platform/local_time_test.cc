/*
 * Checks the two conversions against known instants and against each other. Each table row is run
 * in both directions under its own time zone, so a change of TZ between rows has to take effect
 * within one process.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include "tests/support/time_zone.h"

namespace zelto {
namespace {

using zelto::testing::ScopedTimeZone;

bool operator==(const LocalClock& a, const LocalClock& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

TEST(LocalTimeTest, InstantAndClockInTheZoneOfTheMoment) {
  // The first two rows share one instant: EST5 lies five hours behind UTC, so 7:00 there is 12:00
  // in UTC.
  const struct {
    const char* zone;
    LocalClock clock;
    std::int64_t instant;
  } rows[] = {
      {"UTC0", {2001, 3, 15, 12, 0, 0}, 984657600},
      {"EST5", {2001, 3, 15, 7, 0, 0}, 984657600},
      {"Europe/Berlin", {2024, 1, 15, 11, 0, 0}, 1705312800},  // winter: UTC+1
      {"Europe/Berlin", {2024, 7, 1, 12, 0, 0}, 1719828000},   // summer: UTC+2
  };
  for (const auto& row : rows) {
    ScopedTimeZone zone(row.zone);
    EXPECT_EQ(LocalInstantOf(row.clock), row.instant) << row.zone;
    const std::optional<LocalClock> clock = LocalClockOf(row.instant);
    ASSERT_TRUE(clock.has_value()) << row.zone;
    EXPECT_TRUE(*clock == row.clock) << row.zone << " " << clock->hour;
  }
}

TEST(LocalTimeTest, FieldsOutOfRangeCarryOver) {
  ScopedTimeZone zone("UTC0");
  EXPECT_EQ(LocalInstantOf({2001, 1, 32, 0, 0, 0}), LocalInstantOf({2001, 2, 1, 0, 0, 0}));
  // Second 60 carries through minute and hour to 12:00:00, the instant of the table's first row.
  EXPECT_EQ(LocalInstantOf({2001, 3, 15, 11, 59, 60}), 984657600);
}

TEST(LocalTimeTest, AnInstantTheSystemCannotRepresent) {
  // The year of this instant does not fit the int that struct tm has for it.
  EXPECT_FALSE(LocalClockOf(INT64_MAX).has_value());
  const LocalClock zeroed;  // what an all-zero struct tm stands for
  EXPECT_EQ(zeroed.year, 1900);
  EXPECT_EQ(zeroed.month, 1);
  EXPECT_EQ(zeroed.day, 0);
}

}  // namespace
}  // namespace zelto
