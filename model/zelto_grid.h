// The grid of a project: the columns (rank column first), the data-source settings, and the
// project-wide defaults for showing and ranking columns. Embedded in the project document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/archive_object.h"
#include "model/serial_font.h"
#include "model/zelto_column.h"
#include "model/zelto_connection.h"

namespace zelto {

class CZeltoGrid : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  static constexpr std::uint16_t kNewestVersion = 6;

  const ArchiveClass& archiveClass() const override { return kArchiveClass; }

  // Reads versions 1 to 6; any other version fails with bad index. The columns the grid held are
  // dropped before the column array is read. Each column is a tagged CZeltoColumn reference; a
  // null reference fails with bad index, so every entry of `columns` is an object.
  void readFrom(ArchiveReader& archive) override;

  std::size_t columnCount() const { return columns.size(); }
  CZeltoColumn& column(std::size_t index) { return *columns[index]; }
  const CZeltoColumn& column(std::size_t index) const { return *columns[index]; }

  std::uint16_t version = kNewestVersion;
  std::vector<std::shared_ptr<CZeltoColumn>> columns;
  CZeltoConnection connection;
  std::uint16_t minimumRank = 0;             // 0: no minimum
  std::int16_t headingAlignmentDefault = 1;  // heading alignment of columns that hold -1
  std::uint32_t rowLimit = 100;              // stored by every version
  std::uint32_t preselectMinimum = 300;      // not stored before version 5
  std::uint8_t displayFlagsDefault = 7;      // stored by every version
  std::int32_t nullScoreDefault = 0;         // not stored before version 3
  std::int16_t alignmentDefaultNumeric = 2;  // not stored before version 6
  std::int16_t alignmentDefaultOther = 0;    // not stored before version 6
  // Precision of "General Number", "Currency", "Fixed", "Standard", "Percent", "Scientific";
  // not stored before version 6 (then none).
  std::array<std::uint16_t, 6> precisionDefaults = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

  // Stored but not interpreted.
  std::array<std::uint16_t, 3> reservedWords = {0, 0, 0};  // the second is 0 after reading
  std::array<std::uint8_t, 6> reservedBytes = {0, 0, 0, 0, 0, 0};
  std::uint8_t reservedByte7 = 4;  // a stored 0 reads as 4
  std::array<std::uint32_t, 5> reservedLongs = {0, 0, 0, 0, 0};
  std::string reservedGridText;
  // Fonts kept only to write the record back; a flag of 0 means the font is not stored. The third
  // exists from version 2.
  std::array<std::uint8_t, 3> fontFlags = {0, 0, 0};
  std::array<CSerialFont, 3> fonts;
};

}  // namespace zelto
