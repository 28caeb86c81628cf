// The data-source settings of a project: how to connect (data source name, user id, password) and
// what to search (table, restriction template, ordering). Stored inside the grid.
#pragma once

#include <cstdint>
#include <string>

#include "model/archive_object.h"

namespace zelto {

class CZeltoConnection : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }

  // Reads version 1 or 2; any other version fails with bad index. Version 1 does not store the
  // connect option and the password flag: they become 1, and 1 when a password is given, else 0.
  void readFrom(ArchiveReader& archive) override;

  std::uint16_t version = 2;
  std::string dataSource;
  std::string userId;
  std::string password;
  std::uint16_t connectOption = 0;
  std::uint32_t passwordStored = 0;
  std::string tableName;
  std::string restriction;  // extra search condition with request-parameter placeholders
  std::string orderBy;
};

}  // namespace zelto
