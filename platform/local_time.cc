/*
 * Converts between Unix time and local calendar fields through the C library, calling tzset before
 * each conversion because localtime_r need not read TZ itself.
 */
#include "platform/local_time.h"

#include <time.h>

namespace zelto {

std::optional<LocalClock> LocalClockOf(std::int64_t secondsSinceEpoch) {
  ::tzset();
  const auto t = static_cast<time_t>(secondsSinceEpoch);
  struct tm local {};
  if (::localtime_r(&t, &local) == nullptr) return std::nullopt;
  return LocalClock{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::int64_t LocalInstantOf(const LocalClock& clock) {
  ::tzset();
  struct tm local {};
  local.tm_year = clock.year - 1900;
  local.tm_mon = clock.month - 1;
  local.tm_mday = clock.day;
  local.tm_hour = clock.hour;
  local.tm_min = clock.minute;
  local.tm_sec = clock.second;
  // A negative value makes mktime work out daylight-saving time; the 0 of the zeroed struct would
  // assert standard time.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(::mktime(&local));
}

}  // namespace zelto
