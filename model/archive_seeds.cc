/*
 * Runs fixtures set to chosen versions through the writers and keeps the resulting bytes under a
 * file name. Project files come first, then value maps, then runs of tagged objects sharing one
 * ZTime and one SCValue. Bytes are taken at each push_back, so later changes to a fixture do not
 * reach seeds already made.
 */
#include "model/archive_seeds.h"

#include <memory>

#include "model/archive_collections.h"
#include "model/archive_field_writer.h"
#include "model/map_document_writer.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"

namespace zelto::testing {

namespace {

std::string MapFile(std::uint16_t documentVersion, std::uint16_t listVersion) {
  CMapDocument map;
  map.version = documentVersion;
  map.mapTexts = {"Colours", "", "x", "", "", "y"};
  map.unplacedNames = {"Mauve"};
  map.points.version = listVersion;
  map.points.insert({"RED", 100, 200, 0});
  map.points.insert({"BLUE", 4000, 12, 1});
  // In a version-3 list 0x7FFF marks GREEN as unplaced, so reading moves its name to the unplaced
  // names.
  map.points.insert({"GREEN", 0x7FFF, 5, 1});
  if (documentVersion >= 5) {
    map.trailerWords.assign(11, 1);
    map.trailerTexts = {"a", "b", "c"};
    map.trailerEndWords.assign(4, 2);
  }
  return MapDocumentBytes(map);
}

}  // namespace

std::vector<ArchiveSeed> ArchiveSeeds() {
  std::vector<ArchiveSeed> seeds;
  auto project = SampleProject();
  seeds.push_back({"project_newest.zlt", ProjectFileBytes(*project)});
  project->grid.columns.push_back(FullColumn());
  seeds.push_back({"project_full_column.zlt", ProjectFileBytes(*project)});
  for (std::uint16_t columnVersion : {1, 4, 7, 13, 14}) {
    auto old = SampleProject();
    old->version = 3;
    old->grid.version = 2;
    for (auto& column : old->grid.columns) column->version = columnVersion;
    old->grid.columns.push_back(FullColumn(columnVersion));
    seeds.push_back(
        {"project_column_v" + std::to_string(columnVersion) + ".zlt", ProjectFileBytes(*old)});
  }
  auto first = SampleProject();
  first->version = 1;
  first->grid.version = 1;
  first->grades.version = 1;
  first->grid.connection.version = 1;
  seeds.push_back({"project_v1.zlt", ProjectFileBytes(*first)});

  for (std::uint16_t v = 1; v <= 6; ++v) {
    // The list version follows the document version up to 3 and then stays at 4: v = 2 gives 2, v
    // = 6 gives 4.
    seeds.push_back(
        {"map_doc" + std::to_string(v) + ".zlm", MapFile(v, v == 3 ? 3 : (v < 3 ? v : 4))});
  }

  auto time = std::make_shared<ZTime>(2451544, 3600);
  auto value = std::make_shared<SCValue>(std::string("text"));
  ObjectFieldWriter valueFields = [](ArchiveWriter& w, const ArchiveObject& o) {
    // Whatever is not a ZTime is cast to SCValue unchecked, so the array may hold only these two
    // classes.
    if (&o.archiveClass() == &ZTime::kArchiveClass) {
      WriteFields(w, static_cast<const ZTime&>(o));
    } else {
      WriteFields(w, static_cast<const SCValue&>(o));
    }
  };
  ArchiveWriter single;
  single.writeObject(time.get(), [&](ArchiveWriter& w) { valueFields(w, *time); });
  seeds.push_back({"tagged_objects.bin", single.bytes()});

  // An array of values with back-references, as a tagged object.
  auto array = std::make_shared<CObArray>();
  // The writer tracks objects by address, so the repeated pointers become back-references.
  array->elements = {time, value, time, nullptr, value};
  ArchiveWriter tagged;
  tagged.writeObject(array.get(),
                     [&](ArchiveWriter& w) { WriteObArray(w, array->elements, valueFields); });
  seeds.push_back({"tagged_array_of_values.bin", tagged.bytes()});

  // The same array with its indices shifted so that an element refers to the array itself.
  ArchiveWriter elements;
  WriteObArray(elements, array->elements, valueFields);
  // Written alone, the elements give ZTime's class index 1 and the time index 2. Behind this
  // header those indices belong to the CObArray class and the array, so the third element's
  // reference 2 names the array. The explicit length 6 keeps the header's zero bytes.
  seeds.push_back({"tagged_objects_cyclic.bin",
                   std::string("\xFF\xFF\x00\x00\x08\x00", 6) + "CObArray" + elements.bytes()});
  return seeds;
}

}  // namespace zelto::testing
