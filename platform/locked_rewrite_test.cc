/*
 * Runs RewriteFileLocked against real files in a temporary directory and judges it by the text,
 * the mode and the number of directory entries it leaves. Substitute environments, installed with
 * env::UseEnvironment for a scope, either record the file mode at each write or make one operation
 * fail; after a failure the results are checked once that scope has ended. Since the rewrite puts
 * its temporary file beside the target, an entry count above the expected one reveals a leftover.
 */
#include "platform/locked_rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "tests/support/temp_directory.h"

namespace zelto::fs {
namespace {

// Masks the file-type bits away and keeps the twelve permission bits; 0 stands for a failed stat,
// and no test here expects mode 0.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string Append(std::string_view current, std::string_view line) {
  return std::string(current) + std::string(line) + "\n";
}

// Records the mode that the file being written has when its bytes go in.
class ModeAtWrite : public env::Environment {
 public:
  // ReplaceWith sets owner and mode on the temporary file before WriteAll, so a recorded mode
  // shows what other users could do with the file while its text was going in.
  long Write(int fd, const char* bytes, std::size_t size) override {
    struct stat info {};
    if (::fstat(fd, &info) == 0) modes.push_back(info.st_mode & 07777);
    return Environment::Write(fd, bytes, size);
  }
  std::vector<unsigned> modes;
};

class LockedRewriteTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return temp_.Path(name); }
  // Counts hidden names too, as ListDirectory leaves out just "." and ".."; a stray
  // ".odbc.ini.new-..." therefore shows.
  std::size_t EntryCount() const { return ListDirectory(temp_.path())->size(); }

  testing::TempDirectory temp_{"zelto-rewrite"};
};

TEST_F(LockedRewriteTest, CreatesAMissingFileWithTheNewFileModeWhateverTheUmask) {
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const std::string path = Path("new.ini");
    DiscardFile(path);
    // The umask belongs to the whole process, so the old one is put back before the assertions,
    // which may leave the test early.
    mode_t saved = ::umask(mask);
    ModeAtWrite watched;
    bool written;
    {
      env::UseEnvironment use(watched);
      written = RewriteFileLocked(path, kPrivateFileMode, [](std::string_view current) {
        EXPECT_EQ(current, "");
        return std::string("[A]\n");
      });
    }
    ::umask(saved);
    ASSERT_TRUE(written);
    EXPECT_EQ(ReadFile(path), "[A]\n");
    EXPECT_EQ(ModeOf(path), 0640u);
    // One entry: the empty file made to hold the lock is never written, and the short text goes
    // into the temporary file in a single write.
    EXPECT_EQ(watched.modes, std::vector<unsigned>{0640u});
  }
}

TEST_F(LockedRewriteTest, KeepsTheModeOfAnExistingFileFromTheFirstByte) {
  for (unsigned mode : {0600u, 0640u, 0664u, 0604u}) {
    SCOPED_TRACE(mode);
    const std::string path = Path("old.ini");
    ASSERT_TRUE(WriteFileAtomic(path, "[Old]\n"));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ModeAtWrite watched;
    env::UseEnvironment use(watched);
    ASSERT_TRUE(RewriteFileLocked(path, kPrivateFileMode,
                                  [](std::string_view current) { return Append(current, "[B]"); }));
    EXPECT_EQ(ReadFile(path), "[Old]\n[B]\n");
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(watched.modes, std::vector<unsigned>{mode});
    EXPECT_EQ(EntryCount(), 1u);
  }
}

TEST_F(LockedRewriteTest, ReplacesTheFileALinkLeadsTo) {
  ASSERT_TRUE(CreateDirectory(Path("real")));
  ASSERT_TRUE(WriteFileAtomic(Path("real/odbc.ini"), "[Old]\n"));
  // The link text is relative and resolves against the link's own directory, giving real/odbc.ini
  // beside it.
  ASSERT_EQ(::symlink("real/odbc.ini", Path("link.ini").c_str()), 0);
  ASSERT_TRUE(RewriteFileLocked(Path("link.ini"), kPrivateFileMode,
                                [](std::string_view current) { return Append(current, "[New]"); }));
  struct stat info {};
  ASSERT_EQ(::lstat(Path("link.ini").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(Path("real/odbc.ini")), "[Old]\n[New]\n");
}

// Every failure leaves the old file whole (a missing one missing) and nothing beside it.
TEST_F(LockedRewriteTest, FailuresLeaveTheOldFile) {
  struct Case {
    const char* label;
    env::Operation operation;
    int error;
  } cases[] = {
      {"no temporary file", env::Operation::kCreateTemporary, EACCES},
      {"disk full", env::Operation::kWrite, ENOSPC},
      {"flush refused", env::Operation::kSync, EIO},
      {"close reports a lost write", env::Operation::kClose, EIO},
      {"rename refused", env::Operation::kRename, EACCES},
      {"unreadable", env::Operation::kRead, EIO},
  };
  for (const Case& c : cases) {
    // With no file at the start, LockCurrentFile makes an empty one to lock, and HeldLock's
    // destructor must remove it when the replacement fails.
    for (bool exists : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (exists ? ", existing file" : ", missing file"));
      const std::string path = Path("odbc.ini");
      DiscardFile(path);
      if (exists) {
        ASSERT_TRUE(WriteFileAtomic(path, "[Old]\n"));
      }
      env::FaultyEnvironment faults;
      faults.Fail(c.operation, c.error);
      bool written;
      {
        env::UseEnvironment use(faults);
        written = RewriteFileLocked(path, kPrivateFileMode,
                                    [](std::string_view current) { return Append(current, "x"); });
      }
      EXPECT_FALSE(written);
      EXPECT_EQ(ReadFile(path), exists ? std::optional<std::string>("[Old]\n") : std::nullopt);
      EXPECT_EQ(EntryCount(), exists ? 1u : 0u);
    }
  }
}

TEST_F(LockedRewriteTest, RemovesWhatAKilledRewriteLeft) {
  const std::string path = Path("odbc.ini");
  ASSERT_TRUE(WriteFileAtomic(path, "[Old]\n"));
  // Matches the stem ".odbc.ini.new-" that ReplaceWith builds for this target; the next name has
  // another stem and must survive.
  ASSERT_TRUE(WriteFileAtomic(Path(".odbc.ini.new-Ab12Cd"), "[Old]\n[Half"));
  ASSERT_TRUE(WriteFileAtomic(Path(".other.new-Ab12Cd"), "not ours"));
  ASSERT_TRUE(RewriteFileLocked(path, kPrivateFileMode,
                                [](std::string_view current) { return Append(current, "[B]"); }));
  EXPECT_FALSE(FileExists(Path(".odbc.ini.new-Ab12Cd")));
  EXPECT_TRUE(FileExists(Path(".other.new-Ab12Cd")));
  EXPECT_EQ(ReadFile(path), "[Old]\n[B]\n");
}

// Changes made at the same moment each see the one before: none is lost.
TEST_F(LockedRewriteTest, ConcurrentChangesAreAllKept) {
  const std::string path = Path("odbc.ini");
  constexpr int kWriters = 8;
  constexpr int kChanges = 25;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // flock locks belong to an open file description, and each call opens the file itself, so
    // threads of one process exclude each other just as processes do.
    writers.emplace_back([&path, w] {
      for (int i = 0; i < kChanges; ++i) {
        const std::string line = "[W" + std::to_string(w) + "-" + std::to_string(i) + "]";
        EXPECT_TRUE(RewriteFileLocked(path, kPrivateFileMode, [&line](std::string_view current) {
          return Append(current, line);
        }));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  const std::string text = ReadFile(path).value_or("");
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kChanges; ++i) {
      const std::string line = "[W" + std::to_string(w) + "-" + std::to_string(i) + "]\n";
      EXPECT_NE(text.find(line), std::string::npos) << line;
    }
  }
  // 8 writers times 25 changes give 200 lines; with each expected line found above, this count
  // rules out duplicates.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kWriters * kChanges);
  EXPECT_EQ(EntryCount(), 1u);
}

}  // namespace
}  // namespace zelto::fs
