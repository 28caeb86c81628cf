// A configuration file that is missing, empty, garbage or unreadable, with the built ZeltoSrv and
// ZeltoPub run as a web server runs them: every value takes its default, so there is no project
// directory and no publisher account; each command gives its page or word with exit code 0, and
// neither the configuration nor the site changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/cgi_run.h"
#include "tests/support/temp_directory.h"

#ifndef ZELTO_SRV_PATH
#error "ZELTO_SRV_PATH must name the built ZeltoSrv"
#endif
#ifndef ZELTO_PUB_PATH
#error "ZELTO_PUB_PATH must name the built ZeltoPub"
#endif

namespace zelto::testing {
namespace {

const std::string kHtml = "Content-type: text/html\n\n";

std::string MessagePage(const std::string& text) {
  return kHtml + "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<BR><B>Zelto</B><BR>" +
         text + "\n</body>\n</html>\n\n";
}
std::string ErrorPage(const std::string& text) {
  return kHtml + "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n" +
         "<b>Zelto Server error</b>:<br>\n" + text + "\n</body>\n</html>\n\n";
}

// Bytes of every value, line ends and broken INI lines among them, the same on every run.
std::string Garbage() {
  std::string bytes = "[Directories\\127.0.0.1\n= \n[\n]]]\nZLT\n\r\r\n;\0#\n";
  bytes.push_back('\0');
  std::uint32_t state = 20261221;
  for (int i = 0; i < 8192; ++i) {
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  bytes += "\n" + std::string(1 << 20, 'x') + " = " + std::string(400, 'y') + "\n\xff\xfe[\xc3";
  return bytes;
}

class ConfigurationFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    // A site that a readable configuration would name: a project and a template in it.
    ASSERT_TRUE(fs::CreateDirectories(root_ + "/projects/Cars"));
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/projects/Cars/Cars.zlt", "a project"));
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/projects/cars.htz", "<p>{Zelto Project}</p>"));
  }

  CgiAnswer Run(const char* program, const std::string& query, const std::string& config) {
    return RunCgi(program, {"REQUEST_METHOD=GET", "QUERY_STRING=" + query, "SERVER_NAME=127.0.0.1",
                            "SCRIPT_NAME=/cgi-bin/x.exe", "ZELTO_CONFIG=" + config});
  }

  // Every file below the root with its bytes.
  std::map<std::string, std::string> Files(const std::string& below = "") {
    std::map<std::string, std::string> files;
    for (const auto& entry :
         fs::ListDirectory(root_ + below).value_or(std::vector<fs::DirectoryEntry>{})) {
      const std::string relative = below + "/" + entry.name;
      if (entry.isDirectory) {
        files.merge(Files(relative));
      } else {
        files[relative] = fs::ReadFile(root_ + relative).value_or("(unreadable)");
      }
    }
    return files;
  }

  TempDirectory directory_{"zelto-config-faults"};
  const std::string root_ = directory_.path();
};

TEST_F(ConfigurationFaultsTest, EveryCommandAnswersWithTheDefaults) {
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/empty.conf", ""));
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/garbage.conf", Garbage()));
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/locked.conf", Garbage()));
  ASSERT_EQ(::chmod((root_ + "/locked.conf").c_str(), 0), 0);
  ASSERT_TRUE(fs::CreateDirectory(root_ + "/directory.conf"));
  const std::vector<std::pair<const char*, std::string>> configurations = {
      {"missing", root_ + "/none.conf"},
      {"empty", root_ + "/empty.conf"},
      {"garbage", root_ + "/garbage.conf"},
      {"garbage no one may read (root still does)", root_ + "/locked.conf"},
      {"a directory", root_ + "/directory.conf"},
      {"below a file", root_ + "/empty.conf/zelto.conf"},
  };
  const std::string publish =
      "Publish&projectname=Cars&username=designer&password=secret&localfile=Cars.zlt"
      "&type=project&data=Content-transfer-encoding: base64%0D%0A%0D%0AQUJD%0D%0A";
  struct Command {
    const char* program;
    std::string query;
    std::string answer;
  } commands[] = {
      {ZELTO_SRV_PATH, "Table&Project=Cars/Cars&Price=1",
       MessagePage("Error reading project file Cars/Cars.")},
      {ZELTO_SRV_PATH, "Data&Project=Cars/Cars", kHtml + "Error reading project file Cars/Cars."},
      {ZELTO_SRV_PATH, "Template&Page=cars&Project=Cars/Cars",
       ErrorPage("Invalid or Missing Template file: cars.htz")},
      {ZELTO_SRV_PATH, "Binary&Project=Cars/Cars&BinaryColumn=P&KeyColumn=Id&Key=1", kHtml},
      {ZELTO_SRV_PATH, "Version", kHtml + "Version 2.5 (Build 440)"},
      {ZELTO_PUB_PATH, "Location&Dir=all", kHtml + ",,,,,"},
      {ZELTO_PUB_PATH, "ProjectNames", kHtml + "ERROR1416"},
      {ZELTO_PUB_PATH, publish, kHtml + "ERROR1420"},
      {ZELTO_PUB_PATH, "Version", kHtml + "Version 2.5 (Build 440)"},
  };
  const auto before = Files();
  for (const auto& [label, config] : configurations) {
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(label) + ": " + command.query);
      const CgiAnswer answer = Run(command.program, command.query, config);
      EXPECT_EQ(answer.exitCode, 0);
      EXPECT_EQ(answer.raw, command.answer);
    }
  }
  EXPECT_EQ(Files(), before);
}

// Garbage around the lines of a configuration leaves those lines readable.
TEST_F(ConfigurationFaultsTest, GarbageAroundTheLinesKeepsThem) {
  const std::string lines = "\n[Directories\\127.0.0.1]\nZLT = " + root_ +
                            "/projects\nWebRootDir = " + root_ + "/htdocs\n";
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "/zelto.conf", Garbage() + lines + Garbage()));
  const CgiAnswer answer = Run(ZELTO_PUB_PATH, "Location&Dir=all", root_ + "/zelto.conf");
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_EQ(answer.raw, kHtml + root_ + "/projects," + root_ + "/htdocs,,,,");
  const CgiAnswer names = Run(ZELTO_PUB_PATH, "ProjectNames", root_ + "/zelto.conf");
  EXPECT_EQ(names.raw, kHtml + "Cars\t");
}

}  // namespace
}  // namespace zelto::testing
