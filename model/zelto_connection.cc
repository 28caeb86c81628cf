#include "model/zelto_connection.h"

#include "model/archive_reader.h"

namespace zelto {

const ArchiveClass CZeltoConnection::kArchiveClass{
    "CZeltoConnection", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CZeltoConnection>(); }};

void CZeltoConnection::readFrom(ArchiveReader& archive) {
  version = archive.readWord();
  if (version != 1 && version != 2) {
    throw CArchiveException(ArchiveCause::kBadIndex,
                            "unsupported CZeltoConnection version " + std::to_string(version));
  }
  dataSource = archive.readString();
  userId = archive.readString();
  password = archive.readString();
  tableName = archive.readString();
  restriction = archive.readString();
  orderBy = archive.readString();
  if (version == 2) {
    connectOption = archive.readWord();
    passwordStored = archive.readWord();
  } else {
    connectOption = 1;
    passwordStored = password.empty() ? 0 : 1;
  }
}

}  // namespace zelto
