#include "cgi/response.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "cgi/messages.h"
#include "platform/file_system.h"
#include "tests/support/temp_directory.h"

namespace zelto {
namespace {

TEST(CResponseTest, FreshResponse) {
  CResponse response;
  EXPECT_EQ(response.Header(), "Content-type: text/html");
  EXPECT_EQ(response.Used(), 0);
  EXPECT_EQ(response.Body(), "");
}

TEST(CResponseTest, BodyGrowsInWholeKilobytes) {
  CResponse response;
  std::string bytes(4000, 'b');
  // Ten bytes allocate 1024 and leave 1014; the next 1014 fill that exactly without growing, and
  // one more byte grows it to 2048 with 1025 used.
  EXPECT_EQ(response.AppendBytes(bytes.data(), 10), 1014);
  EXPECT_EQ(response.Allocated(), 1024);
  EXPECT_EQ(response.AppendBytes(bytes.data(), 1014), 0);
  EXPECT_EQ(response.Allocated(), 1024);
  EXPECT_EQ(response.AppendBytes(bytes.data(), 1), 1023);
  EXPECT_EQ(response.Allocated(), 2048);
  EXPECT_EQ(response.AppendBytes(bytes.data(), 0), 1023);
  EXPECT_EQ(response.AppendBytes(bytes.data(), -5), 1023);
  EXPECT_EQ(response.Used(), 1025);

  CResponse big;
  // 3000 / 1024 is 2, plus 1 makes three kilobytes: 3072 - 3000 = 72 bytes stay free.
  EXPECT_EQ(big.AppendBytes(bytes.data(), 3000), 72);
  EXPECT_EQ(big.Allocated(), 3072);
}

TEST(CResponseTest, AnAppendThatCannotGrowMarksTheResponseCut) {
  CResponse response;
  response.AppendText("kept");
  EXPECT_FALSE(response.Cut());
  static const char byte = 'x';
  // With 4 bytes used the new size would be 4 + 2147483648, past the 32-bit limit. The append
  // returns before copying, which is why a one-byte source is enough for this huge count.
  response.AppendBytes(&byte, std::numeric_limits<std::int32_t>::max());
  EXPECT_TRUE(response.Cut());
  EXPECT_EQ(response.Body(), "kept");  // nothing of the dropped append is written
}

TEST(CResponseTest, HoldsAnyBytes) {
  CResponse response;
  // The length is given because the first byte is NUL; without it the string would be empty.
  std::string binary("\0\xff\n\r", 4);
  response.AppendText(binary);
  EXPECT_EQ(response.Body(), binary);
}

constexpr char kPageStart[] =
    "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n"
    "<b>Zelto Server error</b>:<br>\n";
constexpr char kPageEnd[] = "\n</body>\n</html>\n\n";

TEST(CResponseTest, ErrorPageKeepsEarlierBytesInFront) {
  CResponse response;
  std::string earlier(200, 'e');
  response.AppendText(earlier);
  response.ErrorPage("oops <b>");
  EXPECT_EQ(response.Body(), earlier + kPageStart + "oops <b>" + kPageEnd);
}

TEST(CResponseTest, ErrorPageUndoesAnImageHeader) {
  CResponse response;
  response.SendImage("GIF89a", 6, "gif");
  EXPECT_EQ(response.Header(), "Content-type: image/gif\nContent-length: 6");
  response.ErrorPage("x");
  EXPECT_EQ(response.Header(), "Content-type: text/html");
  // Only the header is replaced: the six image bytes stay in front of the page.
  EXPECT_EQ(response.Body(), std::string("GIF89a") + kPageStart + "x" + kPageEnd);
}

TEST(CResponseTest, NumberedMessages) {
  CResponse response;
  // Numbers 28 and 0 have no message, so both calls return -1 and the body is still empty
  // afterwards.
  EXPECT_EQ(response.AppendMessage(28), -1);
  EXPECT_EQ(response.ErrorPageMessage(0), -1);
  EXPECT_EQ(response.Used(), 0);
  response.AppendMessage(27);
  EXPECT_EQ(response.Body(), "No records found.");
  CResponse page;
  page.ErrorPageMessage(10);
  EXPECT_EQ(page.Body(), std::string(kPageStart) + "Unable to read database" + kPageEnd);
}

TEST(MessagesTest, WholeTable) {
  const char* expected[] = {
      nullptr,
      "Invalid Zelto tag",
      " Zelto Template Error: ",
      "No %1",
      "Invalid 'Rows' parameter value",
      "Invalid 'Start' parameter value",
      "Unknown parameters: \"%1\"",
      "A {Zelto Project=ProjectName} tag is required",
      "Error reading project file \"%1\"",
      "Unable to open database (%1)",
      "Unable to read database",
      "Invalid or missing BeginDetail tag",
      "No Page specified for Template Method",
      "Invalid or Missing Template file: %1",
      "A Column Name is required",
      "The Column '%1' is not in the Zelto project",
      "The column has no target",
      "Invalid value '%1' in Display parameter",
      "KeyColumn parameter required for Display=Image",
      "The '%1' column has no value map",
      "Column '%1' has no target",
      "Invalid Display parameter for the Rank column",
      "There are no previous rows to display",
      "There are no more rows to display",
      "The current KeyColumn (%1) in not in the Zelto Project",
      "BeginDetail tags may not be nested",
      "Error executing SQL statement '%1'",
      "No records found.",
      nullptr,
      "\"Error, Project was created using a Desktop version newer than the Server version.\"",
      nullptr,
  };
  // The index is the message number, and the bound 31 must match the length of the array.
  // EXPECT_STREQ compares characters, where EXPECT_EQ would compare two pointers.
  for (int number = 0; number < 31; ++number) {
    if (expected[number] == nullptr) {
      EXPECT_EQ(NumberedMessage(number), nullptr) << number;
    } else {
      EXPECT_STREQ(NumberedMessage(number), expected[number]) << number;
    }
  }
  EXPECT_EQ(NumberedMessage(-1), nullptr);
  EXPECT_EQ(NumberedMessage(1000), nullptr);
}

TEST(MessagesTest, FillsPlaceholder) {
  EXPECT_EQ(FormatMessage(3, "Page"), "No Page");
  // An inserted value is not searched again: the %1 that comes from the argument stays in the
  // result.
  EXPECT_EQ(FormatMessage(8, "%1.zlt"), "Error reading project file \"%1.zlt\"");
  EXPECT_EQ(FormatMessage(27, "x"), "No records found.");
  EXPECT_EQ(FormatMessage(28, "x"), "");
  EXPECT_EQ(FillMessage("%1 and %1", "v"), "v and v");
}

class SendImageFileTest : public ::testing::Test {
 protected:
  // Declared before root_, which is initialized from its path.
  zelto::testing::TempDirectory temp_{"zelto-image"};
  std::string root_ = temp_.path();
};

TEST_F(SendImageFileTest, TypeFromTheFirstBytes) {
  struct Row {
    std::string bytes;
    const char* type;
  } rows[] = {{"GIF87a....", "gif"},
              {"BM......", "bmp"},
              {"\x89PNG\r\n", "jpeg"},
              {"GIF7", "jpeg"},
              {"B", "jpeg"}};
  for (const Row& row : rows) {
    std::string path = root_ + "\\image";
    ASSERT_TRUE(fs::WriteFileAtomic(path, row.bytes));
    CResponse response;
    EXPECT_GT(response.SendImageFile(path), 0);
    EXPECT_EQ(response.Header(), std::string("Content-type: image/") + row.type +
                                     "\nContent-length: " + std::to_string(row.bytes.size()));
    EXPECT_EQ(response.Body(), row.bytes);
  }
}

TEST_F(SendImageFileTest, FailuresLeaveTheResponseAlone) {
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/empty.gif", ""));
  // The last path is the directory itself, which exists but cannot be read as a file.
  for (std::string path : {root_ + "/empty.gif", root_ + "/missing.gif", root_}) {
    CResponse response;
    EXPECT_EQ(response.SendImageFile(path), 0) << path;
    EXPECT_EQ(response.Header(), "Content-type: text/html");
    EXPECT_EQ(response.Used(), 0);
  }
}

}  // namespace
}  // namespace zelto
