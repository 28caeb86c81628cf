/*
 * Rewrites 8-bit text for links, HTML and paths, with no state kept between calls. The two link
 * encoders share one loop and differ by a flag, and the two HTML escapers share one switch, so a
 * change there reaches both callers. Tag text is shrunk inside a buffer, one NUL-free stretch at a
 * time, and the stretches are then put together again with their NUL bytes.
 */
#include "text/encodings.h"

#include <algorithm>
#include <cstring>

namespace zelto {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Holds for the bytes both encoders escape; '%' is absent because its form depends on
// `wholePiece`.
bool NeedsHexEscape(unsigned char c) {
  switch (c) {
    case 0x22:
    case 0x23:
    case 0x27:
    case 0x2B:
    case 0x3C:
    case 0x3E:
    case 0x5B:
    case 0x5C:
    case 0x5D:
    case 0x5E:
    case 0x60:
    case 0x7B:
    case 0x7C:
    case 0x7D:
    case 0x7E:
      return true;
    default:
      return false;
  }
}

// UrlEncode, or with `wholePiece` EncodeLinkPiece.
std::string Encode(std::string_view text, bool wholePiece) {
  static const char kHex[] = "0123456789abcdef";
  std::string encoded;
  encoded.reserve(text.size());
  for (char ch : text) {
    // Unsigned, since a negative char would fail the test for 0x80 and up and give a wrong index
    // into kHex.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      encoded.push_back('+');
    } else if (c == '%' && !wholePiece) {
      encoded.append("%%");
    } else if (NeedsHexEscape(c) ||
               (wholePiece && (c == '%' || c == '&' || c == '=' || c >= 0x80))) {
      // The high four bits come first: '+' is 0x2B and becomes "%2b".
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 0x0F]);
    } else {
      encoded.push_back(ch);
    }
  }
  return encoded;
}

}  // namespace

void UrlEncode(std::string& text) { text = Encode(text, false); }

std::string EncodeLinkPiece(std::string_view text) { return Encode(text, true); }

std::string QuoteEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '"') {
      escaped.append("&quot;");
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

void QuoteEscapeInPlace(std::string& text) { text = QuoteEscape(text); }

std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  AppendHtmlEscaped(escaped, text);
  return escaped;
}

void AppendHtmlEscaped(std::string& escaped, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        escaped.append("&amp;");
        break;
      case '<':
        escaped.append("&lt;");
        break;
      case '>':
        escaped.append("&gt;");
        break;
      case '"':
        escaped.append("&quot;");
        break;
      case '\'':
        escaped.append("&#39;");
        break;
      default:
        escaped.push_back(c);
    }
  }
}

void UnescapeTagText(char* buffer) {
  bool inside = false;
  char* in = buffer;
  char* out = buffer;
  // Each step writes one byte and reads one, three or six, so `out` never passes `in` and the text
  // can be rewritten where it lies.
  while (*in != '\0') {
    if (*in == '{') inside = true;
    if (*in == '}') inside = false;
    if (inside && std::strncmp(in, "&quot;", 6) == 0) {
      *out++ = '"';
      in += 6;
    } else if (inside && std::strncmp(in, "%20", 3) == 0) {
      *out++ = ' ';
      in += 3;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

void UnescapeTagText(std::string& text) {
  // Bytes after an embedded NUL are kept.
  RewriteEachNulFreeStretch(text, &UnescapeTagText);
}

void RewriteEachNulFreeStretch(std::string& text, void (*shrink)(char* buffer)) {
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  // Runs at least once, so an empty text still calls `shrink`, on an empty piece.
  for (;;) {
    std::size_t nul = text.find('\0', start);
    std::string piece =
        text.substr(start, nul == std::string::npos ? std::string::npos : nul - start);
    shrink(piece.data());
    // Taken up to its NUL, because `shrink` shortens the characters but not the string's size.
    result.append(piece.c_str());
    if (nul == std::string::npos) break;
    result.push_back('\0');
    start = nul + 1;
  }
  text = std::move(result);
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string dir(directory);
  // Cuts trailing separators to one and leaves a lone one: "/srv/web//" becomes "/srv/web/".
  while (dir.size() > 1 && IsSeparator(dir[dir.size() - 1]) && IsSeparator(dir[dir.size() - 2])) {
    dir.pop_back();
  }
  if (dir.empty()) return std::string(name);
  const bool dirEnds = IsSeparator(dir.back());
  const bool nameStarts = !name.empty() && IsSeparator(name.front());
  // The name's own separator is the one kept: "/ZeltoGraphics/" and "/x.gif" give
  // "/ZeltoGraphics/x.gif".
  if (dirEnds && nameStarts) {
    while (!dir.empty() && IsSeparator(dir.back())) dir.pop_back();
    return dir + std::string(name);
  }
  if (dirEnds || nameStarts) return dir + std::string(name);
  return dir + "\\" + std::string(name);
}

void ReplaceChar(std::string& text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
}

}  // namespace zelto
