// Replays a fuzz target's seed corpus through its entry in the normal test run, so that the corpus
// and the entry keep working: every seed must run through the entry cleanly (it answers 0), and so
// must prefixes of each seed, since inputs cut short anywhere must fail cleanly too.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/file_system.h"

namespace zelto::test {

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

// Runs every file of `corpus` (a directory relative to the source tree, ZELTO_SOURCE_DIR) and
// about `prefixes` evenly spaced prefixes of it (0: every prefix) through `entry`; expects at
// least `minimumSeeds` files.
inline void ReplayFuzzCorpus(const std::string& corpus, FuzzEntry entry, std::size_t prefixes,
                             int minimumSeeds) {
  const char* source = std::getenv("ZELTO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string directory = std::string(source) + "/" + corpus;
  auto entries = fs::ListDirectory(directory);
  ASSERT_TRUE(entries.has_value()) << directory;
  int seeds = 0;
  for (const auto& file : *entries) {
    auto bytes = fs::ReadFile(directory + "/" + file.name);
    if (!bytes.has_value()) continue;
    ++seeds;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    EXPECT_EQ(entry(data, bytes->size()), 0) << file.name;
    const std::size_t step = prefixes == 0 ? 1 : 1 + bytes->size() / prefixes;
    for (std::size_t cut = 0; cut < bytes->size(); cut += step) entry(data, cut);
  }
  EXPECT_GE(seeds, minimumSeeds) << directory;
}

}  // namespace zelto::test
