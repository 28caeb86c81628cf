/*
 * Turns a CGI request's environment and body into a command word, a parameter string and a cookie,
 * and turns such a string into a map of names and values. ReadCgiRequest takes the command from
 * the front of QUERY_STRING; the parameters are the rest of it for GET and the body for other
 * methods. They stay encoded until ParseParameters splits them with SplitPairs and, for a
 * ParameterMap, decodes each part. Splitting has to come before decoding, or an encoded '&' or '='
 * would be taken for a separator.
 */
#include "cgi/request_intake.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

#include "platform/ascii_text.h"
#include "text/encodings.h"

namespace zelto {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller checks with IsHexDigit first; other characters give a meaningless number.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Walks the name=value pairs of a parameter string after '+' has become ' '.
template <typename Store>
void SplitPairs(std::string text, Store store) {
  std::replace(text.begin(), text.end(), '+', ' ');
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t equals = text.find('=', position);
    // Text with no further '=' is dropped, while an '&' ahead of the '=' stays in the name:
    // "a=1&b&c=2" gives A=1 and B&C=2.
    if (equals == std::string::npos) return;
    std::size_t amp = text.find('&', equals + 1);
    std::string name = ToUpperAscii(std::string_view(text).substr(position, equals - position));
    std::size_t valueEnd = amp == std::string::npos ? text.size() : amp;
    std::string value = text.substr(equals + 1, valueEnd - equals - 1);
    store(std::move(name), std::move(value));
    if (amp == std::string::npos) return;
    position = amp + 1;
  }
}

}  // namespace

// The status is the index, so the order of the texts must match the numeric values of the
// statuses.
const char* IntakeMessage(int status) {
  static const char* const kMessages[] = {
      "No CGI Request Method",
      "No Request specified",
      "No Command Request specified",
      "Request too large",
  };
  if (status < 0 || status > 3) return nullptr;
  return kMessages[status];
}

// Skips leading white space, takes one optional sign and stops at the first character that is not
// a digit: " 12abc" gives 12, and text without digits gives 0.
std::int64_t ParseContentLength(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    // Tested before multiplying, since signed overflow is undefined. Once value is kMax the test
    // holds for every further digit, so it stays there.
    if (value > (kMax - digit) / 10) {
      value = kMax;  // saturate; keep consuming digits
      continue;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

namespace {

// ReadBody without the cut at the first NUL byte; `taken` counts the bytes read from `body`.
std::string ReadStoredBytes(cgienv::ByteSource& body, std::int64_t count, BodyForm form,
                            std::uint64_t& taken) {
  std::string stored;
  taken = 0;
  if (count <= 0) return stored;
  const std::uint64_t limit = static_cast<std::uint64_t>(count);
  char chunk[16384];
  bool lastWasCr = false;
  while (stored.size() < limit) {
    // Never ask for more bytes than may still be stored, so nothing past the body is consumed.
    std::uint64_t room = limit - stored.size();
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof chunk));
    std::size_t got = body.Read(chunk, want);
    if (got == 0) break;
    if (form == BodyForm::kRaw) {
      stored.append(chunk, got);
      taken += got;
      continue;
    }
    for (std::size_t i = 0; i < got && stored.size() < limit; ++i) {
      char c = chunk[i];
      ++taken;
      // lastWasCr outlives the chunk, so a CR ending one read and the LF starting the next remain
      // one pair. An added CR uses up room: with a count of 3, "a\nb" is stored as a, CR, LF and
      // taken ends at 2.
      if (c == '\n' && !lastWasCr) stored.push_back('\r');
      stored.push_back(c);
      lastWasCr = c == '\r';
    }
  }
  return stored;
}

void CutAtNul(std::string& text) {
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
}

}  // namespace

std::string ReadBody(cgienv::ByteSource& body, std::int64_t count, BodyForm form) {
  std::uint64_t taken = 0;
  std::string stored = ReadStoredBytes(body, count, form, taken);
  CutAtNul(stored);
  return stored;
}

std::optional<std::string> ReadBodyWithin(cgienv::ByteSource& body, std::int64_t count,
                                          BodyForm form, std::int64_t limit, bool* cut) {
  limit = std::max<std::int64_t>(limit, 0);
  // One byte past the limit tells a body that is too long from one that just fits.
  std::uint64_t taken = 0;
  // With a limit of 10 and a declared 50, at most 11 bytes are asked for, so a huge declared
  // length costs no more memory. The addition cannot overflow, because it happens only when count
  // is larger than limit.
  std::string stored = ReadStoredBytes(body, count > limit ? limit + 1 : count, form, taken);
  // The size is tested before CutAtNul, so an early NUL byte does not make an oversized body pass.
  if (static_cast<std::int64_t>(stored.size()) > limit) return std::nullopt;
  // True when the source ended early, or when added CRs filled the room before the declared bytes
  // were used up.
  if (cut != nullptr) *cut = count > 0 && taken < static_cast<std::uint64_t>(count);
  CutAtNul(stored);
  return stored;
}

IntakeStatus ReadCgiRequest(CgiRequest& request, cgienv::ByteSource& body, BodyForm form,
                            std::int64_t bodyLimit) {
  std::optional<std::string> method = cgienv::GetEnvironment("REQUEST_METHOD");
  if (!method) return kIntakeNoMethod;
  std::optional<std::string> query = cgienv::GetEnvironment("QUERY_STRING");
  if (!query) return kIntakeNoQuery;
  // "Find&Name=x" gives the command "Find" and, for GET, the parameters "Name=x". Without a
  // separator the whole query is the command.
  std::size_t end = query->find_first_of("&\n");
  request.command = query->substr(0, end);
  if (request.command.empty()) return kIntakeNoCommand;

  if (EqualsIgnoreCase(*method, "GET")) {
    request.parameters = end == std::string::npos ? std::string() : query->substr(end + 1);
  } else if (std::optional<std::string> length = cgienv::GetEnvironment("CONTENT_LENGTH")) {
    // Each method other than GET comes here, and what follows the command in its query is not
    // used. Without CONTENT_LENGTH the body is not read and the parameters stay as they were.
    std::optional<std::string> stored =
        ReadBodyWithin(body, ParseContentLength(*length), form, bodyLimit, &request.bodyCut);
    if (!stored) return kIntakeTooLarge;
    request.parameters = std::move(*stored);
  }
  if (std::optional<std::string> cookie = cgienv::GetEnvironment("HTTP_COOKIE")) {
    request.cookie = std::move(*cookie);
  }
  return kIntakeRead;
}

// Must split exactly as SplitPairs does, or a limit checked against this count would not match the
// pairs made. Repeated names count each time, so the map can end up smaller.
std::size_t CountParameters(std::string_view parameters) {
  // The pairs that SplitPairs makes: one per '=' found after the end of the previous pair.
  std::size_t count = 0;
  std::size_t position = 0;
  while (position < parameters.size()) {
    std::size_t equals = parameters.find('=', position);
    if (equals == std::string_view::npos) break;
    ++count;
    std::size_t amp = parameters.find('&', equals + 1);
    if (amp == std::string_view::npos) break;
    position = amp + 1;
  }
  return count;
}

void ParseParameters(std::string_view parameters, ParameterMap& map) {
  SplitPairs(std::string(parameters), [&map](std::string name, std::string value) {
    // Browsers percent-encode the '[', ']' and blanks of a field's name as they do in values.
    UrlDecode(name);
    // SplitPairs raised the name's case while it was still encoded, which misses escaped letters:
    // "%6Eame" becomes "%6EAME", then "nAME" by decoding, and "NAME" here.
    name = ToUpperAscii(name);
    UrlDecode(value);
    // A repeated name keeps its last value.
    map.insert_or_assign(std::move(name), CFormValue(std::move(value)));
  });
}

// Names are upper-cased and '+' is already a blank, but percent escapes remain in both names and
// values.
void ParseParameters(std::string_view parameters, RawParameterMap& map) {
  if (parameters.empty()) return;
  SplitPairs(std::string(parameters), [&map](std::string name, std::string value) {
    map.insert_or_assign(std::move(name), std::move(value));
  });
}

// Decodes in place: out never passes in, because each step writes one character at most and reads
// at least one. The buffer must end in a NUL.
void UrlDecode(char* buffer) {
  char* in = buffer;
  char* out = buffer;
  while (*in != '\0') {
    char c = *in;
    if (c == '+') {
      *out++ = ' ';
      ++in;
    } else if (c == '%') {
      // in[2] is looked at only when in[1] is a hex digit, so the test does not read past the
      // terminator. "%4A" becomes "J", while "%4G" becomes "4G".
      if (IsHexDigit(in[1]) && IsHexDigit(in[2])) {
        *out++ = static_cast<char>(HexPairValue(in + 1));
        in += 3;
      } else if (in[1] == '\0') {
        ++in;  // a final '%' is dropped
      } else {
        *out++ = in[1];  // '%' dropped, the next character kept
        in += 2;
      }
    } else {
      *out++ = c;
      ++in;
    }
  }
  *out = '\0';
}

void UrlDecode(std::string& text) {
  // Embedded NUL bytes survive.
  RewriteEachNulFreeStretch(text, &UrlDecode);
}

// Needs two hex digits at the pointer: "4A" gives 4 * 16 + 10 = 74.
int HexPairValue(const char* digits) {
  return HexDigitValue(digits[0]) * 16 + HexDigitValue(digits[1]);
}

}  // namespace zelto
