// The file-time text that both ends of a publishing conversation compare as text: year, month,
// day, hour, minute and second of a file's last write in local time (TZ), "%d%.2d%.2d,%d%.2d%.2d",
// the seconds rounded down to even ("20010315,93006" for 9:30:06 on 15 March 2001).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelto {

// The text of a time in seconds since the Unix epoch.
std::string FileTimeTextOf(std::int64_t secondsSinceEpoch);

// The text of a file's last write, or "00000000,000000" when there is no such file.
std::string FileTimeText(std::string_view path);

}  // namespace zelto
