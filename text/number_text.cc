/*
 * Reads and writes numbers through from_chars and to_chars, which ignore the process locale. The
 * strict readers first measure the text with PlainDecimalLength and go on only when the whole of
 * it matches; LeadingDecimal converts just the measured part, and LeadingCNumber leaves the
 * grammar to from_chars. Convert supplies infinity or 0 for values out of range, with TooLarge
 * telling the two apart, while ParseDecimal and LeadingDecimal call from_chars directly and answer
 * such values in their own way. The writers fill a buffer with room for the longest double and cut
 * it to what was written.
 */
#include "text/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/ascii_text.h"

namespace zelto {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the plain decimal at the start of `text` (its grammar in the header), or 0 when
// none starts there. `withExponent` false stops before an exponent.
std::size_t PlainDecimalLength(std::string_view text, bool withExponent) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Counts digits on both sides of the point, so "1." and ".5" pass and "." does not.
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (withExponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exponentDigits = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++exponentDigits;
    if (exponentDigits == 0) return 0;  // "1e" is no plain decimal
    i = j;
  }
  return i;
}

// For a number that from_chars found beyond the range of double: whether it is too large (else it
// is too small). `number` is the matched text without sign; `hex` for a hexadecimal mantissa with
// a binary exponent.
bool TooLarge(std::string_view number, bool hex) {
  const char exponentMark = hex ? 'p' : 'e';
  std::size_t i = 0;
  // Roughly the power of ten, or of two in hex, of the first non-zero digit: digits before the
  // point raise it, zeros directly after the point lower it. "1e400" gives 1 + 400, so too large;
  // "0.001e-400" gives -2 - 400, so too small.
  long magnitude = 0;
  bool seenPoint = false;
  bool seenDigit = false;
  for (; i < number.size(); ++i) {
    const char c = number[i];
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    // Subtracting 32 gives the upper-case letter. In hex the mark is 'p', since 'e' is a digit
    // there.
    if (c == exponentMark || c == exponentMark - 32) break;
    if (c != '0') seenDigit = true;
    if (!seenPoint && seenDigit) magnitude += hex ? 4 : 1;
    if (seenPoint && !seenDigit) magnitude -= hex ? 4 : 1;
  }
  long exponent = 0;
  bool negative = false;
  if (i < number.size()) {
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    for (; i < number.size() && IsDigit(number[i]); ++i) {
      // Stops growing once it reaches 1000000, so a long run of digits cannot overflow.
      if (exponent < 1000000) exponent = exponent * 10 + (number[i] - '0');
    }
  }
  return magnitude + (negative ? -exponent : exponent) > 0;
}

// from_chars with strtod's answer for values beyond the range of double.
double Convert(const char* first, const char* last, std::chars_format format, bool hex,
               const char** end) {
  double value = 0.0;
  const std::from_chars_result result = std::from_chars(first, last, value, format);
  *end = result.ptr;
  // from_chars reports too large and too small with the same code and stores no value, so the
  // answer is worked out from the text.
  if (result.ec == std::errc::result_out_of_range) {
    return TooLarge(std::string_view(first, static_cast<std::size_t>(result.ptr - first)), hex)
               ? std::numeric_limits<double>::infinity()
               : 0.0;
  }
  // `end` equal to `first` tells the caller that no number was read.
  if (result.ec != std::errc()) *end = first;
  return result.ec == std::errc() ? value : 0.0;
}

// The text to_chars wrote into `out`, or "" when it did not fit.
std::string Written(std::to_chars_result result, std::string& out) {
  if (result.ec != std::errc()) return std::string();
  out.resize(static_cast<std::size_t>(result.ptr - out.data()));
  return out;
}

}  // namespace

bool IsPlainDecimal(std::string_view text, bool exponent) {
  return !text.empty() && PlainDecimalLength(text, exponent) == text.size();
}

std::optional<double> ReadPlainDecimal(std::string_view text) {
  if (text.empty() || PlainDecimalLength(text, true) != text.size()) return std::nullopt;
  const bool negative = text.front() == '-';
  // from_chars takes no '+', so the sign is removed here and applied at the end, which also makes
  // "-0" read as -0.
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  const char* end = nullptr;
  const double value =
      Convert(text.data(), text.data() + text.size(), std::chars_format::general, false, &end);
  return negative ? -value : value;
}

std::optional<double> ParseDecimal(std::string_view text) {
  text = TrimSpacesAndTabs(text);
  if (text.empty() || PlainDecimalLength(text, true) != text.size()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Too small a value fails here as well: "1e-400" gives nothing, where ReadPlainDecimal gives 0.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

double LeadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
    ++i;
  }
  text.remove_prefix(i);
  const std::size_t length = PlainDecimalLength(text, false);
  if (length == 0) return 0.0;
  const bool negative = text.front() == '-';
  // Converting only this length keeps from_chars from reading an exponent: of "1e3" it sees "1".
  std::string_view body = text.substr(0, length);
  if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

double LeadingCNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  const char* end = nullptr;
  double value = 0.0;
  // from_chars reads no "0x" prefix, so it is skipped by hand.
  if (last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    value = Convert(first + 2, last, std::chars_format::hex, true, &end);
    // "0x" without hexadecimal digits is the number 0 followed by other text.
    if (end == first + 2) value = 0.0;
  } else {
    value = Convert(first, last, std::chars_format::general, false, &end);
    // Returns before the sign is applied, so "-" gives 0 and not -0.
    if (end == first) return 0.0;  // no number: a sign alone reads nothing
  }
  return negative ? -value : value;
}

std::string FixedText(double value, int decimals) {
  if (decimals < 0) decimals = 6;  // as printf takes a negative precision
  // The largest double has 309 digits before the point; with sign and point that is 311 bytes
  // beyond `decimals`.
  std::string out(static_cast<std::size_t>(decimals) + 330, '\0');
  return Written(
      std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals),
      out);
}

std::string ScientificText(double value, int decimals) {
  if (decimals < 0) decimals = 6;
  // Sign, digit, point and an exponent such as "e-324" take 8 bytes beyond `decimals`.
  std::string out(static_cast<std::size_t>(decimals) + 32, '\0');
  return Written(std::to_chars(out.data(), out.data() + out.size(), value,
                               std::chars_format::scientific, decimals),
                 out);
}

std::string PaddedFixedText(double value, int width, int decimals) {
  std::string text = FixedText(value, decimals);
  const bool left = width < 0;  // as printf's '-' flag
  // A width of -12 means 12 bytes with the blanks on the right.
  const std::size_t size = static_cast<std::size_t>(left ? -static_cast<long>(width) : width);
  if (text.size() >= size) return text;
  if (left) return text + std::string(size - text.size(), ' ');
  return std::string(size - text.size(), ' ') + text;
}

std::string NumberText(double value) {
  if (value == 0.0) return "0";  // also -0
  // Without an exponent the texts can be long: 5e-324 takes 326 bytes.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

// Looks at each byte alone, so neither the pairing of parentheses nor the place of commas counts:
// "1,2,3" becomes "123".
std::string StripNumberDecoration(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c != '$' && c != '(' && c != ')' && c != ',') kept.push_back(c);
  }
  return kept;
}

}  // namespace zelto
