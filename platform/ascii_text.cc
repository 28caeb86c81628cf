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

void ToUpperAsciiInto(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = ToUpperAscii(text[i]);
}

}  // namespace zelto
