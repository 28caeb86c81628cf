// The text that the project model's date-times and values show on pages, by a column's display
// format code (text/value_format.h) and precision. Dates and times use the representations of the
// default "C" locale (%x, %X) whatever locale the process has set, and the local time zone for
// clock times.
#pragma once

#include <optional>
#include <string>

#include "model/sc_value.h"
#include "model/z_time.h"
#include "text/value_format.h"

namespace zelto {

// A date-time by format code: the date part exists when `day` is not 0, the time part when
// `seconds` is not 0. Code 6 or -1: "date " then time; 7: the date; 8: the time; 0-5: empty.
std::string FormatDateTime(const ZTime& value, int code);

// The text a value shows: nullopt (no text) for a null value and for type 7; numbers by
// FormatNumber, types 1 to 3 by FormatDateTime, texts unchanged. Formatted text is cut to 511
// bytes, the size of the design tool's scratch buffer.
std::optional<std::string> DisplayText(const SCValue& value, int code, int precision);

}  // namespace zelto
