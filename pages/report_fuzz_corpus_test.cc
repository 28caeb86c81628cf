// Replays every file of the report-form fuzzer's seed corpus through the fuzz entry, with every
// prefix of it, so the corpus and the entry keep working in the normal test run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pages/report_fuzz_entry.h"
#include "platform/file_system.h"

namespace zelto {
namespace {

TEST(ReportFuzzCorpusTest, EverySeedRunsThroughTheEntry) {
  const char* source = std::getenv("ZELTO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string directory = std::string(source) + "/pages/report_fuzz_corpus";
  auto entries = fs::ListDirectory(directory);
  ASSERT_TRUE(entries.has_value()) << directory;
  int files = 0;
  for (const auto& entry : *entries) {
    auto bytes = fs::ReadFile(directory + "/" + entry.name);
    if (!bytes.has_value()) continue;
    ++files;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    EXPECT_EQ(FuzzReportFormBytes(data, bytes->size()), 0) << entry.name;
    for (std::size_t cut = 0; cut < bytes->size(); ++cut) FuzzReportFormBytes(data, cut);
  }
  EXPECT_GE(files, 4);
}

}  // namespace
}  // namespace zelto
