// The class registry: every serialisable class of the model with its archive name and schema.
// Archives name classes exactly (case matters); a name missing here fails the read with bad class.
#include <array>
#include <string_view>

#include "model/archive_collections.h"
#include "model/archive_object.h"
#include "model/histogram.h"
#include "model/map_document.h"
#include "model/sc_value.h"
#include "model/z_time.h"
// ---- project records (columns, grid, grades, fonts, pages, connection, project info) ----
// (their headers are included here)
// ---- end of project records ----

namespace zelto {

namespace {

const ArchiveClass* const kRegisteredClasses[] = {
    &CZHistogram::kArchiveClass,
    &CZBucket::kArchiveClass,
    &SCValue::kArchiveClass,
    &ZTime::kArchiveClass,
    &C2dMapIconList::kArchiveClass,
    // ---- project records: CZeltoColumn, CGradeSymbol, CSerialFont, CZeltoGrid,
    //      CZeltoConnection, CProjectInfo, CGrades, CPageInfo ----
    // ---- end of project records ----
    &CObArray::kArchiveClass,
    &CStringList::kArchiveClass,
    &CStringArray::kArchiveClass,
    &CByteArray::kArchiveClass,
    &CMapStringToOb::kArchiveClass,
    &CMapStringToString::kArchiveClass,
    &CMapWordToOb::kArchiveClass,
};

}  // namespace

const ArchiveClass* FindArchiveClass(std::string_view name) {
  for (const ArchiveClass* cls : kRegisteredClasses) {
    if (cls->name == name) return cls;
  }
  return nullptr;
}

}  // namespace zelto
