// Reading one CGI request: the command word, the parameter string and the cookie string from the
// CGI variables and the body, and parsing the parameter string into the parameter map.
//
// The body is read into a buffer that grows with the bytes actually received, never sized from
// what CONTENT_LENGTH announces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cgi_environment.h"
#include "text/form_value.h"

namespace zelto {

// Results of ReadCgiRequest. Success is 99; the three failures index the intake messages.
enum IntakeStatus : int {
  kIntakeNoMethod = 0,   // REQUEST_METHOD is not set
  kIntakeNoQuery = 1,    // QUERY_STRING is not set
  kIntakeNoCommand = 2,  // the command word is empty
  kIntakeTooLarge = 3,   // the body is longer than the program takes, or has too many parameters
  kIntakeRead = 99,      // the request was read
};

// The error-page text of a failed intake status, or nullptr for any other number.
const char* IntakeMessage(int status);

struct CgiRequest {
  std::string command;     // QUERY_STRING up to the first '&' or line feed, raw
  std::string parameters;  // rest of QUERY_STRING (GET) or the body (any other method)
  std::string cookie;      // HTTP_COOKIE unchanged
  // Fewer bytes of the body were taken than CONTENT_LENGTH announced: the body ended early, or
  // (CR LF form) the line feeds stored as CR LF filled the count before its end was read.
  bool bodyCut = false;
};

// How the body is stored: as sent (search server), or with every line end as CR LF (publisher).
enum class BodyForm { kRaw, kCrLf };

// Fills `request` from the CGI variables (through cgienv::GetEnvironment) and, for any method
// but GET, from `body`. Returns an IntakeStatus; on a failure nothing is read from `body`, except
// for kIntakeTooLarge: the body held more than `bodyLimit` stored bytes (reading stops just past
// the limit, the rest of the body is never read, and `request.parameters` stays empty).
[[nodiscard]] IntakeStatus ReadCgiRequest(CgiRequest& request, cgienv::ByteSource& body,
                                          BodyForm form, std::int64_t bodyLimit = INT64_MAX);

// How many name=value pairs ParseParameters makes of `parameters` (either form).
std::size_t CountParameters(std::string_view parameters);

// CONTENT_LENGTH as a number: leading blanks skipped, an optional sign, then decimal digits up to
// the first other character; no digits give 0. Values beyond the 64-bit range saturate.
std::int64_t ParseContentLength(std::string_view text);

// Reads up to `count` stored bytes from `body`, stopping early at end of input; a count of zero
// or less reads nothing. In the CR LF form a line feed not preceded by a carriage return is stored
// as CR LF and the count is over the stored bytes (the last one may overshoot by one). The text
// ends at the first NUL byte read. Memory grows with the bytes received.
std::string ReadBody(cgienv::ByteSource& body, std::int64_t count, BodyForm form);
// As ReadBody, but nothing when the body holds more than `limit` stored bytes (counted before the
// cut at a NUL byte): then at most limit + 2 bytes have been read, never the rest. Otherwise
// `cut`, when given, says whether fewer than `count` bytes were taken from `body`.
std::optional<std::string> ReadBodyWithin(cgienv::ByteSource& body, std::int64_t count,
                                          BodyForm form, std::int64_t limit, bool* cut = nullptr);

// Search-server form: '+' becomes ' ' everywhere, the text is split into name=value pairs at '='
// then '&', names and values percent-decoded and names upper-cased (a-z only); the last of a
// repeated name wins. A segment without '=' becomes the front of the next name; a trailing one is
// ignored.
void ParseParameters(std::string_view parameters, ParameterMap& map);

// Publisher form: as above, but values are stored without percent decoding.
void ParseParameters(std::string_view parameters, RawParameterMap& map);

// Decodes a NUL-terminated buffer in place: '+' -> ' ', "%hh" -> the byte, '%' before anything
// else is dropped and the next character kept, a final '%' is dropped. Never lengthens the text.
void UrlDecode(char* buffer);
// The same decoding on a string (the string may hold NUL bytes; they are kept).
void UrlDecode(std::string& text);

// The value 0-255 of two hexadecimal digits (either case). Only defined for two hex digits.
int HexPairValue(const char* digits);

}  // namespace zelto
