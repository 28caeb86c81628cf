/*
 * Formats a last-write time as local-time text, falling back to all zeros when the file, its time
 * or its local date cannot be had, so callers get text to compare in every case.
 */
#include "publisher/file_time.h"

#include <cstdio>

#include "platform/file_system.h"
#include "platform/local_time.h"

namespace zelto {

std::string FileTimeTextOf(std::int64_t secondsSinceEpoch) {
  const std::optional<LocalClock> local = LocalClockOf(secondsSinceEpoch);
  if (!local) return "00000000,000000";
  char text[64];
  // Clearing the lowest bit makes second 7 into 6.
  std::snprintf(text, sizeof text, "%d%.2d%.2d,%d%.2d%.2d", local->year, local->month, local->day,
                local->hour, local->minute, local->second & ~1);
  return text;
}

std::string FileTimeText(std::string_view path) {
  if (path.empty() || !fs::FileExists(path)) return "00000000,000000";
  std::optional<std::int64_t> time = fs::ModificationTime(path);
  return time ? FileTimeTextOf(*time) : "00000000,000000";
}

}  // namespace zelto
