/*
 * Builds whole-string versions of the header's single-byte case conversions, plus blank trimming
 * that returns a view into the caller's bytes.
 */
#include "platform/ascii_text.h"

namespace zelto {

std::string ToUpperAscii(std::string_view text) {
  std::string out;
  ToUpperAsciiInto(text, out);
  return out;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

std::string_view TrimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// `text` must not view `out`, because the resize may move or cut the bytes being read.
void ToUpperAsciiInto(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = ToUpperAscii(text[i]);
}

}  // namespace zelto
