/*
 * Exercises the path from environment and configuration text to a ServerSettings value. Address
 * tests pair a canned resolver with scoped environment variables, key tests parse a store straight
 * from text, and fixture tests write a real file and point ZELTO_CONFIG at it so that
 * ReadServerSettings() runs from file to result. Where a ScopedEnvironment is used, it has to be
 * alive when the tested function is called, because the server name and the configuration path are
 * taken from the environment and not from arguments.
 */
#include "cgi/server_config.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cgi_environment.h"
#include "platform/file_system.h"
#include "tests/support/temp_directory.h"

namespace zelto {
namespace {

using cgienv::ScopedEnvironment;
using cgienv::Variables;

// A resolver that knows a few names, so that no test depends on the network.
HostResolver FakeResolver() {
  HostResolver resolver;
  resolver.forward = [](const std::string& name) -> std::optional<std::string> {
    if (name == "db.example") return "192.0.2.7";  // the first of its addresses
    // A dotted address that resolves comes back as itself, so these two take the forward path and
    // never ask for a reverse name.
    if (name == "10.1.1.1" || name == "127.0.0.1") return name;
    return std::nullopt;
  };
  // This address is deliberately unknown to the forward lookup: were it known there, the table's
  // reverse-name row would pass without reaching the reverse step.
  resolver.reverse = [](const std::string& address) { return address == "198.51.100.9"; };
  return resolver;
}

TEST(ServerAddressTest, Table) {
  struct Row {
    const char* label;
    Variables env;
    const char* address;
  } rows[] = {
      {"named host uses its first address", {{"SERVER_NAME", "db.example"}}, "192.0.2.7"},
      {"dotted address resolves", {{"SERVER_NAME", "10.1.1.1"}}, "10.1.1.1"},
      {"https marker wins",
       {{"SERVER_NAME", "db.example"}, {"SERVER_SOFTWARE", "x R7-ZLT-HTTPS/1"}},
       "127.0.0.1"},
      {"marker is case-sensitive",
       {{"SERVER_NAME", "db.example"}, {"SERVER_SOFTWARE", "r7-zlt-https"}},
       "192.0.2.7"},
      {"unresolved dotted with reverse name", {{"SERVER_NAME", "198.51.100.9"}}, "198.51.100.9"},
      {"unresolved dotted without reverse name", {{"SERVER_NAME", "198.51.100.10"}}, "127.0.0.1"},
      {"unknown name", {{"SERVER_NAME", "nowhere.invalid"}}, "127.0.0.1"},
      {"no name", {}, "127.0.0.1"},
  };
  for (const Row& row : rows) {
    // Built anew for each row and declared before the call, since ServerAddress reads SERVER_NAME
    // and SERVER_SOFTWARE from the environment.
    ScopedEnvironment env(row.env);
    EXPECT_EQ(ServerAddress(FakeResolver()), row.address) << row.label;
  }
}

// A loopback address needs no name service, and the fallback is the same text, so the expected
// result does not depend on the machine's network setup.
TEST(ServerAddressTest, SystemResolverKnowsLocalAddresses) {
  ScopedEnvironment env(Variables{{"SERVER_NAME", "127.0.0.1"}});
  EXPECT_EQ(ServerAddress(), "127.0.0.1");
}

TEST(OpenServerKeyTest, FallbackOrder) {
  const std::string local = "[Directories\\127.0.0.1]\nZLT = local\n";
  const std::string own = "[Directories\\192.0.2.7]\nZeltoIcons = /own/\n";
  struct Row {
    const char* label;
    std::string text;
    const char* zlt;  // nullptr: no key at all
  } rows[] = {
      {"own key, even without ZLT", own + local, ""},
      {"no own key, no administrator key", local, "local"},
      {"Use Localhost 1", local + "[Administrator]\nUse Localhost = 1\n", "local"},
      {"Use Localhost 0", local + "[Administrator]\nUse Localhost = 0\n", nullptr},
      {"administrator key without the value", local + "[Administrator]\n", "local"},
      {"Use Localhost not a number", local + "[Administrator]\nUse Localhost = no\n", "local"},
      {"nothing configured", "", nullptr},
  };
  for (const Row& row : rows) {
    config::ConfigStore store = config::ConfigStore::FromText(row.text);
    std::optional<config::ConfigKey> key = OpenServerKey(store, "192.0.2.7");
    // Has to stop the test on a mismatch: a key found where none is expected would otherwise lead
    // to comparing a string with a null pointer below.
    ASSERT_EQ(key.has_value(), row.zlt != nullptr) << row.label;
    if (key) {
      EXPECT_EQ(key->ReadText("ZLT").value_or(""), row.zlt) << row.label;
    }
  }
}

class ServerConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = root_ + "/zelto.conf"; }
  // A failed ASSERT leaves this helper but not the test that called it, which then goes on with
  // the file as it was.
  void Write(const std::string& text) { ASSERT_TRUE(fs::WriteFileAtomic(path_, text)); }
  Variables Env() { return Variables{{"ZELTO_CONFIG", path_}, {"SERVER_NAME", "127.0.0.1"}}; }
  // Members are initialised in the order of declaration, so the directory has to stay above root_,
  // which takes its path.
  zelto::testing::TempDirectory temp_{"zelto-serverconfig"};
  std::string root_ = temp_.path();
  std::string path_;
};

TEST_F(ServerConfigFileTest, ServerValuesAndDefaults) {
  Write(
      "[Directories\\127.0.0.1]\nZLT = D:\\zelto\nzeltoicons = /icons/\n"
      "[Installation]\nZelto Graphics Directory = /srv/zg\n");
  ScopedEnvironment env(Env());
  ServerSettings settings = ReadServerSettings();
  EXPECT_EQ(settings.projectDirectory, "D:\\zelto");
  EXPECT_EQ(settings.iconsWebPath, "/icons/");
  EXPECT_EQ(settings.graphicsDirectory, "/srv/zg");

  // Rewrites the file under the same environment; the second call sees the new text because each
  // ReadServerSettings() opens the store again. The icons path and the graphics directory return
  // to their defaults because the new text no longer names them.
  Write("[Directories\\127.0.0.1]\nZLT = " + std::string(300, 'z') + "\n");
  settings = ReadServerSettings();
  EXPECT_EQ(settings.projectDirectory, "");  // too long: treated as missing (no project directory)
  EXPECT_EQ(settings.iconsWebPath, "/");
  EXPECT_EQ(settings.graphicsDirectory, std::nullopt);
}

TEST_F(ServerConfigFileTest, CertifiedPreselectionIsOnUnlessSetToZero) {
  struct Case {
    const char* file;
    bool on;
  } cases[] = {
      {"[Directories\\127.0.0.1]\nZLT = x\n", true},  // control: no Administrator key
      {"[Administrator]\nUse Localhost = 1\n", true},
      {"[Administrator]\nCertified Preselection = 1\n", true},
      {"[administrator]\ncertified preselection = 0\n", false},
      {"[Administrator]\nCertified Preselection = no\n", true},  // not a number: the default
  };
  for (const Case& c : cases) {
    Write(c.file);
    ScopedEnvironment env(Env());
    EXPECT_EQ(ReadServerSettings().certifiedPreselection, c.on) << c.file;
  }
}

TEST_F(ServerConfigFileTest, NoKeyGivesDefaults) {
  Write("[Administrator]\nUse Localhost = 0\n[Directories\\127.0.0.1]\nZLT = x\n");
  ScopedEnvironment env(Variables{{"ZELTO_CONFIG", path_}, {"SERVER_NAME", "127.0.0.2"}});
  ServerSettings settings = ReadServerSettings();
  EXPECT_EQ(settings.projectDirectory, "");
  EXPECT_EQ(settings.directories.zlt, "");
}

TEST_F(ServerConfigFileTest, ReadServerDirectoriesReadsSix) {
  // Six different values, so that two fields read from each other's names would be noticed. Some
  // names differ in case from those the header lists, which must not matter.
  Write(
      "[Directories\\127.0.0.1]\nZLT = C:\\z\nZeltoIcons = /i/\nWebRootDir = D:\\web\n"
      "ZeltoGraphics = /zg/\nGraphics = /graphics/\nServerProjectRootDir = /zprojects\n");
  ScopedEnvironment env(Env());
  ServerDirectories d = ReadServerSettings().directories;
  EXPECT_EQ(d.zlt, "C:\\z");
  EXPECT_EQ(d.zeltoIcons, "/i/");
  EXPECT_EQ(d.webRootDir, "D:\\web");
  EXPECT_EQ(d.zeltoGraphics, "/zg/");
  EXPECT_EQ(d.graphics, "/graphics/");
  EXPECT_EQ(d.serverProjectRootDir, "/zprojects");
}

}  // namespace
}  // namespace zelto
