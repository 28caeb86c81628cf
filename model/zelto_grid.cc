/*
 * Restores the grid from an archive and then normalises two stored values, so a grid in memory can
 * differ from its record.
 */
#include "model/zelto_grid.h"

#include "model/archive_field_reader.h"

namespace zelto {

const ArchiveClass CZeltoGrid::kArchiveClass{
    "CZeltoGrid", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CZeltoGrid>(); }};

void CZeltoGrid::readFrom(ArchiveReader& archive) {
  ReadFields(archive, *this);
  if (reservedByte7 == 0) reservedByte7 = 4;
  reservedWords[1] = 0;
}

}  // namespace zelto
