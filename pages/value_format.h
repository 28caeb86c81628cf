// Value formatting: the text that numbers and date-times show on pages, chosen by a column's display
// format ("General Number", "Currency", ... "Time") and precision (decimals). Dates and times use
// the representations of the default "C" locale (%x, %X) whatever locale the process has set, and
// the local time zone for clock times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/sc_value.h"
#include "model/z_time.h"

namespace zelto {

enum FormatCodes : int {
  kFormatNone = -1,
  kFormatGeneralNumber = 0,
  kFormatCurrency = 1,
  kFormatFixed = 2,
  kFormatStandard = 3,
  kFormatPercent = 4,
  kFormatScientific = 5,
  kFormatDateTime = 6,
  kFormatDate = 7,
  kFormatTime = 8,
};

// The code of a format name, ignoring case; -1 for an empty or unknown name.
int FormatCode(std::string_view name);

// A number by format code. `precision` is a signed 16-bit count of decimals; a negative value
// (0xFFFF) means "not set", which gives each format its default. Codes 6 to 8 and unknown codes
// format as General Number.
std::string FormatNumber(double value, int code, int precision);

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
