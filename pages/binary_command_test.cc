// The Binary command over real tables on every driver: pictures raw and behind a length field,
// keys of number and text columns, and every way to the fallback picture.
#include "pages/binary_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cgi/request_intake.h"
#include "cgi/response.h"
#include "cgi/server_request.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "platform/file_system.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

using dbtest::Driver;

// Writes the lowest byte first: 1500 is 0x5DC and gives DC 05 00 00.
std::string Little32(std::uint32_t n) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
  return bytes;
}

// Sixteen bytes that begin with a GIF signature; the rest is filler, as nothing here decodes the
// image.
const std::string kGif = "GIF89a" + std::string(10, 'g');
// 4 + 1496 = 1500 bytes, the number that kWrapped writes in its length field.
const std::string kWrappedPicture = "GIF8" + std::string(1496, 'w');
// The length field sits at offset 74 and the picture at offset 78. The four bytes of "tail" lie
// beyond the stated length and must not appear in the answer.
const std::string kWrapped = std::string(74, 'h') + Little32(1500) + kWrappedPicture + "tail";
const std::string kJfif = "\xFF\xD8\xFF\xE0" + std::string(12, 'j');
// Starts like kJfif except for the fourth byte, E1 in place of E0, which is enough for the picture
// not to be recognised.
const std::string kExif = "\xFF\xD8\xFF\xE1" + std::string(12, 'e');
// 2 + 4 + 14 = 20 bytes, matching the length written after "BM". The ten z bytes follow that end,
// and the test expects them to be cut off.
const std::string kBmp = "BM" + Little32(20) + std::string(14, '\0') + std::string(10, 'z');
// The two fallback pictures differ in their text, so an answer shows which file was sent.
const std::string kMissing = "GIF89a missing";
const std::string kNoPhoto = "GIF89a nophoto";

// The loop variable is unsigned so that c >> 4 stays within 0 to 15; as a negative char, 0xFF
// would index before the digit table.
std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

std::shared_ptr<CZeltoColumn> Column(const char* name) {
  return testing::TestColumn({.name = name, .dataTypeName = "NONE"});
}

// Each test gets its own table, project file and picture files. The folders "projects" and
// "graphics" lie side by side under one base, so "../outside.gif" seen from the projects folder
// names a file that does exist.
class BinaryCommandTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper only leaves that helper; this macro makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("binary"));
    const std::string table = dbtest::UniqueTableName("pics");
    auto blob = [this](std::string_view bytes) { return BlobLiteral(Hex(bytes)); };
    // An empty result means that both statements ran. Row 12 holds the name O'Hara, its quote
    // doubled for SQL, and row 6 a NULL picture.
    ASSERT_EQ(
        dbtest::ExecuteSql(
            source_,
            {"CREATE TABLE " + table + " (Id INTEGER, Name VARCHAR(20), Pic " + BlobType() + ")",
             "INSERT INTO " + table + " VALUES (12," + "'O''Hara'," + blob(kGif) + "),(2,'b'," +
                 blob(kWrapped) + "),(3,'c'," + blob(kJfif) + "),(4,'d'," + blob(kExif) +
                 "),(5,'e'," + blob(kBmp) + "),(6,'f',NULL)"}),
        "");

    CR7zeltoDoc project;
    ReadFrom(project, table);
    // This unnamed column takes the rank position. Without it Id would be column 0, which the
    // command's name lookup skips.
    project.grid.columns.push_back(std::make_shared<CZeltoColumn>());
    for (const char* name : {"Id", "Name", "Pic"}) project.grid.columns.push_back(Column(name));

    const std::string base = dbtest::ScratchDir() + "/binary";
    projects_ = base + "/projects";
    const std::string graphics = base + "/graphics";
    ASSERT_TRUE(fs::CreateDirectories(projects_ + "/Pics"));
    ASSERT_TRUE(fs::CreateDirectories(graphics));
    ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/Pics/pics.zlt", ProjectFileBytes(project)));
    ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/Pics/nophoto.gif", kNoPhoto));
    ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/Pics/notes.txt", "not a picture"));
    // A picture by its signature, so the case that asks for it is turned down because of its path
    // and not its content.
    ASSERT_TRUE(fs::WriteFileAtomic(base + "/outside.gif", "GIF89a outside"));
    ASSERT_TRUE(fs::WriteFileAtomic(graphics + "/missing.gif", kMissing));
    config_ = base + "/zelto.conf";
    WriteConfig(graphics);
  }

  // An empty `graphics` writes no graphics directory setting, which takes missing.gif away from
  // the fallback.
  void WriteConfig(const std::string& graphics) {
    dbtest::UseConfiguration(
        config_, projects_,
        graphics.empty() ? "" : "[Installation]\nZelto Graphics Directory = " + graphics + "\n");
  }

  // The answer: header, a blank line, body.
  std::string Run(const std::string& parameters) {
    CServerRequest request;
    request.programName = "ZeltoSrv.exe";
    ParseParameters(parameters, request.parameters);
    CResponse response;
    BinaryCommand(request, response);
    return response.Header() + "\n\n" + std::string(response.Body());
  }

  // The length is computed from the expected bytes, so a picture cut at the wrong place fails on
  // the header as well as on the body.
  static std::string Image(const char* type, const std::string& bytes) {
    return std::string("Content-type: image/") + type +
           "\nContent-length: " + std::to_string(bytes.size()) + "\n\n" + bytes;
  }

  std::string projects_;
  std::string config_;
};

// Parameters are URL-encoded: %27 is an apostrophe, %3D an equals sign, %5C a backslash and + a
// space. Cases that end in kMissing name no usable ALTSRC, so they reach the second fallback.
TEST_P(BinaryCommandTest, PicturesByKey) {
  const std::string request = "Project=Pics/pics&BinaryColumn=Pic&KeyColumn=";
  struct Case {
    const char* label;
    std::string parameters;
    std::string answer;
  } cases[] = {
      {"raw gif by number key", request + "Id&Key=12", Image("gif", kGif)},
      {"names in any case", "project=Pics/pics&binarycolumn=PIC&keycolumn=ID&key=12",
       Image("gif", kGif)},
      {"wrapped gif: the 1500 bytes", request + "Id&Key=2", Image("gif", kWrappedPicture)},
      {"jfif", request + "Id&Key=3", Image("jpeg", kJfif)},
      {"bmp by its own length", request + "Id&Key=5", Image("bmp", kBmp.substr(0, 20))},
      {"text key with an apostrophe", request + "Name&Key=O%27Hara", Image("gif", kGif)},
      {"exif is not recognised", request + "Id&Key=4", Image("gif", kMissing)},
      {"null picture", request + "Id&Key=6", Image("gif", kMissing)},
      {"no such row", request + "Id&Key=99", Image("gif", kMissing)},
      {"missing key", request + "Id", Image("gif", kMissing)},
      {"hostile number key", request + "Id&Key=12+OR+1%3D1", Image("gif", kMissing)},
      {"hostile text key", request + "Name&Key=x%27+OR+%271%27%3D%271", Image("gif", kMissing)},
      {"key column not in the project", request + "Id%5D+OR+1%3D1+--&Key=12",
       Image("gif", kMissing)},
      {"binary column not in the project",
       "Project=Pics/pics&BinaryColumn=Secret&KeyColumn=Id"
       "&Key=12",
       Image("gif", kMissing)},
      {"no project", "Project=nothing&BinaryColumn=Pic&KeyColumn=Id&Key=12",
       Image("gif", kMissing)},
      {"alt source with a leading separator", request + "Id&Key=6&ALTSRC=/Pics/nophoto.gif",
       Image("gif", kNoPhoto)},
      {"alt source without one", request + "Id&Key=6&ALTSRC=Pics%5Cnophoto.gif",
       Image("gif", kNoPhoto)},
      {"alt source outside the project directory", request + "Id&Key=6&ALTSRC=../outside.gif",
       Image("gif", kMissing)},
      {"alt source with a drive name", request + "Id&Key=6&ALTSRC=C:/outside.gif",
       Image("gif", kMissing)},
      {"alt source that is not a picture", request + "Id&Key=6&ALTSRC=Pics/notes.txt",
       Image("gif", kMissing)},
      {"the project file is no picture", request + "Id&Key=6&ALTSRC=Pics/pics.zlt",
       Image("gif", kMissing)},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the label tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(Run(c.parameters), c.answer) << c.label;
}

TEST_P(BinaryCommandTest, WithoutMissingGifTheAnswerIsEmpty) {
  // Replaces the configuration that SetUp wrote, so it has to run before the first request.
  WriteConfig("");
  EXPECT_EQ(Run("Project=Pics/pics&BinaryColumn=Pic&KeyColumn=Id&Key=99"),
            "Content-type: text/html\n\n");
  // The missing directory matters only to the fallback: a picture found by its key is still sent.
  EXPECT_EQ(Run("Project=Pics/pics&BinaryColumn=Pic&KeyColumn=Id&Key=12"), Image("gif", kGif));
}

// Repeats both tests for each driver, since quoting, blob types and fetching go through the
// driver.
INSTANTIATE_TEST_SUITE_P(Drivers, BinaryCommandTest, dbtest::AllDrivers(), dbtest::DriverTestName);

}  // namespace
}  // namespace zelto
