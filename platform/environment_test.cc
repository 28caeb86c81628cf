/*
 * Injects failures beneath the file layer and checks both the reported result and what is left on
 * disk, then checks the scopes and the clock on their own. Each file test gets its own fixture
 * with a `TempDirectory`. The environment object is declared before the `UseEnvironment` that
 * refers to it, so that it is destroyed later.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "tests/support/temp_directory.h"

namespace zelto::env {
namespace {

class EnvironmentTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  // The directory's entries, so that a test can see that no temporary file is left behind.
  std::size_t EntryCount() const { return fs::ListDirectory(root_)->size(); }

  // Must stay above `root_`: members are initialised in declaration order, and `root_` asks this
  // one for its path.
  zelto::testing::TempDirectory temp_{"zelto-environment"};
  std::string root_ = temp_.path();
};

// Every failure of an atomic write leaves the old file whole and no temporary file behind.
TEST_F(EnvironmentTest, AtomicWriteFailuresKeepTheOldFile) {
  struct Case {
    const char* label;
    Operation operation;
    int error;
    int after;
  } cases[] = {
      {"no temporary file", Operation::kCreateTemporary, EROFS, 0},
      {"disk full on the first write", Operation::kWrite, ENOSPC, 0},
      {"flush refused", Operation::kSync, EIO, 0},
      {"close reports a lost write", Operation::kClose, EIO, 0},
      {"rename refused", Operation::kRename, EACCES, 0},
  };
  for (const Case& c : cases) {
    // Runs before the fault is installed, so each case starts from an intact file holding "old".
    ASSERT_TRUE(fs::WriteFileAtomic(Path("target"), "old"));
    FaultyEnvironment faults;
    faults.Fail(c.operation, c.error, c.after);
    {
      UseEnvironment use(faults);
      EXPECT_FALSE(fs::WriteFileAtomic(Path("target"), "new contents")) << c.label;
    }
    // A count of one shows that the failed step was reached and was not retried.
    EXPECT_EQ(faults.Calls(c.operation), 1) << c.label;
    EXPECT_EQ(fs::ReadFile(Path("target")), "old") << c.label;
    // The single entry is the target itself; a leftover temporary file would make it two.
    EXPECT_EQ(EntryCount(), 1u) << c.label;
  }
}

TEST_F(EnvironmentTest, FaultsWaitForTheirTurnAndHeal) {
  FaultyEnvironment faults;
  // One write passes, and the next fails.
  faults.Fail(Operation::kWrite, ENOSPC, 1);
  UseEnvironment use(faults);
  fs::FileWriter writer;
  ASSERT_TRUE(writer.Open(Path("stream")));
  EXPECT_TRUE(writer.Append("first"));
  EXPECT_FALSE(writer.Append("second"));  // the disk is full from the second write on
  EXPECT_EQ(errno, ENOSPC);
  faults.Heal(Operation::kWrite);
  EXPECT_TRUE(writer.Append("third"));
  EXPECT_TRUE(writer.Close());
  // The refused write put no bytes in the file, so "third" directly follows "first".
  EXPECT_EQ(fs::ReadFile(Path("stream")), "firstthird");
  // Each short append needs one write call: two went through and one was refused, and healing does
  // not reset the count.
  EXPECT_EQ(faults.Calls(Operation::kWrite), 3);
}

TEST_F(EnvironmentTest, ReadOnlyDirectoryAndUnreadableFile) {
  ASSERT_TRUE(fs::WriteFileAtomic(Path("present"), "bytes"));
  FaultyEnvironment faults;
  faults.Fail(Operation::kMakeDirectory, EROFS);
  faults.Fail(Operation::kRead, EIO);
  UseEnvironment use(faults);
  EXPECT_FALSE(fs::CreateDirectory(Path("sub")));
  // The existing parents are only looked up; the refusal comes at "a", the first directory that
  // has to be made.
  EXPECT_FALSE(fs::CreateDirectories(Path("a/b")));
  EXPECT_EQ(fs::ReadFile(Path("present")), std::nullopt);
  fs::FileReader reader;
  // Opening still succeeds, because only the read operation is set to fail.
  ASSERT_TRUE(reader.Open(Path("present")));
  char buffer[8];
  EXPECT_EQ(reader.Read(buffer, sizeof buffer), -1);
}

TEST(EnvironmentSeamTest, VariablesHostsAndScopes) {
  FaultyEnvironment faults;
  faults.variables = std::map<std::string, std::string>{{"ZELTO_CONFIG", "/x.conf"}};
  // Lookups report failure through their result, so the error number plays no part and is 0.
  faults.Fail(Operation::kHostLookup, 0);
  {
    UseEnvironment use(faults);
    EXPECT_EQ(Current().Variable("ZELTO_CONFIG"), "/x.conf");
    EXPECT_EQ(Current().Variable("PATH"), std::nullopt);
    EXPECT_EQ(Current().HostAddress("localhost"), std::nullopt);
    EXPECT_FALSE(Current().AddressHasName("127.0.0.1"));
    FaultyEnvironment inner;
    UseEnvironment nested(inner);
    EXPECT_EQ(&Current(), &inner);
  }
  EXPECT_NE(&Current(), &faults);
  // Relies on the machine resolving this name to its IPv4 loopback address.
  EXPECT_EQ(Current().HostAddress("localhost"), "127.0.0.1");
}

TEST(EnvironmentSeamTest, OneClockReadingPerScope) {
  FaultyEnvironment clock;
  clock.now = 1000;
  UseEnvironment use(clock);
  EXPECT_EQ(Now(), 1000);
  {
    ClockReading reading;
    // The reading was taken at 1000, before this change, so the new time shows only after the
    // inner scope ends.
    clock.now = 2000;  // midnight passes while the request runs
    EXPECT_EQ(Now(), 1000);
  }
  EXPECT_EQ(Now(), 2000);
}

}  // namespace
}  // namespace zelto::env
