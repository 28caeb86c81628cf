#include "publisher/upload_decoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "tests/support/base64_lines.h"
#include "tests/support/temp_directory.h"

namespace zelto {
namespace {

// Repeatable test data that is not plain text. The step 37 is odd, so 256 successive bytes take
// every value once, including zero, CR and LF: index 0 gives 11, 1 gives 48, and 7 gives 270 &
// 0xFF = 14.
std::string Bytes(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

// Ends with the blank line that closes the headers, so a row appends its base64 lines directly.
const std::string kHeaders =
    "Content-Type: text/plain; name=\"a.txt\"\r\nContent-transfer-encoding: base64\r\n\r\n";

class UploadDecoderTest : public ::testing::Test {
 protected:
  // Files in the directory besides the stored text.
  std::size_t OtherFiles() {
    std::size_t count = 0;
    const auto entries = fs::ListDirectory(root_);
    for (const auto& entry : *entries) {
      // ADD_FAILURE does not stop the loop, so each stray file is named and still counted.
      if (entry.name != "upload") ADD_FAILURE() << "left behind: " << entry.name;
      count += entry.name != "upload";
    }
    return count;
  }
  // Must stay above root_: members are initialised in declaration order, and root_ is taken from
  // temp_.path().
  testing::TempDirectory temp_{"zelto-decode"};
  const std::string root_ = temp_.path();
};

TEST_F(UploadDecoderTest, DecodesPartsAndReportsCodes) {
  const std::string long100 = Bytes(75);  // one 100-character line, read in two pieces
  const std::string long120 = Bytes(90);  // 79 characters on one line, 41 on the next
  const std::string stream = Bytes(300);  // 76-character lines
  struct Row {
    const char* label;
    std::string text;
    int result;
    std::optional<std::string> decoded;  // the file's bytes afterwards; nothing: no file
  } rows[] = {
      {"worked example", kHeaders + "QUJD\r\n", 0, "ABC"},
      {"padding", kHeaders + "QUI=\r\n", 0, "AB"},
      {"names in any case",
       "content-type: text/plain\r\nCONTENT-TRANSFER-ENCODING: BASE64\r\n\r\nQUJD\r\n", 0, "ABC"},
      {"no headers at all", "QUJD\n", 0, "ABC"},
      {"line feeds only", "Content-transfer-encoding: base64\n\nQUJD\nREVG\n", 0, "ABCDEF"},
      {"76-character lines", kHeaders + testing::Base64Lines(stream, 76, "\r\n"), 0, stream},
      {"100-character line", kHeaders + testing::Base64Lines(long100, 100, "\r\n"), 0, long100},
      {"79-character line then more", kHeaders + testing::Base64Lines(long120, 79, "\r\n"), 0,
       long120},
      {"plus and slash", kHeaders + "+/8=\r\n", 0, "\xfb\xff"},
      {"last line without a line end", kHeaders + "QUJD", 0, "ABC"},
      {"a character outside the alphabet ends the part", kHeaders + "QUJD\r\nREVG-REVG\r\n", 0,
       "ABCDEF"},
      {"a first line with a dash is a header line", kHeaders + "QUJD-QUJD\r\nREVG\r\n", 0, "DEF"},
      {"a later part replaces the bytes", kHeaders + "QUI=\r\nREVG\r\n", 0, "DEF"},
      {"a later part without data keeps them", kHeaders + "QUJD\r\n\r\n--end--\r\n====\r\n", 0,
       "ABC"},
      {"trailing lines after the part", kHeaders + "QUJD\r\n\r\n--boundary--\r\n", 0, "ABC"},
      {"the first part's file name plays no part",
       "Content-Type: image/gif; name=car_1.gif\r\n\r\nQUJD\r\n", 0, "ABC"},
      {"a second part naming a file",
       kHeaders + "QUJD\r\n\r\nContent-Type: image/gif; name=b.gif\r\n"
                  "\r\nREVG\r\n",
       1205, std::nullopt},
      {"a second part without a name",
       kHeaders + "QUJD\r\n\r\nContent-Type: image/gif\r\n"
                  "\r\nREVG\r\n",
       0, "DEF"},
      {"no data line", kHeaders, 1204, std::nullopt},
      {"empty text", "", 1204, std::nullopt},
      {"not base64", "Content-transfer-encoding: 7bit\r\n\r\nQUJD\r\nREVG\r\n", 1202, std::nullopt},
      {"base64 as a value is not base64",
       "Content-transfer-encoding: 7bit base64\r\n\r\nQUJD\r\nREVG\r\n", 1202, std::nullopt},
      {"a not-base64 part with one line is skipped",
       "Content-transfer-encoding: 7bit\r\n\r\nQUJD\r\n\r\n", 1204, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = root_ + "/upload";
    ASSERT_TRUE(fs::WriteFileAtomic(path, row.text));
    EXPECT_EQ(DecodeUploadFile(path), row.result);
    if (row.decoded) {
      EXPECT_EQ(fs::ReadFile(path), *row.decoded);
    } else if (row.result == 1204) {
      EXPECT_FALSE(fs::FileExists(path));  // the stored text is deleted
    } else {
      EXPECT_EQ(fs::ReadFile(path), row.text);  // the stored text stays
    }
    EXPECT_EQ(OtherFiles(), 0u);  // no decoded file is left behind
    fs::DiscardFile(path);
  }
}

// A text larger than the reader's block: every line end lands once on the block boundary.
TEST_F(UploadDecoderTest, LineEndsAcrossReadBlocks) {
  const std::string bytes = Bytes(60000);
  const std::string path = root_ + "/upload";
  for (std::size_t pad = 0; pad < 80; ++pad) {
    SCOPED_TRACE(pad);
    const std::string text = "X-Pad: " + std::string(pad, 'p') + "\r\n" + kHeaders +
                             testing::Base64Lines(bytes, 76, "\r\n") + "\r\n" +
                             testing::Base64Lines("tail", 76, "\r\n");
    ASSERT_GT(text.size(), 65536u);
    ASSERT_TRUE(fs::WriteFileAtomic(path, text));
    EXPECT_EQ(DecodeUploadFile(path), 0);
    EXPECT_EQ(fs::ReadFile(path), "tail");  // the second part replaced the first whole
    const std::string single = "X-Pad: " + std::string(pad, 'p') + "\r\n" + kHeaders +
                               testing::Base64Lines(bytes, 76, "\r\n");
    ASSERT_TRUE(fs::WriteFileAtomic(path, single));
    EXPECT_EQ(DecodeUploadFile(path), 0);
    EXPECT_EQ(fs::ReadFile(path), bytes);
  }
}

// A path with no file and a path that is a directory give the same code.
TEST_F(UploadDecoderTest, MissingTextCannotBeOpened) {
  EXPECT_EQ(DecodeUploadFile(root_ + "/none"), 1201);
  EXPECT_EQ(DecodeUploadFile(root_), 1201);  // a directory
}

}  // namespace
}  // namespace zelto
