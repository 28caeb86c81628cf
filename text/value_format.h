// Value formatting: the text that numbers show on pages, chosen by a column's display format
// ("General Number", "Currency", ... "Time") and precision (decimals). The date-times and values of
// the project model are formatted by model/value_display.h on top of this.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// Display format codes; their names are the format-name table of model/column_names.h.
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

// A number by format code. `precision` is a signed 16-bit count of decimals; a negative value
// (0xFFFF) means "not set", which gives each format its default. Codes 6 to 8 and unknown codes
// format as General Number.
std::string FormatNumber(double value, int code, int precision);

}  // namespace zelto
