#include "model/page_info.h"

#include "model/archive_reader.h"

namespace zelto {

const ArchiveClass CPageInfo::kArchiveClass{
    "CPageInfo", 1, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CPageInfo>(); }};

void CPageInfo::readFrom(ArchiveReader& archive) {
  version = archive.readWord();
  if (version != 1) return;
  pageText = archive.readString();
  pageValue = archive.readDword();
  font.readFrom(archive);
}

}  // namespace zelto
