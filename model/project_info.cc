/*
 * Ties the project's descriptive texts to the archive through a factory for new records and a
 * field-by-field read.
 */
#include "model/project_info.h"

#include "model/archive_field_reader.h"

namespace zelto {

const ArchiveClass CProjectInfo::kArchiveClass{
    "CProjectInfo", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CProjectInfo>(); }};

void CProjectInfo::readFrom(ArchiveReader& archive) { ReadFields(archive, *this); }

}  // namespace zelto
