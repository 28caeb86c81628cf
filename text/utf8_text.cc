#include "text/utf8_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

#include "platform/ascii_text.h"

namespace zelto {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at `text[i]`, or 0 when none starts there.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong three-byte forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong four-byte forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// The iconv name of a declared code page; "" for UTF-8 (nothing to convert).
std::string IconvName(std::string_view codePage) {
  const std::string lower = ToLowerAscii(codePage);
  if (lower == "utf8" || lower == "utf-8" || lower == "utf8mb3" || lower == "utf8mb4") return "";
  if (lower == "latin1") return "WINDOWS-1252";  // MySQL's latin1 is Windows-1252
  return std::string(codePage);
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string RepairUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

DatabaseTextDecoder::DatabaseTextDecoder(std::string_view codePage) {
  const std::string from = codePage.empty() ? std::string() : IconvName(codePage);
  if (from.empty()) return;
  iconv_t converter = iconv_open("UTF-8", from.c_str());
  if (converter != reinterpret_cast<iconv_t>(-1)) converter_ = converter;
}

DatabaseTextDecoder::~DatabaseTextDecoder() {
  if (converter_ != nullptr) iconv_close(static_cast<iconv_t>(converter_));
}

std::string DatabaseTextDecoder::ToUtf8(std::string_view text) const {
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (converter_ == nullptr || ascii) return RepairUtf8(text);
  iconv_t converter = static_cast<iconv_t>(converter_);
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
  std::string out;
  std::string input(text);
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* next = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &next, &outLeft);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A byte the code page does not define, or a sequence cut at the end: one replacement
    // character for it, and on with the next byte.
    out += kReplacement;
    ++in;
    --inLeft;
  }
  char* next = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(converter, nullptr, nullptr, &next, &outLeft);
  out.append(buffer, static_cast<std::size_t>(next - buffer));
  return RepairUtf8(out);
}

}  // namespace zelto
