// The seed files of the archive fuzzer (model/fuzz_corpus), made by the writers from the test
// fixtures: project files of several versions, value-map files of every version and runs of
// tagged objects with back-references. The corpus in the source tree is these files; a test
// checks that the writers still make them byte for byte.
#pragma once

#include <string>
#include <vector>

namespace zelto::testing {

struct ArchiveSeed {
  std::string name;  // file name in the corpus
  std::string bytes;
};

std::vector<ArchiveSeed> ArchiveSeeds();

}  // namespace zelto::testing
