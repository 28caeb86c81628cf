/*
 * Gives the page settings record its archive class and reads its fields through the shared field
 * reader.
 */
#include "model/page_info.h"

#include "model/archive_field_reader.h"

namespace zelto {

const ArchiveClass CPageInfo::kArchiveClass{
    "CPageInfo", 1, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CPageInfo>(); }};

void CPageInfo::readFrom(ArchiveReader& archive) { ReadFields(archive, *this); }

}  // namespace zelto
