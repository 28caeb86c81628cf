/*
 * Runs the account command in-process with a password on a pipe, and once as the built program, on
 * a configuration file in a temporary directory. The fixture's Run feeds the password and gives
 * the exit code, leaving the messages in out_ and err_. Written accounts are checked by loading
 * the file again and asking IsPublisher, so the stored hash is tested by a real password check.
 */
#include "tools/zelto_account/zelto_account.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/config_store.h"
#include "platform/file_system.h"
#include "publisher/publisher_accounts.h"
#include "tests/support/temp_directory.h"

namespace zelto {
namespace {

class ZeltoAccountTest : public ::testing::Test {
 protected:
  // Runs the command with `password` on a pipe as its standard input.
  int Run(std::vector<std::string> args, const std::string& password) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // The whole password is written before the command starts to read, so it must fit the pipe's
    // buffer. Closing the write end lets the command see the end of input when there is no line
    // end.
    EXPECT_EQ(::write(fds[1], password.data(), password.size()),
              static_cast<ssize_t>(password.size()));
    ::close(fds[1]);
    out_.str("");
    err_.str("");
    int code = RunZeltoAccount(args, fds[0], out_, err_);
    ::close(fds[0]);
    return code;
  }

  // Declared before root_ and config_, whose initial values are built from its path.
  testing::TempDirectory temp_{"zelto-account"};
  const std::string root_ = temp_.path();
  const std::string config_ = root_ + "/zelto.conf";
  std::ostringstream out_, err_;
};

TEST_F(ZeltoAccountTest, WritesAnAccountThePublisherAccepts) {
  ASSERT_TRUE(fs::WriteFileAtomic(config_, "; site\n[Directories\\127.0.0.1]\nZLT = /p\n"));
  ASSERT_EQ(::chmod(config_.c_str(), 0640), 0);
  EXPECT_EQ(Run({"--config", config_, "designer"}, "first pass\n"), 0) << err_.str();
  auto store = config::ConfigStore::FromFile(config_);
  EXPECT_TRUE(IsPublisher(store, "designer", "first pass"));
  EXPECT_EQ(store.OpenKey("Directories\\127.0.0.1")->ReadText("ZLT"), "/p");

  // The second run replaces the password, and its CRLF line end must not become part of it.
  EXPECT_EQ(Run({"--config", config_, "designer"}, "second\r\n"), 0) << err_.str();
  store = config::ConfigStore::FromFile(config_);
  EXPECT_FALSE(IsPublisher(store, "designer", "first pass"));
  EXPECT_TRUE(IsPublisher(store, "designer", "second"));
  const std::string text = *fs::ReadFile(config_);
  EXPECT_TRUE(
      text.starts_with("; site\n[Directories\\127.0.0.1]\nZLT = /p\n\n[Publishers]\n"
                       "designer = $y$"));
  // The first and the last match are the same, so the name stands in the file once: the line was
  // replaced, not added again.
  EXPECT_EQ(text.find("designer"), text.rfind("designer"));
  struct stat info {};
  ASSERT_EQ(::stat(config_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(fs::ListDirectory(root_)->size(), 1u);  // no temporary file left
}

TEST_F(ZeltoAccountTest, ConfigFromTheEnvironmentAndNewFiles) {
  ::setenv("ZELTO_CONFIG", config_.c_str(), 1);
  EXPECT_EQ(Run({"ann"}, "pw"), 0) << err_.str();  // a last line without a line end
  ::unsetenv("ZELTO_CONFIG");
  EXPECT_TRUE(IsPublisher(config::ConfigStore::FromFile(config_), "ann", "pw"));
  struct stat info {};
  ASSERT_EQ(::stat(config_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);  // the accounts' hashes are not for everyone
}

TEST_F(ZeltoAccountTest, RefusesBadRequests) {
  // The file already holds ann, so a request for ann that got through would replace X and fail the
  // comparison below.
  ASSERT_TRUE(fs::WriteFileAtomic(config_, "[Publishers]\nann = X\n"));
  struct Row {
    std::vector<std::string> args;
    const char* password;
    int code;
  } rows[] = {
      {{}, "pw\n", 2},
      {{"--config"}, "pw\n", 2},
      {{"--config", config_, "a b"}, "pw\n", 2},
      {{"--config", config_, "ann", "bob"}, "pw\n", 2},
      {{"--config", config_, "--bogus", "ann"}, "pw\n", 2},
      {{"--config", config_, "ann"}, "", 1},
      {{"--config", config_, "ann"}, "\n", 1},
      {{"--config", config_, "ann"}, "a&b\n", 1},
      {{"--config", config_, "ann"}, "a+b\n", 1},
      {{"--config", root_, "ann"}, "pw\n", 1},
      {{"--config", root_ + "/missing/zelto.conf", "ann"}, "pw\n", 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Run(row.args, row.password), row.code) << row.password;
    EXPECT_EQ(fs::ReadFile(config_), "[Publishers]\nann = X\n");
  }
}

// The installed program reads the password from a pipe as well.
TEST_F(ZeltoAccountTest, ProgramReadsThePasswordFromAPipe) {
  // The shell reports the status of the last command in the pipe, which is the program itself. Its
  // standard output is dropped, while errors still show.
  const std::string command =
      "printf 'piped\\n' | " ZELTO_ACCOUNT_PATH " --config '" + config_ + "' publisher >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(IsPublisher(config::ConfigStore::FromFile(config_), "publisher", "piped"));
}

}  // namespace
}  // namespace zelto
