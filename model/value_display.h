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

// A result column's value as fetched, for FormatByType.
struct RawColumnValue {
  bool isNull = true;
  std::string text;   // character types
  double number = 0;  // numeric types, converted to double
  ZTime time;         // date (day only), time (seconds only) and timestamp (both) types
};

// The text of a result column by its ODBC SQL type: character types give the text as read, numeric
// types FormatNumber, date/time types FormatDateTime with only the parts the type has; a null value
// and other types (binary) give "".
std::string FormatByType(int sqlType, const RawColumnValue& value, int code, int precision);

// The text a value shows: nullopt (no text) for a null value and for type 7; numbers by
// FormatNumber, types 1 to 3 by FormatDateTime, texts unchanged. Formatted text is cut to 511
// bytes, the size of the design tool's scratch buffer.
std::optional<std::string> DisplayText(const SCValue& value, int code, int precision);

}  // namespace zelto
