// Writes the seed corpus of the archive fuzzer (model/archive_seeds.h) into a directory.
// Usage: model_fuzz_seed_writer DIRECTORY
#include <cstdio>
#include <string>

#include "model/archive_seeds.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  bool ok = true;
  for (const zelto::testing::ArchiveSeed& seed : zelto::testing::ArchiveSeeds()) {
    if (!zelto::fs::WriteFileAtomic(directory + "/" + seed.name, seed.bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", directory.c_str(), seed.name.c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
