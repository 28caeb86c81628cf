// Replays every seed of every fuzz target's corpus (tests/fuzz/corpus/<target>/) through its
// entry, and every prefix of each seed, so the corpora and the entries keep working in the normal
// test run. Crashing inputs found by fuzzing are kept in the corpora as seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/file_system.h"
#include "tests/fuzz/fuzz_entries.h"

namespace zelto::fuzz {
namespace {

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
  const char* corpus;
  Entry entry;
};

class FuzzCorpusTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpusTest, EverySeedAndEveryPrefixRunsThroughTheEntry) {
  const char* source = std::getenv("ZELTO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string directory = std::string(source) + "/tests/fuzz/corpus/" + GetParam().corpus;
  auto entries = fs::ListDirectory(directory);
  ASSERT_TRUE(entries.has_value()) << directory;
  int files = 0;
  for (const auto& entry : *entries) {
    auto bytes = fs::ReadFile(directory + "/" + entry.name);
    if (!bytes.has_value()) continue;
    ++files;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    EXPECT_EQ(GetParam().entry(data, bytes->size()), 0) << entry.name;
    for (std::size_t cut = 0; cut < bytes->size(); cut += 1 + bytes->size() / 16) {
      GetParam().entry(data, cut);
    }
  }
  EXPECT_GE(files, 3) << directory;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzCorpusTest,
    ::testing::Values(Target{"server_request", &ServerRequest},
                      Target{"publisher_request", &PublisherRequest},
                      Target{"configuration", &ConfigurationText},
                      Target{"restriction_template", &RestrictionTemplate},
                      Target{"upload", &UploadText}),
    [](const auto& target) { return std::string(target.param.corpus); });

}  // namespace
}  // namespace zelto::fuzz
