// The local time zone: the calendar date and clock of an instant, and the instant of a local date
// and clock. Both take the zone that TZ names at the moment of the call (a changed TZ takes
// effect).
#pragma once

#include <cstdint>
#include <optional>

namespace zelto {

// A local calendar date and clock. The defaults are what an all-zero `struct tm` stands for.
struct LocalClock {
  int year = 1900;
  int month = 1;  // 1 to 12
  int day = 0;    // day of the month, 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The local date and clock of `secondsSinceEpoch` (Unix time); nothing when the system cannot
// represent it.
std::optional<LocalClock> LocalClockOf(std::int64_t secondsSinceEpoch);

// The Unix time of a local date and clock; the zone decides whether daylight-saving time applies.
// Fields out of their ranges are carried over (the 32nd of January is the 1st of February); -1
// when the system cannot represent the instant.
std::int64_t LocalInstantOf(const LocalClock& clock);

}  // namespace zelto
