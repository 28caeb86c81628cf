/*
 * Converts byte strings and doubles into JSON without losing content, and shortens values for
 * messages. Text needs the UTF-8 check because the JSON library's dump, which Describe also calls,
 * throws on invalid UTF-8 by default.
 */
#include "tools/json_values.h"

namespace zelto::project_json {

namespace {

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past U+10FFFF. The bytes C0 80 decode to 0,
    // below the two-byte minimum of 0x80, so they fail.
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += 1 + extra;
  }
  return true;
}

}  // namespace

Json Text(const std::string& text) {
  if (IsValidUtf8(text)) return text;
  std::string latin1;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      latin1.push_back(ch);
    } else {
      // Writes the byte as the two-byte UTF-8 form of the character with that number: 0xE9 becomes
      // C3 A9.
      latin1.push_back(static_cast<char>(0xC0 | (c >> 6)));
      latin1.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  Json out = Json::object();
  out["latin1"] = latin1;
  return out;
}

Json Number(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return value;
}

std::string Describe(const Json& value) {
  std::string text = value.dump();
  // 37 bytes plus the three dots make 40.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

}  // namespace zelto::project_json
