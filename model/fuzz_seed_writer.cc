// Writes the seed corpus of the archive fuzzer into a directory: project files of several
// versions, value-map files of every version and a run of tagged objects with back-references.
// Usage: model_fuzz_seed_writer DIRECTORY
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/archive_collections.h"
#include "model/archive_collections_writer.h"
#include "model/map_document_writer.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "model/value_writer.h"
#include "platform/file_system.h"

namespace {

using namespace zelto;

bool Put(const std::string& directory, const std::string& name, const std::string& bytes) {
  if (!fs::WriteFileAtomic(directory + "/" + name, bytes)) {
    std::fprintf(stderr, "cannot write %s/%s\n", directory.c_str(), name.c_str());
    return false;
  }
  return true;
}

std::string MapFile(std::uint16_t documentVersion, std::uint16_t listVersion) {
  CMapDocument map;
  map.version = documentVersion;
  map.mapTexts = {"Colours", "", "x", "", "", "y"};
  map.unplacedNames = {"Mauve"};
  map.points.version = listVersion;
  map.points.insert({"RED", 100, 200, 0});
  map.points.insert({"BLUE", 4000, 12, 1});
  map.points.insert({"GREEN", 0x7FFF, 5, 1});
  if (documentVersion >= 5) {
    map.trailerWords.assign(11, 1);
    map.trailerTexts = {"a", "b", "c"};
    map.trailerEndWords.assign(4, 2);
  }
  return MapDocumentBytes(map);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  bool ok = true;

  auto project = testing::SampleProject();
  ok &= Put(dir, "project_newest.zlt", ProjectFileBytes(*project));
  project->grid.columns.push_back(testing::FullColumn());
  ok &= Put(dir, "project_full_column.zlt", ProjectFileBytes(*project));
  for (std::uint16_t columnVersion : {1, 4, 7, 13, 14}) {
    auto old = testing::SampleProject();
    old->version = 3;
    old->grid.version = 2;
    for (auto& column : old->grid.columns) column->version = columnVersion;
    old->grid.columns.push_back(testing::FullColumn(columnVersion));
    ok &= Put(dir, "project_column_v" + std::to_string(columnVersion) + ".zlt", ProjectFileBytes(*old));
  }
  auto first = testing::SampleProject();
  first->version = 1;
  first->grid.version = 1;
  first->grades.version = 1;
  first->grid.connection.version = 1;
  ok &= Put(dir, "project_v1.zlt", ProjectFileBytes(*first));

  for (std::uint16_t v = 1; v <= 6; ++v) {
    ok &= Put(dir, "map_doc" + std::to_string(v) + ".zlm", MapFile(v, v == 3 ? 3 : (v < 3 ? v : 4)));
  }

  auto time = std::make_shared<ZTime>(2451544, 3600);
  auto value = std::make_shared<SCValue>(std::string("text"));
  ObjectFieldWriter valueFields = [](ArchiveWriter& w, const ArchiveObject& o) {
    if (&o.archiveClass() == &ZTime::kArchiveClass) {
      WriteZTime(w, static_cast<const ZTime&>(o));
    } else {
      WriteSCValue(w, static_cast<const SCValue&>(o));
    }
  };
  ArchiveWriter single;
  single.writeObject(time.get(), [&](ArchiveWriter& w) { valueFields(w, *time); });
  ok &= Put(dir, "tagged_objects.bin", single.bytes());

  // An array of values with back-references, as a tagged object.
  auto array = std::make_shared<CObArray>();
  array->elements = {time, value, time, nullptr, value};
  ArchiveWriter tagged;
  tagged.writeObject(array.get(), [&](ArchiveWriter& w) { WriteObArray(w, array->elements, valueFields); });
  ok &= Put(dir, "tagged_array_of_values.bin", tagged.bytes());

  // The same array with its indices shifted so that an element refers to the array itself.
  ArchiveWriter elements;
  WriteObArray(elements, array->elements, valueFields);
  std::string cyclic = std::string("\xFF\xFF\x00\x00\x08\x00", 6) + "CObArray" + elements.bytes();
  ok &= Put(dir, "tagged_objects_cyclic.bin", cyclic);
  return ok ? 0 : 1;
}
