#include "model/project_info.h"

#include "model/archive_reader.h"

namespace zelto {

const ArchiveClass CProjectInfo::kArchiveClass{
    "CProjectInfo", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CProjectInfo>(); }};

void CProjectInfo::readFrom(ArchiveReader& archive) {
  version = archive.readWord();
  if (version != 1) {
    throw CArchiveException(ArchiveCause::kBadIndex,
                            "unsupported CProjectInfo version " + std::to_string(version));
  }
  infoText1 = archive.readString();
  infoText2 = archive.readString();
  infoText3 = archive.readString();
  infoText4 = archive.readString();
}

}  // namespace zelto
