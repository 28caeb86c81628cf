/*
 * Exercises the file-system layer on a real disk, except for the first test, which checks path
 * text alone. Each disk test gets its own fixture and root directory, and the steps inside a test
 * build on one another: a file is written, read, listed, dated, renamed and then deleted. Many
 * paths are written with one separator and read back with the other, so both must reach the same
 * file.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_directory.h"

namespace zelto::fs {
namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  zelto::testing::TempDirectory temp_{"zelto-fs"};
  // Must stay below temp_: members are initialised in declaration order, and this one reads temp_.
  std::string root_ = temp_.path();
};

TEST(PathTextTest, BackslashesAndSlashesBothSeparate) {
  EXPECT_EQ(NativePath("D:\\zelto\\Cars/x.zlt"), "D:/zelto/Cars/x.zlt");
  EXPECT_EQ(PathComponents("\\a//b\\c\\"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(HasParentComponent("Cars\\..\\x"));
  EXPECT_TRUE(HasParentComponent("../x"));
  EXPECT_FALSE(HasParentComponent("Cars\\..x\\y"));
  EXPECT_TRUE(IsAbsoluteOrDrive("C:x"));
  EXPECT_TRUE(IsAbsoluteOrDrive("\\x"));
  EXPECT_FALSE(IsAbsoluteOrDrive("Cars\\x.zlt"));
}

TEST_F(FileSystemTest, WritesReadsAndListsThroughEitherSeparator) {
  ASSERT_TRUE(CreateDirectories(root_ + "\\Cars\\pages"));
  // The explicit length keeps the NUL and the "b"; built from the bare literal, the string would
  // end after "a".
  ASSERT_TRUE(WriteFileAtomic(root_ + "\\Cars\\Cars.zlt", std::string("a\0b", 3)));
  EXPECT_EQ(ReadFile(root_ + "/Cars/Cars.zlt"), std::string("a\0b", 3));
  EXPECT_EQ(ReadFilePrefix(root_ + "/Cars/Cars.zlt", 1), "a");
  EXPECT_TRUE(FileExists(root_ + "\\Cars\\Cars.zlt"));
  EXPECT_FALSE(FileExists(root_ + "\\Cars"));
  EXPECT_TRUE(DirectoryExists(root_ + "\\Cars"));

  auto entries = ListDirectory(root_ + "\\Cars");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "Cars.zlt");
  EXPECT_FALSE((*entries)[0].isDirectory);
  EXPECT_EQ((*entries)[1].name, "pages");
  EXPECT_TRUE((*entries)[1].isDirectory);

  ASSERT_TRUE(SetModificationTime(root_ + "\\Cars\\Cars.zlt", 1000000000));
  EXPECT_EQ(ModificationTime(root_ + "/Cars/Cars.zlt"), 1000000000);
  ASSERT_TRUE(RenameFile(root_ + "\\Cars\\Cars.zlt", root_ + "\\Cars\\Old.zlt"));
  EXPECT_TRUE(RemoveFile(root_ + "/Cars/Old.zlt"));
  EXPECT_FALSE(RemoveFile(root_ + "/Cars/Old.zlt"));
}

TEST_F(FileSystemTest, MissingFilesAreResultsNotErrors) {
  EXPECT_FALSE(ReadFile(root_ + "/none"));
  EXPECT_FALSE(ReadFile(root_));  // a directory is not a file
  EXPECT_FALSE(ModificationTime(root_ + "/none"));
  EXPECT_FALSE(ListDirectory(root_ + "/none"));
  // The write makes no missing parents, so the absent directory "none" is enough to fail it.
  EXPECT_FALSE(WriteFileAtomic(root_ + "/none/x", "x"));
}

TEST_F(FileSystemTest, AtomicWriteReplacesWholeFile) {
  std::string path = root_ + "/f";
  ASSERT_TRUE(WriteFileAtomic(path, "old contents"));
  ASSERT_TRUE(WriteFileAtomic(path, "new"));
  // The second text is shorter than the first, so an overwrite in place without truncation would
  // leave a tail here.
  EXPECT_EQ(ReadFile(path), "new");
  auto entries = ListDirectory(root_);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 1u);  // no temporary left behind
}

}  // namespace
}  // namespace zelto::fs
