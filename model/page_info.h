// The page settings record of a project. The design tool stores it; the server reads it only to
// stay in step with the file.
#pragma once

#include <cstdint>
#include <string>

#include "model/archive_object.h"
#include "model/serial_font.h"

namespace zelto {

class CPageInfo : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;  // schema 1
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }

  // Reads the version word; version 1 continues with a text, a 32-bit value and a font. Any other
  // version ends the record after its version word, without failure.
  void readFrom(ArchiveReader& archive) override;

  std::uint16_t version = 1;
  std::string pageText;
  std::uint32_t pageValue = 0;
  CSerialFont font;
};

}  // namespace zelto
