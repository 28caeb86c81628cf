/*
 * Lays out a double as display text. FormatNumber settles infinities and NaN first, then the
 * precision, then picks a layout by code. The fixed layouts split the rounded text into digits and
 * a point position and put it together again, grouped or not; the general one does the same from
 * 15 significant digits, and the scientific one only rewrites the exponent. No state is kept
 * between calls.
 */
#include "text/value_format.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "text/number_text.h"

namespace zelto {

namespace {

// A precision as a signed 16-bit count; negative means "not set".
int NormalisePrecision(int precision) {
  // The upper half of the unsigned 16-bit range wraps to negative, so 0xFFFF becomes -1 and 0x8000
  // becomes -32768; other values pass unchanged.
  if (precision >= 0x8000 && precision <= 0xFFFF) precision -= 0x10000;
  return precision;
}

// The decimal digits of |value| rounded to `decimals` places, without leading zeros, and the
// position of the decimal point among them (0 or negative for values below 1 and 0.1).
struct Digits {
  // 1234.5 at one decimal is held as "12345" with point 4, and 0.05 at two decimals as "5" with
  // point -1.
  std::string digits;
  int point = 0;
  bool negative = false;
};

Digits FixedDigits(double value, int decimals) {
  Digits d;
  // The comparison keeps negative zero from showing a minus sign.
  d.negative = std::signbit(value) && value != 0;
  std::string text = FixedText(std::fabs(value), decimals);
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
  // Stripped zeros move the point left by as many places. Zero at two decimals strips all of
  // "000", leaving no digits and point -2, from which FixedBody still writes 0.00.
  d.point = integerDigits - static_cast<int>(leading);
  return d;
}

// Exactly 15 significant digits of |value| and the decimal position.
Digits SignificantDigits(double value) {
  Digits d;
  d.negative = std::signbit(value) && value != 0;
  std::string text = ScientificText(std::fabs(value), 14);  // d.dddddddddddddde[+-]XX
  std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') d.digits.push_back(text[i]);
  }
  // atoi takes the sign after the e: 1.2345e+04 gives 4, hence five digits before the point.
  int exponent = std::atoi(text.c_str() + e + 1);
  d.point = (value == 0) ? 0 : exponent + 1;
  return d;
}

// "1234567" -> "1,234,567".
std::string Grouped(std::string_view integer) {
  std::string out;
  for (std::size_t i = 0; i < integer.size(); ++i) {
    out.push_back(integer[i]);
    // A comma follows a digit when a multiple of three digits remains: in 1234567 that is after
    // the 1 (six left) and the 4 (three left).
    std::size_t following = integer.size() - i - 1;
    if (following > 0 && following % 3 == 0) out.push_back(',');
  }
  return out;
}

// The part of a fixed-format number after the sign: integer digits (grouped or not), the point
// when there are decimals, the zeros between point and first digit, and the rest.
std::string FixedBody(const Digits& d, int decimals, bool grouped) {
  std::string out;
  if (d.point <= 0) {
    out = "0";
  } else {
    std::string_view integer =
        std::string_view(d.digits).substr(0, static_cast<std::size_t>(d.point));
    out = grouped ? Grouped(integer) : std::string(integer);
  }
  if (decimals > 0) out += ".";
  if (d.point < 0) out.append(static_cast<std::size_t>(std::min(decimals, -d.point)), '0');
  if (d.point < static_cast<int>(d.digits.size())) {
    // A negative point has already been written as zeros, so the digits then start from the first
    // one.
    out += d.digits.substr(static_cast<std::size_t>(std::max(d.point, 0)));
  }
  return out;
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

std::string Fixed(double value, int decimals) {
  Digits d = FixedDigits(value, decimals);
  return (d.negative ? "-" : "") + FixedBody(d, decimals, false);
}

std::string General(double value) {
  Digits d = SignificantDigits(value);
  std::string out = d.negative ? "-" : "";
  if (d.point <= 0) {
    out += "0";
  } else if (d.point <= 15) {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
  } else {
    out += d.digits;
    // Places beyond the fifteenth digit are filled with zeros: 1e20 has point 21 and gets six.
    out.append(static_cast<std::size_t>(d.point - 15), '0');
  }
  // The point is added even to whole numbers because it stops the stripping of zeros below: 100
  // becomes "100.000000000000" and then 100, not 1.
  out += ".";
  if (d.point < 0) out.append(static_cast<std::size_t>(std::min(-d.point, 15)), '0');
  if (d.point < 15) out += d.digits.substr(static_cast<std::size_t>(std::max(d.point, 0)));
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::string Scientific(double value, int decimals) {
  std::string text = ScientificText(value, decimals);
  // The exponent takes three digits: 1.2346e+004.
  std::size_t e = text.find('e');
  if (e == std::string::npos || e + 2 > text.size()) return text;
  // Skips the e and its sign, so "e+04" yields "04" and is padded to "004"; an exponent of three
  // digits stays as it is.
  std::string exponent = text.substr(e + 2);
  while (exponent.size() < 3) exponent.insert(exponent.begin(), '0');
  return text.substr(0, e + 2) + exponent;
}

}  // namespace

std::string FormatNumber(double value, int code, int precision) {
  if (!std::isfinite(value)) return NonFinite(value);
  int p = NormalisePrecision(precision);
  bool set = p >= 0;
  switch (code) {
    case kFormatCurrency: {
      int decimals = set ? p : 2;
      Digits d = FixedDigits(value, decimals);
      std::string body = "$" + FixedBody(d, decimals, true);
      // Parentheses replace the minus sign and enclose the dollar sign as well: -5 gives ($5.00).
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
      // Scaling comes before rounding, so the decimals are those of the percentage: 0.075 gives
      // 7.50%.
      return Fixed(value * 100, set ? p : 2) + "%";
    case kFormatScientific:
      return Scientific(value, set ? p : 4);
    default:
      return set ? Fixed(value, p) : General(value);
  }
}

}  // namespace zelto
