/*
 * Checks both signature functions on byte strings built in place. Little32 and Bmp make the length
 * fields and headers, and the table pairs each stored value with the exact bytes expected back, so
 * a wrong start and a wrong length both show. The second test covers whole files, where an Exif
 * JPEG and a PNG count although the stored-value search passes over the Exif form.
 */
#include "pages/picture_signature.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

// Lowest byte first on any machine: 1500 is 0x05DC and gives DC 05 00 00.
std::string Little32(std::uint32_t n) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
  return bytes;
}

// The size is what the header claims and the total is the real length, so the two can disagree.
// Bmp(20, 40) claims 20 bytes and is padded with 'x' to 40.
std::string Bmp(std::uint32_t size, std::size_t total) {
  std::string bytes = "BM" + Little32(size) + std::string(4, '\0');
  bytes.resize(total, 'x');
  return bytes;
}

const std::string kGif = "GIF89a" + std::string(20, 'g');
const std::string kJfif = "\xFF\xD8\xFF\xE0" + std::string(12, 'j');

struct Case {
  const char* label;
  std::string value;
  std::string picture;  // empty: none found
  const char* type;
};

TEST(PictureSignatureTest, FindsThePictureInAStoredValue) {
  // 74 bytes and the 4 of the length field put the signature at offset 78. "GIF8" and 1496 more
  // bytes make the 1500 announced, so "trailing" has to be left out.
  const std::string wrappedGif =
      std::string(74, 'h') + Little32(1500) + "GIF8" + std::string(1496, 'g') + "trailing";
  // The field claims 9999 bytes but 26 follow it, so the picture ends with the value.
  const std::string wrappedShort = std::string(8, 'h') + Little32(9999) + kGif;
  const Case cases[] = {
      {"raw gif: the whole value", kGif, kGif, "gif"},
      {"gif at offset 3 counts as raw: all bytes from it", "abc" + kGif, kGif, "gif"},
      {"wrapped gif: the length field in front", wrappedGif, wrappedGif.substr(78, 1500), "gif"},
      {"a length field beyond the end is held to it", wrappedShort, kGif, "gif"},
      {"a zero length field does not count", std::string(4, 'h') + Little32(0) + kGif, "", ""},
      {"jfif jpeg", kJfif, kJfif, "jpeg"},
      {"exif jpeg is not recognised", "\xFF\xD8\xFF\xE1" + std::string(12, 'e'), "", ""},
      {"bmp with its own length", Bmp(20, 40), Bmp(20, 40).substr(0, 20), "bmp"},
      {"bmp longer than the value is held to it", Bmp(500, 30), Bmp(500, 30), "bmp"},
      {"bmp of 14 bytes is too short", Bmp(14, 14), "", ""},
      {"bmp with a zero size", Bmp(0, 30), "", ""},
      {"bmp with reserved words set", "BM" + Little32(20) + "\1\0\0\0" + std::string(20, 'x'), "",
       ""},
      {"nothing", std::string("plain text, no picture"), "", ""},
      {"empty", std::string(), "", ""},
  };
  for (const Case& c : cases) {
    std::optional<StoredPicture> found = FindStoredPicture(c.value);
    // An empty expected picture means that nothing may be found; the loop moves on before the
    // result is dereferenced.
    if (c.picture.empty()) {
      EXPECT_FALSE(found.has_value()) << c.label;
      continue;
    }
    ASSERT_TRUE(found.has_value()) << c.label;
    EXPECT_EQ(found->bytes, c.picture) << c.label;
    EXPECT_STREQ(found->typeWord, c.type) << c.label;
  }
}

TEST(PictureSignatureTest, PictureFilesByTheirFirstBytes) {
  // The "-" stands in for no result, so a miss is reported as a mismatch and an empty optional is
  // not dereferenced.
  EXPECT_STREQ(PictureFileType("GIF89a...").value_or("-"), "gif");
  EXPECT_STREQ(PictureFileType("BM....").value_or("-"), "bmp");
  EXPECT_STREQ(PictureFileType("\xFF\xD8\xFF\xE1 exif").value_or("-"), "jpeg");
  EXPECT_STREQ(PictureFileType(std::string("\x89PNG\r\n\x1A\n....", 12)).value_or("-"), "png");
  EXPECT_FALSE(PictureFileType("[ODBC]\npassword=x").has_value());
  EXPECT_FALSE(PictureFileType("").has_value());
}

}  // namespace
}  // namespace zelto
