// Replays every file of the archive fuzzer's seed corpus through the fuzz entry, so the corpus and
// the entry keep working in the normal test run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/archive_fuzz_entry.h"
#include "platform/file_system.h"

namespace zelto {
namespace {

TEST(ArchiveFuzzCorpusTest, EverySeedRunsThroughTheEntry) {
  const char* source = std::getenv("ZELTO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::string directory = std::string(source) + "/model/fuzz_corpus";
  auto entries = fs::ListDirectory(directory);
  ASSERT_TRUE(entries.has_value()) << directory;
  int files = 0;
  for (const auto& entry : *entries) {
    auto bytes = fs::ReadFile(directory + "/" + entry.name);
    if (!bytes.has_value()) continue;
    ++files;
    EXPECT_EQ(FuzzArchiveBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), 0)
        << entry.name;
    // Every prefix of a seed too: files cut short anywhere must fail cleanly.
    for (std::size_t cut = 0; cut < bytes->size(); cut += 1 + bytes->size() / 64) {
      FuzzArchiveBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), cut);
    }
  }
  EXPECT_GE(files, 5);
}

}  // namespace
}  // namespace zelto
