#include "model/zelto_grid.h"

#include "model/archive_reader.h"

namespace zelto {

const ArchiveClass CZeltoGrid::kArchiveClass{
    "CZeltoGrid", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CZeltoGrid>(); }};

void CZeltoGrid::readFrom(ArchiveReader& archive) {
  version = archive.readWord();
  if (version < 1 || version > kNewestVersion) {
    throw CArchiveException(ArchiveCause::kBadIndex,
                            "unsupported CZeltoGrid version " + std::to_string(version));
  }
  reservedWords[0] = archive.readWord();
  reservedBytes[0] = archive.readByte();
  reservedBytes[1] = archive.readByte();
  reservedLongs[0] = archive.readDword();
  reservedLongs[1] = archive.readDword();
  rowLimit = archive.readDword();
  reservedLongs[2] = archive.readDword();
  reservedWords[1] = archive.readWord();
  minimumRank = archive.readWord();
  reservedBytes[2] = archive.readByte();
  reservedGridText = archive.readString();
  reservedBytes[3] = archive.readByte();
  reservedBytes[4] = archive.readByte();
  reservedBytes[5] = archive.readByte();
  reservedWords[2] = archive.readWord();
  if (version == 1) {
    displayFlagsDefault = archive.readByte();
    reservedLongs[3] = archive.readDword();
  } else {
    headingAlignmentDefault = static_cast<std::int16_t>(archive.readWord());
    reservedLongs[4] = archive.readDword();
    displayFlagsDefault = archive.readByte();
    reservedLongs[3] = archive.readDword();
  }
  int fontCount = version >= 2 ? 3 : 2;
  for (int i = 0; i < fontCount; ++i) {
    fontFlags[i] = archive.readByte();
    if (fontFlags[i] != 0) fonts[i].readFrom(archive);
  }
  connection.readFrom(archive);

  columns.clear();
  std::uint32_t count = archive.readCount(2);  // every element is at least a two-byte tag
  columns.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::shared_ptr<CZeltoColumn> column = archive.readObjectOf<CZeltoColumn>();
    if (!column) throw CArchiveException(ArchiveCause::kBadIndex, "null column");
    columns.push_back(std::move(column));
  }

  if (version >= 3) {
    std::uint16_t stored = archive.readWord();
    nullScoreDefault = stored == 0xFFFF ? -1 : static_cast<std::int32_t>(stored);
  }
  if (version >= 4) reservedByte7 = archive.readByte();
  if (version >= 5) preselectMinimum = archive.readDword();
  if (version >= 6) {
    alignmentDefaultNumeric = static_cast<std::int16_t>(archive.readWord());
    alignmentDefaultOther = static_cast<std::int16_t>(archive.readWord());
    for (std::uint16_t& value : precisionDefaults) value = archive.readWord();
  }
  if (reservedByte7 == 0) reservedByte7 = 4;
  reservedWords[1] = 0;
}

}  // namespace zelto
