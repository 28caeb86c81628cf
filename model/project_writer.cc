#include "model/project_writer.h"

#include "model/archive_collections_writer.h"
#include "model/column_names.h"
#include "model/histogram_writer.h"
#include "model/value_writer.h"

namespace zelto {
namespace {

// The stored form of a link kind: 77 to 80 are stored as 0 to 3, other kinds as they are.
std::uint16_t StoredLinkKind(std::int32_t kind) {
  if (kind >= kLinkNone && kind <= kLinkDetail) return static_cast<std::uint16_t>(kind - kLinkNone);
  return static_cast<std::uint16_t>(kind);
}

// The stored form of a null score: -1 is stored as 0xFFFF.
std::uint16_t StoredNullScore(std::int32_t score) {
  return score == -1 ? 0xFFFF : static_cast<std::uint16_t>(score);
}

void WriteOptionalFont(ArchiveWriter& writer, std::uint8_t flag, const CSerialFont& font) {
  writer.writeByte(flag);
  if (flag != 0) WriteSerialFont(writer, font);
}

}  // namespace

void WriteSerialFont(ArchiveWriter& writer, const CSerialFont& font) {
  writer.writeWord(font.version);
  if (font.version != 1) return;
  writer.writeLong(font.height);
  writer.writeLong(font.width);
  writer.writeLong(font.escapement);
  writer.writeLong(font.orientation);
  writer.writeLong(font.weight);
  writer.writeByte(font.italic);
  writer.writeByte(font.underline);
  writer.writeByte(font.strikeOut);
  writer.writeByte(font.charSet);
  writer.writeByte(font.outPrecision);
  writer.writeByte(font.clipPrecision);
  writer.writeByte(font.quality);
  writer.writeByte(font.pitchAndFamily);
  writer.writeString(font.faceName);
}

void WritePageInfo(ArchiveWriter& writer, const CPageInfo& pageInfo) {
  writer.writeWord(pageInfo.version);
  if (pageInfo.version != 1) return;
  writer.writeString(pageInfo.pageText);
  writer.writeDword(pageInfo.pageValue);
  WriteSerialFont(writer, pageInfo.font);
}

void WriteProjectInfo(ArchiveWriter& writer, const CProjectInfo& info) {
  writer.writeWord(info.version);
  if (info.version < 1) return;
  writer.writeString(info.infoText1);
  writer.writeString(info.infoText2);
  writer.writeString(info.infoText3);
  writer.writeString(info.infoText4);
}

void WriteConnection(ArchiveWriter& writer, const CZeltoConnection& connection) {
  writer.writeWord(connection.version);
  if (connection.version < 1) return;
  writer.writeString(connection.dataSource);
  writer.writeString(connection.userId);
  writer.writeString(connection.password);
  writer.writeString(connection.tableName);
  writer.writeString(connection.restriction);
  writer.writeString(connection.orderBy);
  if (connection.version >= 2) {
    writer.writeWord(connection.connectOption);
    writer.writeWord(static_cast<std::uint16_t>(connection.passwordStored));
  }
}

void WriteGradeSymbol(ArchiveWriter& writer, const CGradeSymbol& symbol) {
  writer.writeWord(symbol.version);
  if (symbol.version < 1) return;
  writer.writeByte(symbol.reservedByte);
  writer.writeDword(symbol.reservedLong1);
  writer.writeDword(symbol.reservedLong2);
  writer.writeWord(symbol.threshold);
  writer.writeWord(symbol.reservedWord);
  WriteSerialFont(writer, symbol.font);
}

void WriteGrades(ArchiveWriter& writer, const CGrades& grades) {
  writer.writeWord(grades.version);
  if (grades.version != 1 && grades.version != 2) return;
  if (grades.version == 2) {
    writer.writeString(grades.symbolBaseName);
    writer.writeString(grades.symbolExtension);
  }
  writer.writeCount(static_cast<std::uint32_t>(grades.symbols.size()));
  for (const auto& symbol : grades.symbols) {
    writer.writeObject(symbol.get(),
                       [&](ArchiveWriter& out) { WriteGradeSymbol(out, *symbol); });
  }
}

void WriteColumn(ArchiveWriter& writer, const CZeltoColumn& column) {
  const std::uint16_t v = column.version;
  writer.writeWord(v);
  if (v < 1) return;
  writer.writeString(column.name);
  writer.writeString(column.dataTypeName);
  writer.writeWord(static_cast<std::uint16_t>(column.sqlType));
  writer.writeString(column.heading);
  writer.writeWord(column.reservedWidth);
  writer.writeString(column.formatName);
  writer.writeWord(static_cast<std::uint16_t>(column.alignment));
  writer.writeString(column.targetText);
  writer.writeWord(column.importance);
  writer.writeDouble(column.exponent);
  writer.writeString(column.targetKindName);
  writer.writeString(column.valueMapName);
  writer.writeByte(column.displayFlags);
  writer.writeWord(column.precision);
  writer.writeDword(column.reservedValue1);
  writer.writeDword(column.reservedValue2);
  writer.writeWord(static_cast<std::uint16_t>(column.headingAlignment));
  writer.writeDword(column.reservedValue3);
  if (v >= 2) writer.writeWord(column.inputWidth);
  if (v >= 6) writer.writeString(column.valueMapDirectory);
  WriteOptionalFont(writer, column.fontFlag1, column.font1);
  WriteOptionalFont(writer, column.fontFlag2, column.font2);
  WriteStringList(writer, column.reservedList);
  WriteSCValue(writer, column.minimum);
  WriteSCValue(writer, column.maximum);
  if (v >= 4) {
    writer.writeWord(StoredLinkKind(column.linkKind));
    writer.writeString(column.linkColumnName);
    writer.writeString(column.linkAddress);
  }
  if (v >= 5) writer.writeWord(static_cast<std::uint16_t>(column.showTargetInput));
  if (v >= 7) {
    writer.writeByte(column.histogram ? 1 : 0);
    if (column.histogram) WriteHistogram(writer, *column.histogram);
  }
  if (v >= 8) {
    WriteSCValue(writer, column.reservedMinimum);
    WriteSCValue(writer, column.reservedMaximum);
    writer.writeByte(static_cast<std::uint8_t>(column.reservedFlag1));
    writer.writeByte(static_cast<std::uint8_t>(column.reservedFlag2));
  }
  if (v >= 9) writer.writeByte(static_cast<std::uint8_t>(column.tableDisplayMode));
  if (v >= 10) writer.writeWord(StoredNullScore(column.nullScore));
  if (v >= 11) writer.writeString(column.detailPageName);
  if (v >= 12) writer.writeWord(static_cast<std::uint16_t>(column.histogramDisabled));
  if (v >= 13) writer.writeWord(static_cast<std::uint16_t>(column.reservedWord));
  if (v >= 14) {
    writer.writeString(column.targetFrame);
    writer.writeByte(static_cast<std::uint8_t>(column.showImportanceInput));
  }
  if (v >= 16) writer.writeByte(static_cast<std::uint8_t>(column.bestOf));
  if (v >= 17) {
    writer.writeByte(static_cast<std::uint8_t>(column.operatorSet));
    writer.writeWord(static_cast<std::uint16_t>(column.operatorCode));
  }
  if (v >= 18) writer.writeWord(static_cast<std::uint16_t>(column.reservedWord2));
  if (v >= 19) {
    writer.writeWord(static_cast<std::uint16_t>(column.valueListFilter));
    writer.writeByte(static_cast<std::uint8_t>(column.repeated));
  }
}

void WriteGrid(ArchiveWriter& writer, const CZeltoGrid& grid) {
  const std::uint16_t v = grid.version;
  writer.writeWord(v);
  if (v < 1) return;
  writer.writeWord(grid.reservedWords[0]);
  writer.writeByte(grid.reservedBytes[0]);
  writer.writeByte(grid.reservedBytes[1]);
  writer.writeDword(grid.reservedLongs[0]);
  writer.writeDword(grid.reservedLongs[1]);
  writer.writeDword(grid.rowLimit);
  writer.writeDword(grid.reservedLongs[2]);
  writer.writeWord(grid.reservedWords[1]);
  writer.writeWord(grid.minimumRank);
  writer.writeByte(grid.reservedBytes[2]);
  writer.writeString(grid.reservedGridText);
  writer.writeByte(grid.reservedBytes[3]);
  writer.writeByte(grid.reservedBytes[4]);
  writer.writeByte(grid.reservedBytes[5]);
  writer.writeWord(grid.reservedWords[2]);
  if (v == 1) {
    writer.writeByte(grid.displayFlagsDefault);
    writer.writeDword(grid.reservedLongs[3]);
  } else {
    writer.writeWord(static_cast<std::uint16_t>(grid.headingAlignmentDefault));
    writer.writeDword(grid.reservedLongs[4]);
    writer.writeByte(grid.displayFlagsDefault);
    writer.writeDword(grid.reservedLongs[3]);
  }
  int fontCount = v >= 2 ? 3 : 2;
  for (int i = 0; i < fontCount; ++i) WriteOptionalFont(writer, grid.fontFlags[i], grid.fonts[i]);
  WriteConnection(writer, grid.connection);
  writer.writeCount(static_cast<std::uint32_t>(grid.columns.size()));
  for (const auto& column : grid.columns) {
    writer.writeObject(column.get(), [&](ArchiveWriter& out) { WriteColumn(out, *column); });
  }
  if (v >= 3) writer.writeWord(StoredNullScore(grid.nullScoreDefault));
  if (v >= 4) writer.writeByte(grid.reservedByte7);
  if (v >= 5) writer.writeDword(grid.preselectMinimum);
  if (v >= 6) {
    writer.writeWord(static_cast<std::uint16_t>(grid.alignmentDefaultNumeric));
    writer.writeWord(static_cast<std::uint16_t>(grid.alignmentDefaultOther));
    for (std::uint16_t value : grid.precisionDefaults) writer.writeWord(value);
  }
}

void WriteProject(ArchiveWriter& writer, const CR7zeltoDoc& project) {
  const std::uint16_t v = project.version;
  writer.writeWord(v);
  if (v < 1) return;
  writer.writeString(project.reservedText);
  writer.writeWord(project.searchWithoutTargets);
  writer.writeDword(project.rowsToSearch);
  WriteGrid(writer, project.grid);
  WriteGrades(writer, project.grades);
  WritePageInfo(writer, project.pageInfo);
  if (v >= 2) {
    writer.writeString(project.pageTitle);
    writer.writeString(project.searchHeaderFile);
    writer.writeString(project.searchFooterFile);
    writer.writeString(project.resultsHeaderFile);
    writer.writeString(project.resultsFooterFile);
  }
  if (v >= 3) WriteProjectInfo(writer, project.projectInfo);
  if (v >= 4) {
    writer.writeString(project.extraTexts[0]);
    writer.writeString(project.extraTexts[1]);
  }
  if (v >= 5) {
    writer.writeString(project.extraTexts[2]);
    writer.writeString(project.extraTexts[3]);
  }
  if (v >= 6) writer.writeString(project.extraTexts[4]);
  if (v >= 7) {
    writer.writeString(project.extraTexts[5]);
    writer.writeDword(project.trailerCode);
  }
}

std::string ProjectFileBytes(const CR7zeltoDoc& project) {
  ArchiveWriter writer;
  WriteProject(writer, project);
  return writer.bytes();
}

}  // namespace zelto
