// The class registry: every serialisable class of the model with its archive name and schema.
// Archives name classes exactly (case matters); a name missing here fails the read with bad class.
#include <array>
#include <string_view>

#include "model/archive_collections.h"
#include "model/archive_object.h"
#include "model/grades.h"
#include "model/histogram.h"
#include "model/map_document.h"
#include "model/page_info.h"
#include "model/project_info.h"
#include "model/sc_value.h"
#include "model/serial_font.h"
#include "model/z_time.h"
#include "model/zelto_column.h"
#include "model/zelto_connection.h"
#include "model/zelto_grid.h"

namespace zelto {

namespace {

const ArchiveClass* const kRegisteredClasses[] = {
    &CZHistogram::kArchiveClass,
    &CZBucket::kArchiveClass,
    &SCValue::kArchiveClass,
    &ZTime::kArchiveClass,
    &C2dMapIconList::kArchiveClass,
    &CZeltoColumn::kArchiveClass,
    &CGradeSymbol::kArchiveClass,
    &CSerialFont::kArchiveClass,
    &CZeltoGrid::kArchiveClass,
    &CZeltoConnection::kArchiveClass,
    &CProjectInfo::kArchiveClass,
    &CGrades::kArchiveClass,
    &CPageInfo::kArchiveClass,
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
