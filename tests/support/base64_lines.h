// Standard base64 of some bytes, cut into lines, as the design tool sends an upload's data.
#pragma once

#include <cstddef>
#include <string>

namespace zelto::testing {

// Base64 of `bytes` in lines of `width` characters, each ended by `lineEnd`.
inline std::string Base64Lines(const std::string& bytes, std::size_t width = 76,
                               const std::string& lineEnd = "\r\n") {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string flat;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    flat += kAlphabet[(n >> 18) & 63];
    flat += kAlphabet[(n >> 12) & 63];
    flat += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    flat += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  std::string lines;
  for (std::size_t i = 0; i < flat.size(); i += width) lines += flat.substr(i, width) + lineEnd;
  return lines;
}

}  // namespace zelto::testing
