/*
 * Judges an address by the characters collected before its first colon, and separately escapes an
 * address for an unquoted attribute. Escaping does not test the scheme, so a caller that needs
 * both must call both.
 */
#include "text/link_address.h"

#include <array>

#include "platform/ascii_text.h"
#include "text/encodings.h"

namespace zelto {

bool IsPermittedLinkAddress(std::string_view address) {
  std::size_t start = 0;
  while (start < address.size() && static_cast<unsigned char>(address[start]) <= 0x20) ++start;
  std::string scheme;
  for (std::size_t i = start; i < address.size(); ++i) {
    const char c = address[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // A colon after one of these belongs to no scheme: "a/b:c" is relative.
    if (c == '/' || c == '?' || c == '#') return scheme.find('&') == std::string::npos;
    if (c == ':') {
      static constexpr std::array<std::string_view, 4> kPermitted = {"http", "https", "mailto",
                                                                     "ftp"};
      for (std::string_view permitted : kPermitted) {
        if (EqualsIgnoreCase(scheme, permitted)) return true;
      }
      return false;
    }
    scheme.push_back(c);
  }
  return scheme.find('&') == std::string::npos;
}

std::string EscapedUnquotedAddress(std::string_view address) {
  static const char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(address.size());
  // HtmlEscape leaves blanks and control bytes alone, so they are encoded here: a tab becomes
  // "%09".
  for (char ch : HtmlEscape(address)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) {
      escaped.push_back('%');
      escaped.push_back(kHex[c >> 4]);
      escaped.push_back(kHex[c & 0x0F]);
    } else {
      escaped.push_back(ch);
    }
  }
  return escaped;
}

}  // namespace zelto
