// The font record that the design tool stores with grids, grade symbols and page settings. The
// server does not draw anything with it; the fields are kept only so that a file can be written
// back exactly as it was read.
#pragma once

#include <cstdint>
#include <string>

#include "model/archive_object.h"

namespace zelto {

class ArchiveReader;

class CSerialFont : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }

  // Reads the version word; for version 1 the font fields follow. Any other version ends the
  // record after its version word, without failure.
  void readFrom(ArchiveReader& archive) override;

  std::uint16_t version = 1;
  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t escapement = 0;
  std::int32_t orientation = 0;
  std::int32_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strikeOut = 0;
  std::uint8_t charSet = 0;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  std::string faceName;
};

}  // namespace zelto
