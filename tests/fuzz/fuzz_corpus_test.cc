// Replays every seed of every fuzz target's corpus (tests/fuzz/corpus/<target>/) through its
// entry, and every prefix of each seed, so the corpora and the entries keep working in the normal
// test run. Crashing inputs found by fuzzing are kept in the corpora as seeds.
#include <gtest/gtest.h>

#include <string>

#include "tests/fuzz/fuzz_entries.h"
#include "tests/support/fuzz_corpus.h"

namespace zelto::fuzz {
namespace {

struct Target {
  const char* corpus;
  test::FuzzEntry entry;
};

class FuzzCorpusTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpusTest, EverySeedAndEveryPrefixRunsThroughTheEntry) {
  test::ReplayFuzzCorpus(std::string("tests/fuzz/corpus/") + GetParam().corpus, GetParam().entry,
                         16, 3);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest,
                         ::testing::Values(Target{"server_request", &ServerRequest},
                                           Target{"publisher_request", &PublisherRequest},
                                           Target{"configuration", &ConfigurationText},
                                           Target{"restriction_template", &RestrictionTemplate},
                                           Target{"upload", &UploadText}),
                         [](const auto& target) { return std::string(target.param.corpus); });

}  // namespace
}  // namespace zelto::fuzz
