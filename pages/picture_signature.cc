/*
 * Recognises pictures by their leading bytes. FindStoredPicture searches a whole database value
 * and works out where the picture ends, using FramedLength for GIF and JPEG and the header's size
 * for BMP. PictureFileType looks only at the start of a file and accepts more kinds. Results are
 * views into the caller's bytes.
 */
#include "pages/picture_signature.h"

#include <cstdint>

namespace zelto {
namespace {

// Going through unsigned char keeps bytes of 0x80 and above from being sign-extended. The caller
// must ensure that four bytes exist at `at`.
std::uint32_t Little32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t Little16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The length of a GIF or JPEG that starts at `at`: the whole value near the start, else the
// length field in front of it; held to what is left.
std::size_t FramedLength(std::string_view value, std::size_t at) {
  std::size_t left = value.size() - at;
  if (at < 4) return left;
  // With a signature at 78 the length is read from 74 to 77; a stored 1500 with only 900 bytes
  // left gives 900.
  std::size_t length = Little32(value, at - 4);
  return length < left ? length : left;
}

constexpr std::string_view kGif = "GIF8";
constexpr std::string_view kJfif = "\xFF\xD8\xFF\xE0";

}  // namespace

std::optional<StoredPicture> FindStoredPicture(std::string_view value) {
  // The earliest match wins. A match with length 0 does not end the search, which goes on at the
  // next byte.
  for (std::size_t at = 0; at < value.size(); ++at) {
    std::string_view rest = value.substr(at);
    if (rest.substr(0, 4) == kGif || rest.substr(0, 4) == kJfif) {
      std::size_t length = FramedLength(value, at);
      if (length > 0) return StoredPicture{rest.substr(0, length), rest[0] == 'G' ? "gif" : "jpeg"};
    }
    // The size test comes first because the reserved words reach up to index 9.
    if (rest.size() > 14 && rest[0] == 'B' && rest[1] == 'M' && Little16(rest, 6) == 0 &&
        Little16(rest, 8) == 0) {
      std::size_t length = Little32(rest, 2);
      if (length > rest.size()) length = rest.size();
      if (length > 0) return StoredPicture{rest.substr(0, length), "bmp"};
    }
  }
  return std::nullopt;
}

std::optional<const char*> PictureFileType(std::string_view bytes) {
  if (bytes.substr(0, 4) == kGif) return "gif";
  if (bytes.substr(0, 2) == "BM") return "bmp";
  if (bytes.substr(0, 3) == "\xFF\xD8\xFF") return "jpeg";
  if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) return "png";
  return std::nullopt;
}

}  // namespace zelto
