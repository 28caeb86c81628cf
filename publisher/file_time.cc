#include "publisher/file_time.h"

#include <cstdio>
#include <ctime>

#include "platform/file_system.h"

namespace zelto {

std::string FileTimeTextOf(std::int64_t secondsSinceEpoch) {
  std::time_t seconds = static_cast<std::time_t>(secondsSinceEpoch);
  ::tzset();
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return "00000000,000000";
  char text[64];
  std::snprintf(text, sizeof text, "%d%.2d%.2d,%d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec & ~1);
  return text;
}

std::string FileTimeText(std::string_view path) {
  if (path.empty() || !fs::FileExists(path)) return "00000000,000000";
  std::optional<std::int64_t> time = fs::ModificationTime(path);
  return time ? FileTimeTextOf(*time) : "00000000,000000";
}

}  // namespace zelto
