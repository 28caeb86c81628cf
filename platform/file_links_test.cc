// Links, trees and pinned link targets on a scratch directory.
#include "platform/file_links.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "tests/support/temp_directory.h"

namespace zelto::fs {
namespace {

TEST(FileLinksTest, LinksAreMadeReadAndExchanged) {
  testing::TempDirectory dir;
  const std::string base = dir.path();
  ASSERT_TRUE(CreateDirectory(base + "/v1"));
  ASSERT_TRUE(CreateDirectory(base + "/v2"));
  ASSERT_TRUE(WriteFileAtomic(base + "/v1/f", "one"));
  ASSERT_TRUE(WriteFileAtomic(base + "/v2/f", "two"));
  EXPECT_FALSE(LinkTarget(base + "/v1").has_value());
  ASSERT_TRUE(MakeLink("v1", base + "/live"));
  EXPECT_FALSE(MakeLink("v2", base + "/live"));
  EXPECT_EQ(LinkTarget(base + "/live"), "v1");
  EXPECT_EQ(ReadFile(base + "\\live\\f"), "one");

  // A real directory and a link trade places in one step.
  ASSERT_TRUE(CreateDirectory(base + "/real"));
  ASSERT_TRUE(WriteFileAtomic(base + "/real/f", "real"));
  ASSERT_TRUE(ExchangePaths(base + "/real", base + "/live"));
  EXPECT_EQ(LinkTarget(base + "/real"), "v1");
  EXPECT_EQ(ReadFile(base + "/live/f"), "real");
  EXPECT_FALSE(ExchangePaths(base + "/real", base + "/none"));
}

TEST(FileLinksTest, TreesAreCopiedWithTimesAndLinksAndRemovedWithoutFollowingLinks) {
  testing::TempDirectory dir;
  const std::string base = dir.path();
  ASSERT_TRUE(CreateDirectories(base + "/from/sub"));
  ASSERT_TRUE(WriteFileAtomic(base + "/from/a", "a"));
  ASSERT_TRUE(WriteFileAtomic(base + "/from/sub/b", "b"));
  ASSERT_TRUE(SetModificationTime(base + "/from/sub/b", 1000000000));
  ASSERT_TRUE(CreateDirectory(base + "/kept"));
  ASSERT_TRUE(WriteFileAtomic(base + "/kept/k", "k"));
  ASSERT_TRUE(MakeLink("../kept", base + "/from/link"));
  ASSERT_TRUE(CreateDirectory(base + "/to"));
  ASSERT_TRUE(CopyTree(base + "/from", base + "/to"));
  EXPECT_EQ(ReadFile(base + "/to/a"), "a");
  EXPECT_EQ(ReadFile(base + "/to/sub/b"), "b");
  EXPECT_EQ(ModificationTime(base + "/to/sub/b"), 1000000000);
  EXPECT_EQ(LinkTarget(base + "/to/link"), "../kept");

  EXPECT_TRUE(RemoveTree(base + "/from"));
  EXPECT_FALSE(DirectoryExists(base + "/from"));
  EXPECT_EQ(ReadFile(base + "/kept/k"), "k");  // the link went, not what it named
  EXPECT_TRUE(RemoveTree(base + "/from"));     // nothing there: nothing left
}

// A reader that has looked at a link keeps reading the version it named, however often the link
// is switched, until its scope ends; paths without links are untouched.
TEST(FileLinksTest, PinnedLinksKeepTheirFirstTarget) {
  testing::TempDirectory dir;
  const std::string base = dir.path();
  for (const char* version : {"v1", "v2"}) {
    ASSERT_TRUE(CreateDirectories(base + "/store/" + version + "/sub"));
    ASSERT_TRUE(WriteFileAtomic(base + "/store/" + version + "/sub/f", version));
  }
  ASSERT_TRUE(MakeLink("store/v1", base + "/live"));
  ASSERT_TRUE(MakeLink(base + "/store/v2", base + "/next"));
  {
    LinkPins pins;
    EXPECT_EQ(ReadFile(base + "/live/sub/f"), "v1");
    EXPECT_EQ(NativePath(base + "\\live\\sub"), base + "/store/v1/sub");
    EXPECT_EQ(NativePath(base + "/live"), base + "/live");  // the entry itself
    ASSERT_TRUE(MakeLink("store/v2", base + "/live.new"));
    ASSERT_TRUE(RenameFile(base + "/live.new", base + "/live"));
    EXPECT_EQ(ReadFile(base + "/live/sub/f"), "v1");
    EXPECT_TRUE(FileExists(base + "/live/sub/f"));
    EXPECT_EQ(NativePath(base + "/next/sub/f"), base + "/store/v2/sub/f");  // an absolute target
    EXPECT_EQ(NativePath("relative\\path"), "relative/path");
  }
  EXPECT_EQ(ReadFile(base + "/live/sub/f"), "v2");
  EXPECT_EQ(NativePath(base + "/live"), base + "/live");
}

}  // namespace
}  // namespace zelto::fs
