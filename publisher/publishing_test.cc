// Publish, FileNewer and ProjectNames against a server configured in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cgi_environment.h"
#include "platform/directory_lock.h"
#include "platform/environment.h"
#include "platform/file_links.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "publisher/file_time.h"
#include "publisher/password_hash.h"
#include "publisher/project_directories.h"
#include "publisher/publish_command.h"
#include "publisher/publish_request.h"
#include "tests/support/base64_lines.h"
#include "tests/support/temp_directory.h"
#include "tests/support/time_zone.h"

namespace zelto {
namespace {

using cgienv::ScopedEnvironment;
using cgienv::Variables;

// The "data" value the design tool sends for `bytes`, as it arrives: every '+' is a space.
std::string UploadData(const std::string& bytes, const std::string& fileName = "x.bin") {
  std::string data = "Content-Type: application/octet-stream; name=\"" + fileName +
                     "\"\r\nContent-transfer-encoding: base64\r\n\r\n" +
                     testing::Base64Lines(bytes);
  for (char& c : data) c = c == '+' ? ' ' : c;
  return data;
}

// The result depends on the time zone in force at the moment of the call, so the same arguments
// give another instant under another TZ.
std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  return LocalInstantOf(LocalClock{year, month, day, hour, minute, second});
}

class PublishingTest : public ::testing::Test {
 protected:
  // The password is hashed once for the whole suite. Each test writes the same hash into its own
  // configuration.
  static void SetUpTestSuite() { hash_ = new std::string(*HashPassword("secret")); }
  static void TearDownTestSuite() { delete hash_; }

  void SetUp() override { WriteConfig("[Publishers]\ndesigner = " + *hash_ + "\n"); }

  void WriteConfig(const std::string& extra) {
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/zelto.conf",
                                    "[Directories\\127.0.0.1]\nZLT = " + root_ +
                                        "\\projects\nWebRootDir = " + root_ +
                                        "/web\nZeltoICONS = /zicons/\nGRAPHICS = /graphics/\n"
                                        "ServerProjectRootDir = /zprojects\n" +
                                        extra));
  }

  // `bodyCut`: the request's body ended before its announced length.
  std::string Answer(const std::string& command, const std::string& parameters,
                     bool bodyCut = false) {
    ScopedEnvironment env(
        Variables{{"ZELTO_CONFIG", root_ + "/zelto.conf"}, {"SERVER_NAME", "127.0.0.1"}});
    CPublishRequest request;
    request.bodyCut = bodyCut;
    CResponse response;
    Dispatch(request, command, parameters, "", "ZeltoPub.exe", response);
    return request.pageText;
  }

  // A Publish request's parameters; `data` goes last and is sent as given.
  static std::string PublishParameters(const std::string& type, const std::string& localfile,
                                       const std::string& data, const std::string& project = "Cars",
                                       const std::string& extra = "") {
    return "projectname=" + project + "&username=designer&password=secret&localfile=" + localfile +
           "&type=" + type + extra + "&data=" + data;
  }

  std::string Publish(const std::string& type, const std::string& localfile,
                      const std::string& bytes, const std::string& project = "Cars",
                      const std::string& extra = "") {
    return Answer("Publish", PublishParameters(type, localfile, UploadData(bytes), project, extra));
  }

  // Every file below the root except the configuration, as paths relative to the root.
  std::set<std::string> Files(const std::string& below = "") {
    // Recurses with the path built so far, so "" leads to "/projects" and then to
    // "/projects/Cars". Directories themselves are not reported: an empty one is invisible here,
    // and a test that cares about it must ask DirectoryExists. A directory that cannot be listed
    // counts as empty.
    std::set<std::string> files;
    auto entries = fs::ListDirectory(root_ + below);
    if (!entries) return files;
    for (const auto& entry : *entries) {
      std::string relative = below + "/" + entry.name;
      if (entry.isDirectory) {
        files.merge(Files(relative));
      } else if (relative != "/zelto.conf") {
        files.insert(relative);
      }
    }
    return files;
  }

  // Owned by the suite: valid from SetUpTestSuite until TearDownTestSuite, and only read by the
  // tests.
  static std::string* hash_;
  testing::TempDirectory temp_{"zelto-publishing"};
  // Initialized from `temp_`, so it must stay declared after it; members are initialized in the
  // order of their declaration.
  const std::string root_ = temp_.path();
};

std::string* PublishingTest::hash_ = nullptr;

TEST_F(PublishingTest, EachKindGoesToItsDirectory) {
  struct Row {
    const char* type;
    const char* stored;
    std::vector<const char*> directories;  // made before writing
  } rows[] = {
      {"project", "/projects/Cars/x.bin", {"/projects/Cars"}},
      {"VALUEMAP", "/projects/Cars/x.bin", {"/projects/Cars"}},
      {"Template", "/projects/Cars/x.bin", {"/projects/Cars"}},
      {"header", "/projects/Cars/x.bin", {"/projects/Cars"}},
      {"footer", "/projects/Cars/x.bin", {"/projects/Cars"}},
      {"rowdetail", "/projects/Cars/x.bin", {"/projects/Cars"}},
      {"icon", "/web/zicons/x.bin", {"/web/zicons"}},
      {"FORM", "/web/zprojects/Cars/x.bin", {"/web/zprojects/Cars"}},
      {"TestPage", "/web/zprojects/Cars/x.bin", {"/web/zprojects/Cars"}},
      {"html", "/web/zprojects/Cars/x.bin", {"/web/zprojects/Cars"}},
      {"GRAPHIC", "/web/graphics/x.bin", {"/projects/Cars", "/web/graphics"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    temp_.Remove("projects");
    temp_.Remove("web");
    EXPECT_EQ(Publish(row.type, "E:\\work\\cars\\x.bin", "ABC"), "OK");
    EXPECT_EQ(Files(), std::set<std::string>{row.stored});
    EXPECT_EQ(fs::ReadFile(root_ + row.stored), "ABC");
    for (const char* directory : row.directories)
      EXPECT_TRUE(fs::DirectoryExists(root_ + directory));
  }
  // "cgi" makes no directory: it needs the project directory to exist.
  temp_.Remove("projects");
  EXPECT_EQ(Publish("cgi", "x.bin", "ABC"), "ERROR1416");
  EXPECT_FALSE(fs::DirectoryExists(root_ + "/projects"));
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/Cars"));
  EXPECT_EQ(Publish("cgi", "x.bin", "ABC"), "OK");
  EXPECT_EQ(fs::ReadFile(root_ + "/projects/Cars/x.bin"), "ABC");
}

// A project name may have several levels: "shop\sub" becomes the directories shop and sub. The
// file name is what follows the last separator of the designer's path, whether that is a slash or
// a backslash.
TEST_F(PublishingTest, ProjectFileWithLevelsAndDesignerPath) {
  EXPECT_EQ(Publish("project", "E:\\work\\cars\\Cars.zlt", "zlt bytes"), "OK");
  EXPECT_EQ(fs::ReadFile(root_ + "/projects/Cars/Cars.zlt"), "zlt bytes");
  EXPECT_EQ(Publish("project", "/home/d/shop.zlt", "shop", "shop\\sub"), "OK");
  EXPECT_EQ(fs::ReadFile(root_ + "/projects/shop/sub/shop.zlt"), "shop");
  EXPECT_EQ(Publish("project", "Cars.zlt", "again"), "OK");  // replaces the earlier file
  EXPECT_EQ(fs::ReadFile(root_ + "/projects/Cars/Cars.zlt"), "again");
}

TEST_F(PublishingTest, DirectoryThatCannotBeMadeAnswersItsWord) {
  struct Row {
    const char* fileInTheWay;
    const char* type;
    const char* answer;
  } rows[] = {
      {"/projects", "project", "ERROR1400"},     {"/web/zicons", "icon", "ERROR1401"},
      {"/projects", "GRAPHIC", "ERROR1402"},     {"/web/zprojects", "HTML", "ERROR1403"},
      {"/web/graphics", "GRAPHIC", "ERROR1404"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    temp_.Remove("projects");
    temp_.Remove("web");
    ASSERT_TRUE(fs::CreateDirectories(root_ + "/web"));
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + row.fileInTheWay, "a file"));
    EXPECT_EQ(Publish(row.type, "x.bin", "ABC"), row.answer);
    EXPECT_EQ(Files(), std::set<std::string>{row.fileInTheWay});
    // A publish that fails takes back the directories it made (GRAPHIC made the project's).
    EXPECT_FALSE(fs::DirectoryExists(root_ + "/projects/Cars"));
  }
}

// A publish that fails removes the directories it made, and only those: the ones that were there
// before, and any that another file came into meanwhile, stay.
TEST_F(PublishingTest, AFailedPublishRemovesTheDirectoriesItMade) {
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/web/zprojects"));
  struct Row {
    const char* label;
    const char* type;
    const char* project;
    const char* extra;
    const char* answer;
    std::vector<const char*> gone;
    std::vector<const char*> kept;
  } rows[] = {
      {"size differs in a new project",
       "project",
       "Trucks\\sub",
       "&FileSize=9",
       "ERROR1414",
       {"/projects"},
       {"/web/zprojects"}},
      {"a new project web directory",
       "HTML",
       "Trucks",
       "&FileSize=9",
       "ERROR1414",
       {"/web/zprojects/Trucks"},
       {"/web/zprojects"}},
      {"a new graphics directory and project",
       "GRAPHIC",
       "Trucks",
       "&FileSize=9",
       "ERROR1414",
       {"/projects", "/web/graphics"},
       {"/web/zprojects"}},
      {"the upload is stored", "project", "Trucks\\sub", "", "OK", {}, {"/projects/Trucks/sub"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Publish(row.type, "x.bin", "ABC", row.project, row.extra), row.answer);
    for (const char* directory : row.gone) EXPECT_FALSE(fs::DirectoryExists(root_ + directory));
    for (const char* directory : row.kept) EXPECT_TRUE(fs::DirectoryExists(root_ + directory));
  }
  // The project directory now exists: a failure below it removes only the new level.
  EXPECT_EQ(Publish("project", "x.bin", "ABC", "Trucks\\other", "&FileSize=9"), "ERROR1414");
  EXPECT_FALSE(fs::DirectoryExists(root_ + "/projects/Trucks/other"));
  EXPECT_EQ(fs::ReadFile(root_ + "/projects/Trucks/sub/x.bin"), "ABC");
}

// What killed uploads leave (their temporary files, named with a leading '.') goes at the next
// upload into that directory, unless another upload is at work there.
TEST_F(PublishingTest, TheNextUploadRemovesWhatKilledUploadsLeft) {
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/Cars"));
  const std::set<std::string> leftovers{"/projects/Cars/.upload-AbCdEf",
                                        "/projects/Cars/.$$$$$$$$.GhIjKl"};
  for (const std::string& file : leftovers) ASSERT_TRUE(fs::WriteFileAtomic(root_ + file, "half"));
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/projects/Cars/.notes", "the administrator's"));
  {
    // Another upload holds the directory: its files are not leftovers.
    fs::DirectoryLock busy(root_ + "/projects/Cars");
    ASSERT_TRUE(busy.Shared());
    EXPECT_EQ(Publish("TEMPLATE", "a.htz", "A"), "OK");
    for (const std::string& file : leftovers) EXPECT_TRUE(fs::FileExists(root_ + file)) << file;
  }
  EXPECT_EQ(Publish("TEMPLATE", "b.htz", "B"), "OK");
  EXPECT_EQ(Files(), (std::set<std::string>{"/projects/Cars/.notes", "/projects/Cars/a.htz",
                                            "/projects/Cars/b.htz"}));
}

// A body that ended before its length is refused when there is no size to check the file by;
// with "FileSize" the size decides.
TEST_F(PublishingTest, ACutBodyIsNotPublishedShort) {
  const std::string data = UploadData("ABC");
  EXPECT_EQ(Answer("Publish", PublishParameters("project", "Cars.zlt", data), true), "ERROR1414");
  EXPECT_EQ(Files(), std::set<std::string>{});
  EXPECT_FALSE(fs::DirectoryExists(root_ + "/projects"));
  EXPECT_EQ(Answer("Publish", PublishParameters("project", "Cars.zlt", data, "Cars", "&FileSize=3"),
                   true),
            "OK");
  EXPECT_EQ(Answer("Publish", PublishParameters("project", "Cars.zlt", data, "Cars", "&FileSize=4"),
                   true),
            "ERROR1414");
  EXPECT_EQ(fs::ReadFile(root_ + "/projects/Cars/Cars.zlt"), "ABC");
}

// The result is 1 when the directory was made, 0 when it was there already and -1 on failure.
// Missing parents are made too, both separators work and a trailing one does no harm. The failures
// are a single name of 260 characters, an empty path and a path that leads through a plain file.
TEST_F(PublishingTest, EnsureDirectoryResults) {
  EXPECT_EQ(EnsureDirectory(root_ + "\\a\\b\\c"), 1);
  EXPECT_EQ(EnsureDirectory(root_ + "/a/b/c/"), 0);
  EXPECT_TRUE(fs::DirectoryExists(root_ + "/a/b/c"));
  EXPECT_EQ(EnsureDirectory(root_ + "/" + std::string(260, 'd')), -1);
  EXPECT_EQ(EnsureDirectory(""), -1);
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/f", ""));
  EXPECT_EQ(EnsureDirectory(root_ + "/f/g"), -1);
}

TEST_F(PublishingTest, FailedUploadsLeaveTheEarlierFileAndNoTemporaryFile) {
  ASSERT_EQ(Publish("project", "Cars.zlt", "earlier"), "OK");
  const std::set<std::string> only{"/projects/Cars/Cars.zlt"};
  const std::string headersOnly = "Content-transfer-encoding: base64\r\n\r\n";
  struct Row {
    const char* label;
    std::string parameters;
    const char* answer;
  } rows[] = {
      {"empty data", PublishParameters("project", "Cars.zlt", ""), "ERROR1410"},
      {"size differs",
       PublishParameters("project", "Cars.zlt", UploadData("ABC"), "Cars", "&FileSize=4"),
       "ERROR1414"},
      {"size not a number",
       PublishParameters("project", "Cars.zlt", UploadData("ABC"), "Cars", "&FileSize=three"),
       "ERROR1414"},
      {"no data line", PublishParameters("project", "Cars.zlt", headersOnly),
       "ERROR: 1204 Encoding file"},
      {"second file name",
       PublishParameters("project", "Cars.zlt",
                         UploadData("ABC") + "\r\nContent-Type: x; name=b.gif\r\n\r\nQUJD\r\n"),
       "ERROR: 1205 Encoding file"},
      {"not base64",
       PublishParameters("project", "Cars.zlt",
                         "Content-transfer-encoding: 7bit\r\n\r\nQUJD\r\nQUJD\r\n"),
       "ERROR: 1202 Encoding file"},
      {"wrong password",
       "projectname=Cars&username=designer&password=Secret&localfile=Cars.zlt&type=project&data=" +
           UploadData("new"),
       "ERROR1420"},
      {"unknown account",
       "projectname=Cars&username=other&password=secret&localfile=Cars.zlt&type=project&data=" +
           UploadData("new"),
       "ERROR1420"},
      {"no account given",
       "projectname=Cars&localfile=Cars.zlt&type=project&data=" + UploadData("new"), "ERROR1420"},
      {"unknown kind", PublishParameters("projects", "Cars.zlt", UploadData("new")), "ERROR1422"},
      {"no kind", PublishParameters("", "Cars.zlt", UploadData("new")), "ERROR1422"},
      {"empty project name", PublishParameters("project", "Cars.zlt", UploadData("new"), ""),
       "ERROR1421"},
      {"absolute project name", PublishParameters("project", "Cars.zlt", UploadData("new"), "/tmp"),
       "ERROR1421"},
      {"backslash-absolute project name",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "\\Cars"), "ERROR1421"},
      {"drive in project name",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "C:Cars"), "ERROR1421"},
      {"parent level",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "Cars\\..\\..\\x"), "ERROR1421"},
      {"local path without a file name", PublishParameters("project", "E:\\w\\", UploadData("n")),
       "ERROR1421"},
      {"dot file name", PublishParameters("project", "E:\\w\\.", UploadData("n")), "ERROR1421"},
      {"dot-dot file name", PublishParameters("project", "w/..", UploadData("n")), "ERROR1421"},
      {"no local file", PublishParameters("project", "", UploadData("n")), "ERROR1421"},
      {"hidden file name", PublishParameters("project", "E:\\w\\.htaccess", UploadData("n")),
       "ERROR1421"},
      {"a leftover's name", PublishParameters("project", ".upload-AbCdEf", UploadData("n")),
       "ERROR1421"},
      {"hidden project level",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "Cars\\.git"), "ERROR1421"},
      {"dot project level", PublishParameters("project", "Cars.zlt", UploadData("new"), "./Cars"),
       "ERROR1421"},
      {"markup in the project name",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "<b>Cars"), "ERROR1421"},
      {"quote in the project name",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "Car\"s"), "ERROR1421"},
      {"apostrophe in the project name",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "Car's"), "ERROR1421"},
      {"line end in the project name",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "Ev\r\nil"), "ERROR1421"},
      {"tab in the project name",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "Ca\trs"), "ERROR1421"},
      {"DEL in the project name",
       PublishParameters("project", "Cars.zlt", UploadData("new"), "Ca\x7frs"), "ERROR1421"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Answer("Publish", row.parameters), row.answer);
    EXPECT_EQ(Files(), only);
    EXPECT_EQ(fs::ReadFile(root_ + "/projects/Cars/Cars.zlt"), "earlier");
  }
  EXPECT_EQ(Publish("project", "Cars.zlt", "ABC", "Cars", "&FileSize= +3"), "OK");
  EXPECT_EQ(Files(), only);
}

// A full disk, a refused rename, ...: the answer says so, the earlier file stays and no file of
// the upload is left.
TEST_F(PublishingTest, FileSystemFailuresKeepTheEarlierFile) {
  ASSERT_EQ(Publish("project", "Cars.zlt", "earlier"), "OK");
  using env::Operation;
  struct Row {
    const char* label;
    Operation operation;
    int error;
    // How many calls of the operation succeed before the one that fails. An upload uses most
    // operations twice, which lets 0 or 1 choose the step: creating the first temporary file is
    // for the upload text, creating the second is for the decoded bytes. Of the renames, the first
    // gives the decoded file the text's name and the second replaces the target.
    int after;
    const char* answer;
  } rows[] = {
      {"no upload file", Operation::kCreateTemporary, EACCES, 0, "ERROR1416"},
      {"disk full writing the upload", Operation::kWrite, ENOSPC, 0, "ERROR1410"},
      {"upload not synced", Operation::kSync, EIO, 0, "ERROR1410"},
      {"no decoded file", Operation::kCreateTemporary, EACCES, 1, "ERROR: 1202 Encoding file"},
      {"disk full decoding", Operation::kWrite, ENOSPC, 1, "ERROR: 1202 Encoding file"},
      {"decoded file not synced", Operation::kSync, EIO, 1, "ERROR: 1202 Encoding file"},
      {"decoded file not renamed", Operation::kRename, EROFS, 0, "ERROR: 1204 Encoding file"},
      {"target not replaced", Operation::kRename, EROFS, 1, "ERROR1416"},
  };
  for (const Row& row : rows) {
    for (const char* file : {"Cars.zlt", "New.zlt"}) {  // a replacement, a new file
      SCOPED_TRACE(std::string(row.label) + ": " + file);
      env::FaultyEnvironment faults;
      faults.Fail(row.operation, row.error, row.after);
      std::string answer;
      {
        // The faults apply only inside this block. The checks below must read the disk through the
        // normal environment.
        env::UseEnvironment use(faults);
        answer = Publish("project", file, "new bytes");
      }
      EXPECT_EQ(answer, row.answer);
      EXPECT_EQ(fs::ReadFile(root_ + "/projects/Cars/Cars.zlt"), "earlier");
      // When the decoder's rename fails, the stored text is already deleted. The decoded file is
      // then removed by the destructor of DecodedOutput, so nothing of the upload remains.
      EXPECT_EQ(Files(), std::set<std::string>{"/projects/Cars/Cars.zlt"});
    }
  }
  env::FaultyEnvironment readOnly;
  // The project Trucks is new, so its directory has to be made first, and the upload stops there
  // with the word for the project directory.
  readOnly.Fail(Operation::kMakeDirectory, EROFS);
  env::UseEnvironment use(readOnly);
  EXPECT_EQ(Publish("project", "Trucks.zlt", "new", "Trucks"), "ERROR1400");
  EXPECT_FALSE(fs::DirectoryExists(root_ + "/projects/Trucks"));
}

// A file system mounted read-only: reading works, every change fails with EROFS.
class ReadOnlyFileSystem : public env::Environment {
 public:
  int Open(const std::string& path, int flags, unsigned mode) override {
    // O_RDONLY is zero and cannot be tested as a bit, so the access mode is masked out and
    // compared. O_CREAT and O_TRUNC change the disk even with read access and are refused too.
    // Other opens reach the real disk, which keeps the configuration readable.
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0) return Refuse();
    return Environment::Open(path, flags, mode);
  }
  // Open and this method both refuse to hand out a file for writing, so a test needs no override
  // for writing or syncing.
  int CreateTemporary(std::string&) override { return Refuse(); }
  int Rename(const std::string&, const std::string&) override { return Refuse(); }
  int Remove(const std::string&) override { return Refuse(); }
  int MakeDirectory(const std::string&, unsigned) override { return Refuse(); }

 private:
  // Fails the way a system call does, with errno set and -1 returned, so callers take their usual
  // error path.
  static int Refuse() {
    errno = EROFS;
    return -1;
  }
};

// On a read-only disk every upload answers the word of the first thing it cannot make, the
// published files stay as they were and no directory or file appears; once the disk is writable
// again the same upload is stored.
TEST_F(PublishingTest, ReadOnlyDiskTakesNothing) {
  ASSERT_EQ(Publish("project", "Cars.zlt", "earlier"), "OK");
  // The Cars directory exists from the first upload, so the first two rows get as far as the
  // upload file and answer ERROR1416. The others need a new directory and stop at it, each with
  // the word for that directory.
  struct Row {
    const char* label;
    const char* type;
    const char* localfile;
    const char* project;
    const char* answer;
  } rows[] = {
      {"a replacement", "project", "Cars.zlt", "Cars", "ERROR1416"},
      {"a new file", "TEMPLATE", "new.htz", "Cars", "ERROR1416"},
      {"a new project", "project", "Trucks.zlt", "Trucks", "ERROR1400"},
      {"a new icons directory", "icon", "i.gif", "Cars", "ERROR1401"},
      {"a new project web directory", "HTML", "p.html", "Cars", "ERROR1403"},
      {"a new graphics directory", "GRAPHIC", "g.gif", "Cars", "ERROR1404"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ReadOnlyFileSystem readOnly;
    {
      env::UseEnvironment use(readOnly);
      EXPECT_EQ(Publish(row.type, row.localfile, "new bytes", row.project), row.answer);
    }
    EXPECT_EQ(fs::ReadFile(root_ + "/projects/Cars/Cars.zlt"), "earlier");
    EXPECT_EQ(Files(), std::set<std::string>{"/projects/Cars/Cars.zlt"});
    // Files() would miss an empty directory, so the entries are counted: only Cars may be there.
    EXPECT_EQ(fs::ListDirectory(root_ + "/projects")->size(), 1u);
    EXPECT_FALSE(fs::DirectoryExists(root_ + "/web"));
  }
  EXPECT_EQ(Publish("project", "Cars.zlt", "new bytes"), "OK");
  EXPECT_EQ(fs::ReadFile(root_ + "/projects/Cars/Cars.zlt"), "new bytes");
}

// The directories are configured but no account is. The missing project directory shows that the
// account is checked before anything is made on disk.
TEST_F(PublishingTest, NoAccountConfiguredRefusesEveryone) {
  WriteConfig("");
  EXPECT_EQ(Publish("project", "Cars.zlt", "ABC"), "ERROR1420");
  EXPECT_EQ(Files(), std::set<std::string>{});
  EXPECT_FALSE(fs::DirectoryExists(root_ + "/projects"));
}

TEST_F(PublishingTest, UnconfiguredDirectoriesTakeNothing) {
  ASSERT_TRUE(
      fs::WriteFileAtomic(root_ + "/zelto.conf", "[Publishers]\ndesigner = " + *hash_ + "\n"));
  EXPECT_EQ(Publish("project", "Cars.zlt", "ABC"), "ERROR1400");
  EXPECT_EQ(Publish("icon", "i.gif", "ABC"), "ERROR1401");
  EXPECT_EQ(Publish("cgi", "x.bin", "ABC"), "ERROR1416");
  EXPECT_EQ(Files(), std::set<std::string>{});
}

TEST_F(PublishingTest, PlusSignsComeBack) {
  // The bytes fb ef be are 24 bits that split into four groups of 111110, which is 62 and thus
  // '+'. Six bytes therefore give eight plus signs.
  const std::string bytes = "\xfb\xef\xbe\xfb\xef\xbe";  // "++++++++" in base64
  // Makes sure that the upload really carries a run of blanks; otherwise the round trip below
  // would prove nothing.
  ASSERT_NE(UploadData(bytes).find("        "), std::string::npos);
  EXPECT_EQ(Publish("project", "p.bin", bytes), "OK");
  EXPECT_EQ(fs::ReadFile(root_ + "/projects/Cars/p.bin"), bytes);

  // The text has 27 characters and ends well before position 203, so its blanks stay, even those
  // in the data.
  std::string data = "Content-Type: a b\r\n\r\n    \r\n";  // no "base64": from position 203
  RestorePlusSigns(data);
  EXPECT_EQ(data, "Content-Type: a b\r\n\r\n    \r\n");
  // Blanks before the word "base64" belong to the headers and stay; those after it become plus
  // signs.
  data = "a b; base64 x y";
  RestorePlusSigns(data);
  EXPECT_EQ(data, "a b; base64+x+y");
  // Positions 0 to 202 stay blank, and the two characters at 203 and 204 change.
  data = std::string(203, ' ') + "  ";
  RestorePlusSigns(data);
  EXPECT_EQ(data, std::string(203, ' ') + "++");
}

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit,
// an empty text is 0 and a number that is too large becomes the largest 64-bit value.
TEST_F(PublishingTest, ParsesTheAnnouncedSize) {
  EXPECT_EQ(ParseFileSize("  42"), 42);
  EXPECT_EQ(ParseFileSize("+7x"), 7);
  EXPECT_EQ(ParseFileSize("-1"), -1);
  EXPECT_EQ(ParseFileSize(""), 0);
  EXPECT_EQ(ParseFileSize("99999999999999999999999"), INT64_MAX);
}

// Several processes upload different contents of one target at once: one whole upload wins.
TEST_F(PublishingTest, ConcurrentUploadsOfOneTargetLeaveOneWholeFile) {
  constexpr int kProcesses = 6;
  constexpr int kRounds = 5;
  std::vector<std::string> contents;
  for (int p = 0; p < kProcesses; ++p) contents.push_back(std::string(200000 + p, 'a' + p));
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int round = 0; round < kRounds; ++round) {
        ok = Publish("project", "Cars.zlt", contents[p], "Cars",
                     "&FileSize=" + std::to_string(contents[p].size())) == "OK" &&
             ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Files(), std::set<std::string>{"/projects/Cars/Cars.zlt"});
  std::optional<std::string> stored = fs::ReadFile(root_ + "/projects/Cars/Cars.zlt");
  ASSERT_TRUE(stored);
  bool equalsOne = false;
  for (const std::string& content : contents) equalsOne = equalsOne || *stored == content;
  EXPECT_TRUE(equalsOne);
}

TEST_F(PublishingTest, FileTimeText) {
  // The hour has no leading zero, minutes and seconds have two digits, and seconds are rounded
  // down to an even number: 9:30:07 gives "93006", and 0:00:01 gives "00000".
  EXPECT_EQ(FileTimeTextOf(LocalTime(2001, 3, 15, 9, 30, 6)), "20010315,93006");
  EXPECT_EQ(FileTimeTextOf(LocalTime(2001, 3, 15, 9, 30, 7)), "20010315,93006");
  EXPECT_EQ(FileTimeTextOf(LocalTime(2001, 3, 15, 0, 0, 1)), "20010315,00000");
  EXPECT_EQ(FileTimeTextOf(LocalTime(2001, 12, 1, 23, 59, 59)), "20011201,235958");
  // Where there is no file, the time has six zeros, unlike the five of midnight. This text sorts
  // before that of any real date.
  EXPECT_EQ(FileTimeText(root_ + "/none"), "00000000,000000");
  EXPECT_EQ(FileTimeText(root_), "00000000,000000");  // a directory is no file
  EXPECT_EQ(FileTimeText(""), "00000000,000000");
  // Local time follows TZ.
  std::int64_t noon = 0;
  {
    const testing::ScopedTimeZone utc("UTC0");
    // Noon is taken in UTC and then shown in a zone five hours behind it, so the same instant
    // reads 7:00:00, or "70000".
    noon = LocalTime(2001, 3, 15, 12, 0, 0);
  }
  const testing::ScopedTimeZone eastern("EST5");
  EXPECT_EQ(FileTimeTextOf(noon), "20010315,70000");
}

TEST_F(PublishingTest, FileNewerComparesTheTimeTexts) {
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/Cars"));
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/web/zicons"));
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/projects/Cars/Cars.zlt", "x"));
  ASSERT_TRUE(
      fs::SetModificationTime(root_ + "/projects/Cars/Cars.zlt", LocalTime(2001, 3, 15, 9, 15, 0)));
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/projects/Cars/late.htz", "x"));
  ASSERT_TRUE(
      fs::SetModificationTime(root_ + "/projects/Cars/late.htz", LocalTime(2001, 3, 15, 10, 0, 0)));
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/web/zicons/g.gif", "x"));
  ASSERT_TRUE(
      fs::SetModificationTime(root_ + "/web/zicons/g.gif", LocalTime(2001, 3, 15, 9, 15, 0)));
  struct Row {
    const char* buffer;
    const char* answer;
  } rows[] = {
      {"project,E:\\w\\Cars.zlt,20010315,93006", "TRUE,"},
      {"project,E:\\w\\Cars.zlt,20010315,91500", "FALSE,"},
      {"project,E:\\w\\Cars.zlt,20010315,91458", "FALSE,"},
      {"TEMPLATE,late.htz,20010315,95959", "TRUE,"},  // "95959" > "100000" as text
      {"TEMPLATE,late.htz,20010315,100000", "FALSE,"},
      {"project,missing.zlt,19990101,00000", "TRUE,"},
      {"icon,g.gif,20010315,91500,project,Cars.zlt,20010316,00000", "FALSE,TRUE,"},
      {"project\nCars.zlt\n20010315\n91500", "FALSE,"},
      {"project,Cars.zlt,20010315,91500\r\n", "TRUE,"},  // the CR stays in the time
      {",,project,,Cars.zlt,20010315,,93006,,", "TRUE,"},
      {"project,Cars.zlt,20010315,93006,project,Cars.zlt,20010315", "TRUE,"},
      {"nokind,Cars.zlt,20010315,93006", "FALSE,"},
      {"project,E:\\w\\,20010315,93006", "FALSE,"},
      {"project,..,20010315,93006", "FALSE,"},
      {"", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Answer("FileNewer", std::string("projectname=Cars&buffer=") + row.buffer), row.answer)
        << row.buffer;
  }
  EXPECT_EQ(Answer("FileNewer", "projectname=..&buffer=project,Cars.zlt,1,1"), "ERROR1421");
  EXPECT_EQ(Answer("FileNewer", "buffer=project,Cars.zlt,1,1"), "ERROR1421");
}

TEST_F(PublishingTest, ProjectNamesListsTheTree) {
  EXPECT_EQ(Answer("ProjectNames", ""), "ERROR1416");  // no project directory yet
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects"));
  EXPECT_EQ(Answer("ProjectNames", ""), "ERROR1415");
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/projects/loose.zlt", "x"));
  EXPECT_EQ(Answer("ProjectNames", ""), "ERROR1415");  // files are not projects
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/Trucks"));
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/Cars/images"));
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/projects/Cars/Cars.zlt", "x"));
  EXPECT_EQ(Answer("ProjectNames", ""), "Cars\tCars\\images\tTrucks\t");

  // Names are escaped; hidden directories are left out with what lies below them.
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/.staging/Cars"));
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/Cars/.git"));
  ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/<i>\t\"x'&\x7f"));
  EXPECT_EQ(Answer("ProjectNames", ""),
            "&lt;i&gt;&#9;&quot;x&#39;&amp;&#127;\tCars\tCars\\images\tTrucks\t");
  temp_.Remove("projects/<i>\t\"x'&\x7f");

  // A link back up is listed but not walked again.
  ASSERT_EQ(::symlink((root_ + "/projects").c_str(), (root_ + "/projects/Trucks/up").c_str()), 0);
  EXPECT_EQ(Answer("ProjectNames", ""), "Cars\tCars\\images\tTrucks\tTrucks\\up\t");

  // Paths longer than any fixed buffer are listed whole.
  const std::string level(60, 'L');
  std::string path = root_ + "/projects/Cars";
  std::string shown = "Cars";
  std::string expected = "Cars\t";
  for (int i = 0; i < 6; ++i) {
    path += "/" + level;
    shown += "\\" + level;
    expected += shown + "\t";
  }
  expected += "Cars\\images\tTrucks\tTrucks\\up\t";
  ASSERT_TRUE(fs::CreateDirectories(path));
  EXPECT_GT(shown.size(), 298u);
  EXPECT_EQ(Answer("ProjectNames", ""), expected);

  ASSERT_TRUE(fs::WriteFileAtomic(
      root_ + "/zelto.conf", "[Directories\\127.0.0.1]\nZLT = " + root_ + "/projects/loose.zlt\n"));
  EXPECT_EQ(Answer("ProjectNames", ""), "ERROR1416");
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/zelto.conf", ""));
  EXPECT_EQ(Answer("ProjectNames", ""), "ERROR1416");
}

// A whole project published as one step: the stage starts as a copy of the live folder, takes
// the project folder's files while the live folder stays as it was, and one switch makes every
// file new at once; readers that began before the switch keep the version they began with.
TEST_F(PublishingTest, StagedProjectSwitchesAllItsFilesAtOnce) {
  const std::string live = root_ + "/projects/Cars";
  auto read = [&](const std::string& name) {
    return fs::ReadFile(live + "/" + name).value_or("-");
  };
  ASSERT_EQ(Publish("project", "Cars.zlt", "project 1"), "OK");
  ASSERT_EQ(Publish("TEMPLATE", "cars.htz", "template 1"), "OK");
  ASSERT_EQ(Publish("valuemap", "colours.zlm", "map"), "OK");
  ASSERT_TRUE(fs::SetModificationTime(live + "/colours.zlm", 1000000000));
  const std::string account = "projectname=Cars&username=designer&password=secret";

  // stage: "OK" and the stage's name
  auto stage = [&]() {
    const std::string answer = Answer("StageProject", account);
    EXPECT_EQ(answer.rfind("OK v", 0), 0u) << answer;
    return answer.size() > 3 ? answer.substr(3) : std::string();
  };
  std::string first = stage();
  ASSERT_EQ(first.size(), 24u) << first;
  EXPECT_EQ(Publish("project", "Cars.zlt", "project 2", "Cars", "&stage=" + first), "OK");
  EXPECT_EQ(Publish("TEMPLATE", "cars.htz", "template 2", "Cars", "&stage=" + first), "OK");
  EXPECT_EQ(Publish("HTML", "cars.html", "page", "Cars", "&stage=" + first), "OK");
  EXPECT_EQ(read("Cars.zlt"), "project 1");
  EXPECT_EQ(read("cars.htz"), "template 1");
  EXPECT_EQ(fs::ReadFile(root_ + "/web/zprojects/Cars/cars.html"), "page");  // written in place
  EXPECT_EQ(Answer("ProjectNames", ""), "Cars\t");

  {
    fs::LinkPins reader;  // a search request that began before the switch
    EXPECT_EQ(read("Cars.zlt"), "project 1");
    EXPECT_EQ(Answer("SwitchProject", account + "&stage=" + first), "OK");
    EXPECT_EQ(fs::LinkTarget(live), ".Cars.versions/" + first);
    EXPECT_EQ(read("Cars.zlt"), "project 2");  // a real folder became the link: not pinned
    std::string second = stage();
    EXPECT_EQ(Publish("TEMPLATE", "cars.htz", "template 3", "Cars", "&stage=" + second), "OK");
    EXPECT_EQ(read("cars.htz"), "template 2");
    EXPECT_EQ(Answer("SwitchProject", account + "&stage=" + second), "OK");
    EXPECT_EQ(read("cars.htz"), "template 2");  // the version the reader saw first
  }
  EXPECT_EQ(read("cars.htz"), "template 3");
  EXPECT_EQ(read("Cars.zlt"), "project 2");  // carried from stage to stage
  EXPECT_EQ(read("colours.zlm"), "map");
  EXPECT_EQ(fs::ModificationTime(live + "/colours.zlm"), 1000000000);
  // The live version and the one before it are kept; older ones and abandoned stages go.
  std::string abandoned = stage();
  EXPECT_EQ(Answer("SwitchProject", account + "&stage=" + stage()), "OK");
  auto versions = fs::ListDirectory(root_ + "/projects/.Cars.versions");
  ASSERT_TRUE(versions.has_value());
  EXPECT_EQ(versions->size(), 2u);
  for (const auto& entry : *versions) EXPECT_NE(entry.name, abandoned);
  EXPECT_EQ(Answer("ProjectNames", ""), "Cars\t");
  // Single-file publishing writes into the live version.
  EXPECT_EQ(Publish("TEMPLATE", "other.htz", "other"), "OK");
  EXPECT_EQ(read("other.htz"), "other");

  for (const char* bad : {"", "v20250101000000-0000000g", "../../x", "v20250101000000-00000000"}) {
    EXPECT_EQ(Answer("SwitchProject", account + "&stage=" + bad), "ERROR1423") << bad;
    if (bad[0] != '\0') {
      EXPECT_EQ(Publish("project", "Cars.zlt", "x", "Cars", std::string("&stage=") + bad),
                "ERROR1423")
          << bad;
    }
  }
  EXPECT_EQ(Answer("StageProject", "projectname=Cars&username=designer&password=wrong"),
            "ERROR1420");
  EXPECT_EQ(Answer("StageProject", "projectname=..&username=designer&password=secret"),
            "ERROR1421");
  EXPECT_EQ(read("Cars.zlt"), "project 2");
}

}  // namespace
}  // namespace zelto
