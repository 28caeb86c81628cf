// The descriptive texts of a project. None of them is interpreted by the server; the project-info
// export shows them.
#pragma once

#include <cstdint>
#include <string>

#include "model/archive_object.h"

namespace zelto {

class CProjectInfo : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }

  // Reads version 1: four texts. Any other version fails with bad index.
  void readFrom(ArchiveReader& archive) override;

  std::uint16_t version = 1;
  std::string infoText1;
  std::string infoText2;
  std::string infoText3;
  std::string infoText4;
  // Never stored in the archive.
  std::string infoText5;
  std::string infoText6;
  std::string infoText7;
};

}  // namespace zelto
