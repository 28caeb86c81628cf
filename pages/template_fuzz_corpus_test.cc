// Replays the template fuzzer's seed corpus, and prefixes of each seed, through the fuzz entry.
#include <gtest/gtest.h>

#include "pages/template_fuzz_entry.h"
#include "tests/support/fuzz_corpus.h"

namespace zelto {
namespace {

TEST(TemplateFuzzCorpusTest, EverySeedRunsThroughTheEntry) {
  test::ReplayFuzzCorpus("pages/fuzz_corpus", &FuzzTemplateBytes, 64, 5);
}

}  // namespace
}  // namespace zelto
