// Replays the report-form fuzzer's seed corpus, and every prefix of each seed, through the fuzz
// entry.
#include <gtest/gtest.h>

#include "pages/report_fuzz_entry.h"
#include "tests/support/fuzz_corpus.h"

namespace zelto {
namespace {

TEST(ReportFuzzCorpusTest, EverySeedRunsThroughTheEntry) {
  test::ReplayFuzzCorpus("pages/report_fuzz_corpus", &FuzzReportFormBytes, 0, 4);
}

}  // namespace
}  // namespace zelto
