// The writers against the files they made. The archive fuzzer's seed corpus in the source tree
// (model/fuzz_corpus) is the writers' output for the test fixtures, so the writers must still
// make it byte for byte; and reading each of its project and value-map files and writing it again
// gives the file back, or, where a reader's fix-up changes a field, bytes that then read and
// write to themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/archive_reader.h"
#include "model/archive_seeds.h"
#include "model/map_document_writer.h"
#include "model/project_writer.h"
#include "platform/file_system.h"

namespace zelto {
namespace {

std::string Committed(const std::string& name) {
  const char* source = std::getenv("ZELTO_SOURCE_DIR");
  if (source == nullptr) return {};
  return fs::ReadFile(std::string(source) + "/model/fuzz_corpus/" + name).value_or("");
}

// Reads a project (.zlt) or value-map file whole and writes it again.
std::string Rewritten(const std::string& name, const std::string& bytes) {
  ArchiveReader reader(bytes);
  std::string out;
  if (name.ends_with(".zlt")) {
    CR7zeltoDoc project;
    project.readFrom(reader);
    out = ProjectFileBytes(project);
  } else {
    CMapDocument map;
    map.readFrom(reader);
    out = MapDocumentBytes(map);
  }
  EXPECT_EQ(reader.remaining(), 0u) << name;
  return out;
}

TEST(ArchiveRoundTripTest, TheWritersStillMakeTheCommittedCorpus) {
  ASSERT_NE(std::getenv("ZELTO_SOURCE_DIR"), nullptr);
  for (const testing::ArchiveSeed& seed : testing::ArchiveSeeds()) {
    EXPECT_TRUE(Committed(seed.name) == seed.bytes) << seed.name << " differs from the corpus";
  }
}

TEST(ArchiveRoundTripTest, ReadingAndWritingAFileGivesItsBytes) {
  struct Case {
    const char* file;
    const char* fixUp;  // what a reader's fix-up changes, or null
  } cases[] = {
      {"project_newest.zlt", nullptr},
      {"project_full_column.zlt", nullptr},
      {"project_v1.zlt", nullptr},
      {"project_column_v1.zlt", nullptr},
      {"project_column_v4.zlt", nullptr},
      {"project_column_v7.zlt", nullptr},
      {"project_column_v13.zlt", "a column before version 14 reads histogramDisabled as 1"},
      {"project_column_v14.zlt", nullptr},
      {"map_doc1.zlm", nullptr},
      {"map_doc2.zlm", nullptr},
      {"map_doc3.zlm", "an unplaced entry of a version-3 list joins the unplaced names"},
      {"map_doc4.zlm", nullptr},
      {"map_doc5.zlm", nullptr},
      {"map_doc6.zlm", nullptr},
  };
  for (const Case& c : cases) {
    const std::string original = Committed(c.file);
    ASSERT_FALSE(original.empty()) << c.file;
    const std::string once = Rewritten(c.file, original);
    if (c.fixUp == nullptr) {
      EXPECT_TRUE(once == original) << c.file;
    } else {
      EXPECT_FALSE(once == original) << c.file << ": " << c.fixUp;
      EXPECT_TRUE(Rewritten(c.file, once) == once) << c.file;
    }
  }
}

}  // namespace
}  // namespace zelto
