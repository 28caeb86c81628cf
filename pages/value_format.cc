/*
 * Turns numbers and date-times into display text. A finite number is usually printed by snprintf,
 * split into bare digits and a decimal position, then reassembled with sign, grouping and currency
 * or percent marks; scientific text skips the split and only has its exponent widened. Date-times
 * are broken into calendar or clock fields and printed by strftime_l under a fixed C locale. Two
 * dispatchers sit on top and pick the number or date-time path by the value's type, passing
 * character data through unformatted.
 */
#include "pages/value_format.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <locale.h>
#include <string>

#include "platform/ascii_text.h"

namespace zelto {

namespace {

// A name's index here is its format code, so the order must match the FormatCodes values:
// "Percent" at index 4 is kFormatPercent.
constexpr std::array<std::string_view, 9> kFormatNames = {
    "General Number", "Currency", "Fixed", "Standard", "Percent",
    "Scientific",     "Date & Time", "Date", "Time"};

constexpr std::size_t kScratchTextLimit = 511;

// A precision as a signed 16-bit count; negative means "not set".
int NormalisePrecision(int precision) {
  // An unsigned reading of the 16-bit field is folded back to its signed value: 0xFFFF is 65535 -
  // 65536 = -1, "not set".
  if (precision >= 0x8000 && precision <= 0xFFFF) precision -= 0x10000;
  return precision;
}

// `pattern` must take an int precision and then a double, as "%.*f" does. The first call only
// measures, so long results such as 1e300 in fixed notation fit.
std::string Printf(const char* pattern, int precision, double value) {
  int size = std::snprintf(nullptr, 0, pattern, precision, value);
  if (size < 0) return std::string();
  // The extra byte holds the terminator snprintf writes; the resize below removes it again.
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), pattern, precision, value);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// The decimal digits of |value| rounded to `decimals` places, without leading zeros, and the
// position of the decimal point among them (0 or negative for values below 1 and 0.1).
struct Digits {
  std::string digits;
  int point = 0;
  bool negative = false;
};

// With 2 decimals, 0.05 prints as "0.05": the collected digits are "005" with one integer digit,
// two leading zeros go, and the result is "5" with point 1 - 2 = -1. Zero leaves no digits at all
// and point -2, which FixedBody turns back into "0.00".
Digits FixedDigits(double value, int decimals) {
  Digits d;
  // The sign is kept apart because Currency shows it as parentheses; negative zero counts as
  // positive.
  d.negative = std::signbit(value) && value != 0;
  std::string text = Printf("%.*f", decimals, std::fabs(value));
  std::string all;
  int integerDigits = 0;
  bool seenPoint = false;
  for (char c : text) {
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    all.push_back(c);
    if (!seenPoint) ++integerDigits;
  }
  std::size_t leading = 0;
  while (leading < all.size() && all[leading] == '0') ++leading;
  d.digits = all.substr(leading);
  d.point = integerDigits - static_cast<int>(leading);
  return d;
}

// Exactly 15 significant digits of |value| and the decimal position.
Digits SignificantDigits(double value) {
  Digits d;
  d.negative = std::signbit(value) && value != 0;
  std::string text = Printf("%.*e", 14, std::fabs(value));  // d.dddddddddddddde[+-]XX
  std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') d.digits.push_back(text[i]);
  }
  // Skips the 'e'; atoi reads the sign and digits after it. 123.45 has exponent 2, hence point 3:
  // three digits stand before the decimal point.
  int exponent = std::atoi(text.c_str() + e + 1);
  d.point = (value == 0) ? 0 : exponent + 1;
  return d;
}

// "1234567" -> "1,234,567".
std::string Grouped(std::string_view integer) {
  std::string out;
  for (std::size_t i = 0; i < integer.size(); ++i) {
    out.push_back(integer[i]);
    // A comma follows a digit when a multiple of three digits remains: in "1234567" that is after
    // the 1 (6 left) and after the 4 (3 left). The input must be digits only, without a sign.
    std::size_t following = integer.size() - i - 1;
    if (following > 0 && following % 3 == 0) out.push_back(',');
  }
  return out;
}

// The part of a fixed-format number after the sign: integer digits (grouped or not), the point
// when there are decimals, the zeros between point and first digit, and the rest.
std::string FixedBody(const Digits& d, int decimals, bool grouped) {
  // `decimals` must be the count given to FixedDigits, since the digits already end at that place.
  std::string out;
  if (d.point <= 0) {
    out = "0";
  } else {
    std::string_view integer = std::string_view(d.digits).substr(0, static_cast<std::size_t>(d.point));
    out = grouped ? Grouped(integer) : std::string(integer);
  }
  if (decimals > 0) out += ".";
  // Restores the zeros FixedDigits stripped after the point: digits "5" with point -1 give "0."
  // then "0" then "5".
  if (d.point < 0) out.append(static_cast<std::size_t>(std::min(decimals, -d.point)), '0');
  // Without decimals the integer part uses up all digits, as for "123" with point 3, and nothing
  // is added.
  if (d.point < static_cast<int>(d.digits.size())) {
    out += d.digits.substr(static_cast<std::size_t>(std::max(d.point, 0)));
  }
  return out;
}

std::string NonFinite(double value) {
  // NaN compares false with everything, so without this test it would come out as "inf".
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

std::string Fixed(double value, int decimals) {
  Digits d = FixedDigits(value, decimals);
  return (d.negative ? "-" : "") + FixedBody(d, decimals, false);
}

// Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 shows as 0.3. The layout is
// plain notation, without an exponent: 1e20 has point 21, so its 15 digits are followed by 6
// zeros.
std::string General(double value) {
  Digits d = SignificantDigits(value);
  std::string out = d.negative ? "-" : "";
  if (d.point <= 0) {
    out += "0";
  } else if (d.point <= 15) {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
  } else {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - 15), '0');
  }
  // The point is added even for whole numbers so that stripping zeros stops at it:
  // "100.000000000000" shrinks to "100." and then to "100", not to "1".
  out += ".";
  if (d.point < 0) out.append(static_cast<std::size_t>(std::min(-d.point, 15)), '0');
  if (d.point < 15) out += d.digits.substr(static_cast<std::size_t>(std::max(d.point, 0)));
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::string Scientific(double value, int decimals) {
  std::string text = Printf("%.*e", decimals, value);
  // The exponent takes three digits: 1.2346e+004.
  std::size_t e = text.find('e');
  // The digits start two places after the 'e', behind the sign; text without that shape is
  // returned as printed.
  if (e == std::string::npos || e + 2 > text.size()) return text;
  std::string exponent = text.substr(e + 2);
  while (exponent.size() < 3) exponent.insert(exponent.begin(), '0');
  return text.substr(0, e + 2) + exponent;
}

locale_t CLocale() {
  // Created once on first use and kept for the life of the process, so the process locale has no
  // influence on dates and times.
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

std::string Strftime(const char* pattern, const std::tm& tm) {
  char buffer[128];
  // strftime_l returns 0 when the result does not fit, which gives an empty string here.
  std::size_t n = strftime_l(buffer, sizeof buffer, pattern, &tm, CLocale());
  return std::string(buffer, n);
}

std::string DatePart(const ZTime& value) {
  int year, month, day;
  if (!value.calendarDate(year, month, day)) return std::string();
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so 12/31/1999 is stored as 99, 11, 31.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  return Strftime("%x", tm);
}

std::string TimePart(const ZTime& value) {
  std::tm tm{};
  // Only the clock fields are filled; the C locale's %X reads nothing else.
  value.localClock(tm.tm_hour, tm.tm_min, tm.tm_sec);
  return Strftime("%X", tm);
}

}  // namespace

int FormatCode(std::string_view name) {
  for (std::size_t i = 0; i < kFormatNames.size(); ++i) {
    if (EqualsIgnoreCase(name, kFormatNames[i])) return static_cast<int>(i);
  }
  return kFormatNone;
}

std::string FormatNumber(double value, int code, int precision) {
  // Must come before the switch, because FixedDigits and SignificantDigits expect decimal digits
  // in the printed text. Infinity and NaN therefore carry no "$" or "%".
  if (!std::isfinite(value)) return NonFinite(value);
  int p = NormalisePrecision(precision);
  bool set = p >= 0;
  switch (code) {
    case kFormatCurrency: {
      int decimals = set ? p : 2;
      Digits d = FixedDigits(value, decimals);
      // The "$" goes inside the parentheses of a negative amount: -5 gives "($5.00)".
      std::string body = "$" + FixedBody(d, decimals, true);
      return d.negative ? "(" + body + ")" : body;
    }
    case kFormatStandard: {
      int decimals = set ? p : 2;
      Digits d = FixedDigits(value, decimals);
      return (d.negative ? "-" : "") + FixedBody(d, decimals, true);
    }
    case kFormatFixed:
      return Fixed(value, set ? p : 2);
    case kFormatPercent:
      // Scaling happens before rounding, so the precision counts decimals of the percentage: 0.075
      // gives "7.50%".
      return Fixed(value * 100, set ? p : 2) + "%";
    case kFormatScientific:
      return Scientific(value, set ? p : 4);
    default:
      return set ? Fixed(value, p) : General(value);
  }
}

std::string FormatDateTime(const ZTime& value, int code) {
  switch (code) {
    case kFormatDate:
      return value.hasDate() ? DatePart(value) : std::string();
    case kFormatTime:
      return value.hasTime() ? TimePart(value) : std::string();
    case kFormatGeneralNumber:
    case kFormatCurrency:
    case kFormatFixed:
    case kFormatStandard:
    case kFormatPercent:
    case kFormatScientific:
      return std::string();
    // Takes kFormatDateTime, kFormatNone and unknown codes. The space belongs to the date, so a
    // date without a time keeps it at the end.
    default: {
      std::string out;
      if (value.hasDate()) out = DatePart(value) + " ";
      if (value.hasTime()) out += TimePart(value);
      return out;
    }
  }
}

std::string FormatByType(int sqlType, const RawColumnValue& value, int code, int precision) {
  if (value.isNull) return std::string();
  switch (sqlType) {
    case 1: case 12: case -5: case -1:  // char, varchar, bigint, long varchar
    case -8: case -9: case -10:         // their wide forms
      return value.text;
    case 2: case 3: case 6: case 8:     // numeric, decimal, float, double
    case 4: case 5: case 7: case -6: case -7:  // integer, smallint, real, tinyint, bit
      return FormatNumber(value.number, code, precision);
    case 9: case 91:                    // date
      // A new ZTime with only the day drops any clock time the fetched value holds; the time case
      // below drops the day in the same way.
      return FormatDateTime(ZTime(value.time.day, 0), code);
    case 10: case 92:                   // time
      return FormatDateTime(ZTime(0, value.time.seconds), code);
    case 11: case 93:                   // timestamp
      return FormatDateTime(value.time, code);
    default:
      return std::string();
  }
}

std::optional<std::string> DisplayText(const SCValue& value, int code, int precision) {
  // nullopt means there is no text to show, which callers can tell apart from an empty text.
  if (value.isNull != 0) return std::nullopt;
  std::string text;
  switch (value.type) {
    case kTypeNumeric:
      text = FormatNumber(value.number, code, precision);
      break;
    case kTypeDateTime:
    case kTypeTime:
    case kTypeDate:
      text = FormatDateTime(value.time, code);
      break;
    case kTypeText:
    case kTypeMemo:
    case kTypeZipCode:
      // Returns directly, so character data bypasses the length cut below.
      return value.text;
    default:
      return std::nullopt;
  }
  if (text.size() > kScratchTextLimit) text.resize(kScratchTextLimit);
  return text;
}

}  // namespace zelto
