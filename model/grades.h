// The grade table of a project: grade symbols in order, highest threshold first, and the parts of
// the symbol picture file names. A row's rank earns the first grade whose threshold it reaches;
// the pages make that choice themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/archive_object.h"
#include "model/serial_font.h"

namespace zelto {

// One grade: the lowest rank that earns it, and display settings that the server keeps only to
// write the file back.
class CGradeSymbol : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }

  // Reads version 1; any other version fails with bad index.
  void readFrom(ArchiveReader& archive) override;

  std::uint16_t version = 1;
  std::uint8_t reservedByte = 0;
  std::uint32_t reservedLong1 = 0;
  std::uint32_t reservedLong2 = 0;
  std::uint16_t threshold = 0;
  std::uint16_t reservedWord = 0;
  CSerialFont font;
};

class CGrades : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }

  // Reads version 1 (symbols only) or 2 (base name, extension, symbols); any other version fails
  // with bad index. Each symbol is a tagged CGradeSymbol reference; a null reference fails with
  // bad index, so every entry of `symbols` is an object.
  void readFrom(ArchiveReader& archive) override;

  std::size_t gradeCount() const { return symbols.size(); }
  const CGradeSymbol& grade(std::size_t index) const { return *symbols[index]; }

  std::uint16_t version = 2;
  std::vector<std::shared_ptr<CGradeSymbol>> symbols;
  std::string symbolBaseName;
  std::string symbolExtension;
};

}  // namespace zelto
