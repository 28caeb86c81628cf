// Replays the archive fuzzer's seed corpus, and prefixes of each seed, through the fuzz entry.
#include <gtest/gtest.h>

#include "model/archive_fuzz_entry.h"
#include "tests/support/fuzz_corpus.h"

namespace zelto {
namespace {

TEST(ArchiveFuzzCorpusTest, EverySeedRunsThroughTheEntry) {
  test::ReplayFuzzCorpus("model/fuzz_corpus", &FuzzArchiveBytes, 64, 5);
}

}  // namespace
}  // namespace zelto
