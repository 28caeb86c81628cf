// The built ZeltoPub killed (SIGKILL) at every moment of its work, and fed bodies that end before
// their length, run as a web server runs it: a killed CreateDSN never loses or breaks an entry of
// a large ODBC file, a killed upload never leaves the published file half written and what it
// leaves behind goes at the next upload, and a body cut short is refused instead of written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "publisher/password_hash.h"
#include "tests/support/base64_lines.h"
#include "tests/support/cgi_run.h"
#include "tests/support/temp_directory.h"

#ifndef ZELTO_PUB_PATH
#error "ZELTO_PUB_PATH must name the built ZeltoPub"
#endif

namespace zelto::testing {
namespace {

constexpr int kEntries = 3000;
constexpr int kKills = 40;

// The sections of an ODBC file with the lines of each, in order.
std::map<std::string, std::vector<std::string>> Sections(const std::string& text) {
  std::map<std::string, std::vector<std::string>> sections;
  std::string current;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.front() == '[') {
      current = line.substr(1, line.find(']') - 1);
      sections[current];
    } else if (!line.empty()) {
      sections[current].push_back(line);
    }
  }
  return sections;
}

class PublisherFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    ASSERT_TRUE(fs::CreateDirectories(root_ + "/odbc"));
    ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/Cars"));
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/odbc/odbcinst.ini",
                                    "[SQLite3]\nDriver = "
                                    "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"));
    std::optional<std::string> hash = HashPassword("secret");
    ASSERT_TRUE(hash);
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/zelto.conf",
                                    "[Directories\\127.0.0.1]\nZLT = " + root_ +
                                        "/projects\nWebRootDir = " + root_ +
                                        "/htdocs\n[Publishers]\ndesigner = " + *hash + "\n"));
  }

  std::vector<std::string> Environment(const std::string& command, std::size_t length) const {
    return {"REQUEST_METHOD=POST",
            "QUERY_STRING=" + command,
            "CONTENT_LENGTH=" + std::to_string(length),
            "SERVER_NAME=127.0.0.1",
            "ZELTO_CONFIG=" + root_ + "/zelto.conf",
            "ODBCSYSINI=" + root_ + "/odbc",
            "ODBCINI=" + root_ + "/odbc/user.ini"};
  }

  // Starts ZeltoPub on `body` (from a file, as the web server's pipe would hand it over) and
  // kills it `delay` microseconds later (whether it has finished by then or not).
  void RunAndKill(const std::string& command, const std::string& body, long delay) {
    const std::string input = root_ + "/body";
    EXPECT_TRUE(fs::WriteFileAtomic(input, body));
    std::vector<std::string> environment = Environment(command, body.size());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      int in = ::open(input.c_str(), O_RDONLY);
      int out = ::open("/dev/null", O_WRONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      char program[] = ZELTO_PUB_PATH;
      char* argv[] = {program, nullptr};
      ::execve(program, argv, envp.data());
      ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    timespec pause{delay / 1000000, (delay % 1000000) * 1000};
    ::nanosleep(&pause, nullptr);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }

  std::string Upload(const std::string& bytes, const std::string& file) {
    return "projectname=Cars&username=designer&password=secret&localfile=" + file +
           "&type=project&FileSize=" + std::to_string(bytes.size()) +
           "&data=Content-transfer-encoding: base64\r\n\r\n" + Base64Lines(bytes);
  }

  // The entries of the project directory whose names begin with '.'.
  std::vector<std::string> Hidden() {
    std::vector<std::string> hidden;
    for (const auto& entry :
         fs::ListDirectory(root_ + "/projects/Cars").value_or(std::vector<fs::DirectoryEntry>{})) {
      if (entry.name.front() == '.') hidden.push_back(entry.name);
    }
    return hidden;
  }

  TempDirectory directory_{"zelto-publisher-faults"};
  const std::string root_ = directory_.path();
};

// Killed at any moment of its work on a file of 3000 data sources, CreateDSN leaves every one of
// them whole, and its own entry whole or not at all.
TEST_F(PublisherFaultsTest, AKilledCreateDSNLosesNoDataSource) {
  std::string text;
  for (int i = 0; i < kEntries; ++i) {
    text += "[Site" + std::to_string(i) + "]\nDriver = SQLite3\nDatabase = /srv/data/site" +
            std::to_string(i) + ".db\nNoCreat = 1\n\n";
  }
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/odbc/odbc.ini", text));
  ASSERT_EQ(::chmod((root_ + "/odbc/odbc.ini").c_str(), 0640), 0);
  for (int attempt = 0; attempt < kKills; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::string name = "New" + std::to_string(attempt);
    const std::string form =
        "Driver=SQLite3&Request=1&DSNline=DSN=" + name + ";Database=/srv/data/new.db;NoCreat=1";
    // From at once to well after the work is done, 250 microseconds apart.
    RunAndKill("CreateDSN", form, 250L * attempt);
    const auto sections = Sections(fs::ReadFile(root_ + "/odbc/odbc.ini").value_or(""));
    for (int i = 0; i < kEntries; ++i) {
      auto it = sections.find("Site" + std::to_string(i));
      ASSERT_NE(it, sections.end()) << "Site" << i << " lost";
      ASSERT_EQ(it->second.size(), 3u) << "Site" << i << " broken";
    }
    if (auto it = sections.find(name); it != sections.end()) {
      EXPECT_EQ(it->second, (std::vector<std::string>{
                                "Driver = SQLite3", "Database = /srv/data/new.db", "NoCreat = 1"}));
    }
    struct stat info {};
    ASSERT_EQ(::stat((root_ + "/odbc/odbc.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }
  // A change that runs to its end removes what the killed ones left beside the file.
  const std::string last = "Driver=SQLite3&Request=1&DSNline=DSN=Last;Database=/srv/data/last.db";
  const CgiAnswer answer = RunCgi(ZELTO_PUB_PATH, Environment("CreateDSN", last.size()), last);
  EXPECT_EQ(answer.body, "ok");
  std::vector<std::string> names;
  for (const auto& entry :
       fs::ListDirectory(root_ + "/odbc").value_or(std::vector<fs::DirectoryEntry>{})) {
    names.push_back(entry.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"odbc.ini", "odbcinst.ini"}));
}

// Killed at any moment of an upload, Publish leaves the published file as it was or whole and
// new; the temporary files it leaves go at the next upload into the directory.
TEST_F(PublisherFaultsTest, AKilledUploadLeavesThePublishedFileWhole) {
  const std::string old(300000, 'o');
  const std::string fresh(2000000, 'n');
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/projects/Cars/Cars.zlt", old));
  const std::string body = Upload(fresh, "Cars.zlt");
  for (int attempt = 0; attempt < kKills; ++attempt) {
    SCOPED_TRACE(attempt);
    RunAndKill("Publish", body, 1000L * attempt);
    std::optional<std::string> stored = fs::ReadFile(root_ + "/projects/Cars/Cars.zlt");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(*stored == old || *stored == fresh) << stored->size() << " bytes";
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/projects/Cars/Cars.zlt", old));
  }
  const std::string small = Upload("ABC", "Other.zlt");
  const CgiAnswer answer = RunCgi(ZELTO_PUB_PATH, Environment("Publish", small.size()), small);
  EXPECT_EQ(answer.body, "OK");
  EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

// A body that ends before its announced length is refused by the commands that write.
TEST_F(PublisherFaultsTest, ABodyThatEndsEarlyIsNotWritten) {
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/odbc/odbc.ini", "[Site]\nDriver = SQLite3\n"));
  const std::string upload = Upload("ABCDEF", "Cut.zlt");
  const std::string withoutSize =
      "projectname=Cars&username=designer&password=secret"
      "&localfile=Cut.zlt&type=project&data="
      "Content-transfer-encoding: base64\r\n\r\nQUJDREVG\r\n";
  const std::string dsn = "Driver=SQLite3&Request=1&DSNline=DSN=Cut;Database=/srv/data/cut.db";
  struct Row {
    const char* label;
    const char* command;
    std::string body;
    std::size_t announced;
    const char* answer;
  } rows[] = {
      {"control: an upload whole", "Publish", withoutSize, withoutSize.size(), "OK"},
      {"an upload without FileSize", "Publish", withoutSize.substr(0, withoutSize.size() - 4),
       withoutSize.size(), "ERROR1414"},
      {"an upload with FileSize", "Publish", upload.substr(0, upload.size() - 4), upload.size(),
       "ERROR1414"},
      {"a data source", "CreateDSN", dsn.substr(0, dsn.size() - 3), dsn.size(), "ERROR1413"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    fs::DiscardFile(root_ + "/projects/Cars/Cut.zlt");
    const CgiAnswer answer =
        RunCgi(ZELTO_PUB_PATH, Environment(row.command, row.announced), row.body);
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_EQ(answer.body, row.answer);
    EXPECT_EQ(fs::FileExists(root_ + "/projects/Cars/Cut.zlt"), std::string(row.answer) == "OK");
  }
  EXPECT_EQ(fs::ReadFile(root_ + "/odbc/odbc.ini"), "[Site]\nDriver = SQLite3\n");
}

// A data-source file that is missing is made readable by its owner and group only.
TEST_F(PublisherFaultsTest, AMissingDataSourceFileIsMadePrivate) {
  const std::string form = "Driver=SQLite3&DSNline=DSN=Mine;Database=/srv/data/mine.db";
  const CgiAnswer answer = RunCgi(ZELTO_PUB_PATH, Environment("CreateDSN", form.size()), form);
  EXPECT_EQ(answer.body, "ok");
  struct stat info {};
  ASSERT_EQ(::stat((root_ + "/odbc/user.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace zelto::testing
