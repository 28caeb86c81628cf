#include "model/grades.h"

#include "model/archive_reader.h"

namespace zelto {

const ArchiveClass CGradeSymbol::kArchiveClass{
    "CGradeSymbol", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CGradeSymbol>(); }};

const ArchiveClass CGrades::kArchiveClass{
    "CGrades", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CGrades>(); }};

void CGradeSymbol::readFrom(ArchiveReader& archive) {
  version = archive.readWord();
  if (version != 1) {
    throw CArchiveException(ArchiveCause::kBadIndex,
                            "unsupported CGradeSymbol version " + std::to_string(version));
  }
  reservedByte = archive.readByte();
  reservedLong1 = archive.readDword();
  reservedLong2 = archive.readDword();
  threshold = archive.readWord();
  reservedWord = archive.readWord();
  font.readFrom(archive);
}

void CGrades::readFrom(ArchiveReader& archive) {
  version = archive.readWord();
  if (version != 1 && version != 2) {
    throw CArchiveException(ArchiveCause::kBadIndex,
                            "unsupported CGrades version " + std::to_string(version));
  }
  if (version == 2) {
    symbolBaseName = archive.readString();
    symbolExtension = archive.readString();
  }
  symbols.clear();
  // Every element is at least a two-byte tag.
  std::uint32_t count = archive.readCount(2);
  symbols.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::shared_ptr<CGradeSymbol> symbol = archive.readObjectOf<CGradeSymbol>();
    if (!symbol) {
      throw CArchiveException(ArchiveCause::kBadIndex, "null grade symbol");
    }
    symbols.push_back(std::move(symbol));
  }
}

}  // namespace zelto
