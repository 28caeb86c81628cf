// Number text: every reading and writing of decimal numbers in the system, with one grammar each
// and independent of the process locale (a comma LC_NUMERIC changes none of them). Reading is
// std::from_chars, writing std::to_chars; both give what the C library gives in the "C" locale.
//
// The grammars:
//   plain decimal    [sign] digits [. digits] [(e|E) [sign] digits], at least one digit before the
//                    exponent: the numbers of request fields, SQL operands and database texts
//   leading decimal  the longest plain decimal without exponent at the start of a text, after
//                    blanks: zip codes and targets that are not plain numbers
//   C number         what strtod reads at the start of a text in the "C" locale: blanks, sign,
//                    decimal with exponent, hexadecimal after "0x", "inf", "infinity", "nan"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelto {

// `text` without the currency sign, parentheses and thousands commas that a visitor types around
// a number ("$9,000" -> "9000", "(12)" -> "12"); every other byte is kept.
std::string StripNumberDecoration(std::string_view text);

// The whole of `text` as a plain decimal (no blanks); nothing otherwise. A value beyond the range
// of double reads as +-infinity, one too small as 0, as strtod reads them.
std::optional<double> ReadPlainDecimal(std::string_view text);

// Whether the whole of `text` is a plain decimal; without `exponent` an exponent is refused.
bool IsPlainDecimal(std::string_view text, bool exponent = true);

// As ReadPlainDecimal, but blanks and tabs around the number are ignored and a value beyond the
// range of double (or infinite) is no number.
std::optional<double> ParseDecimal(std::string_view text);

// The leading decimal of `text`: after leading blanks (space, tab, CR, LF), an optional sign and
// digits with an optional point and digits; no exponent ("1e3" reads as 1). 0 when there are no
// digits or the number is beyond the range of double.
double LeadingDecimal(std::string_view text);

// The number strtod reads at the start of `text` in the "C" locale ("1e3" reads as 1000, "0x10"
// as 16, "inf" as infinity); 0 when no number starts there.
double LeadingCNumber(std::string_view text);

// printf's "%.*f" in the "C" locale: `decimals` digits after the point ("inf", "-nan", ... for
// values that are not finite).
std::string FixedText(double value, int decimals);
// printf's "%.*e" in the "C" locale: one digit, the point, `decimals` digits, "e", the exponent's
// sign and at least two digits.
std::string ScientificText(double value, int decimals);
// printf's "%*.*f": FixedText padded on the left with blanks to `width` bytes.
std::string PaddedFixedText(double value, int width, int decimals);

// A number in plain decimal notation, never an exponent: the shortest text that reads back as the
// same number (100 -> "100", 0.5 -> "0.5", -1200 -> "-1200"); "0" for 0 and -0.
std::string NumberText(double value);

}  // namespace zelto
