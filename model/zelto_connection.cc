/*
 * Restores the connection settings from an archive; the version 1 fill-in comes second because it
 * tests the version and password just read.
 */
#include "model/zelto_connection.h"

#include "model/archive_field_reader.h"

namespace zelto {

const ArchiveClass CZeltoConnection::kArchiveClass{
    "CZeltoConnection", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CZeltoConnection>(); }};

void CZeltoConnection::readFrom(ArchiveReader& archive) {
  ReadFields(archive, *this);
  if (version == 1) {
    connectOption = 1;
    passwordStored = password.empty() ? 0 : 1;
  }
}

}  // namespace zelto
