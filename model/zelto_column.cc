#include "model/zelto_column.h"

#include <algorithm>

#include "model/archive_collections.h"
#include "model/archive_reader.h"
#include "model/column_names.h"
#include "model/zelto_doc.h"

namespace zelto {

const ArchiveClass CZeltoColumn::kArchiveClass{
    "CZeltoColumn", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CZeltoColumn>(); }};

CZeltoColumn::CZeltoColumn() = default;
CZeltoColumn::~CZeltoColumn() = default;

namespace {

// Stored link kinds 0 to 3 stand for the kinds 77 to 80; other values stay as they are.
std::int32_t LinkKindFromStored(std::uint16_t stored) {
  return stored <= 3 ? kLinkNone + stored : stored;
}

void ReadOptionalFont(ArchiveReader& archive, std::uint8_t& flag, CSerialFont& font) {
  flag = archive.readByte();
  if (flag != 0) font.readFrom(archive);
}

}  // namespace

void CZeltoColumn::readFrom(ArchiveReader& archive) {
  version = archive.readWord();
  if (version < 1 || version > kNewestVersion) {
    throw CArchiveException(ArchiveCause::kBadIndex,
                            "unsupported CZeltoColumn version " + std::to_string(version));
  }
  name = archive.readString();
  dataTypeName = archive.readString();
  sqlType = static_cast<std::int16_t>(archive.readWord());
  heading = archive.readString();
  reservedWidth = archive.readWord();
  formatName = archive.readString();
  alignment = static_cast<std::int16_t>(archive.readWord());
  targetText = archive.readString();
  importance = archive.readWord();
  exponent = archive.readDouble();
  targetKindName = archive.readString();
  valueMapName = archive.readString();
  displayFlags = archive.readByte();
  precision = archive.readWord();
  reservedValue1 = archive.readDword();
  reservedValue2 = archive.readDword();
  headingAlignment = static_cast<std::int16_t>(archive.readWord());
  reservedValue3 = archive.readDword();
  if (version >= 2) inputWidth = archive.readWord();
  if (version >= 6) valueMapDirectory = archive.readString();
  ReadOptionalFont(archive, fontFlag1, font1);
  ReadOptionalFont(archive, fontFlag2, font2);

  reservedList = ReadStringList(archive);

  minimum.readFrom(archive);
  maximum.readFrom(archive);
  std::uint16_t storedLinkKind = 0;
  if (version >= 4) {
    storedLinkKind = archive.readWord();
    linkColumnName = archive.readString();
    linkAddress = archive.readString();
  }
  if (version >= 5) showTargetInput = archive.readWord();
  if (version >= 7) {
    histogram.reset();
    if (archive.readByte() != 0) {
      auto read = std::make_unique<CZHistogram>();
      read->readFrom(archive);
      histogram = std::move(read);
    }
  }
  if (version >= 8) {
    reservedMinimum.readFrom(archive);
    reservedMaximum.readFrom(archive);
    reservedFlag1 = archive.readByte();
    reservedFlag2 = archive.readByte();
  }
  if (version >= 9) tableDisplayMode = archive.readByte();
  if (version >= 10) {
    std::uint16_t stored = archive.readWord();
    nullScore = stored == 0xFFFF ? kNullScoreLeaveOut : static_cast<std::int32_t>(stored);
  }
  if (version >= 11) detailPageName = archive.readString();
  if (version >= 12) histogramDisabled = archive.readWord();
  if (version >= 13) reservedWord = archive.readWord();
  if (version >= 14) {
    targetFrame = archive.readString();
    showImportanceInput = archive.readByte();
  }
  if (version >= 16) bestOf = archive.readByte();
  if (version >= 17) {
    operatorSet = archive.readByte();
    operatorCode = archive.readWord();
  }
  if (version >= 18) reservedWord2 = archive.readWord();
  if (version >= 19) {
    valueListFilter = archive.readWord();
    repeated = archive.readByte();
  }

  // Fix-ups of older versions and of texts older tools wrote.
  if (version < 8) {
    reservedMinimum = minimum;
    reservedMaximum = maximum;
  }
  if (version < 14) histogramDisabled = 1;
  if (version < 15) showImportanceInput = showTargetInput;
  auto firstMin = std::find(reservedList.begin(), reservedList.end(), "<MIN>");
  if (firstMin != reservedList.end()) *firstMin = "MIN";
  auto firstMax = std::find(reservedList.begin(), reservedList.end(), "<MAX>");
  if (firstMax != reservedList.end()) *firstMax = "MAX";
  if (targetKindName == "NUMERIC") targetKindName = "Target is Best";
  linkKind = version >= 4 ? LinkKindFromStored(storedLinkKind) : kLinkNone;
  if ((linkKind == kLinkAddressValue || linkKind == kLinkDetail) && linkColumnName.empty()) {
    linkColumnName = name;
  }
}

std::string CZeltoColumn::displayName() const { return name.empty() ? "Rank Column" : name; }

std::uint16_t CZeltoColumn::effectivePrecision() const {
  if (precision != kPrecisionDefault) return precision;
  if (document == nullptr) return kPrecisionNone;
  const auto& defaults = document->grid.precisionDefaults;
  if (formatName.empty()) return defaults[0];
  for (int i = 0; i < kNumericFormatCount; ++i) {
    if (formatName == kFormatNames.names()[static_cast<std::size_t>(i)]) return defaults[i];
  }
  return kPrecisionNone;
}

std::int32_t CZeltoColumn::effectiveNullScore() const {
  if (nullScore != kNullScoreDefault) return nullScore;
  return document == nullptr ? 0 : document->grid.nullScoreDefault;
}

void CZeltoColumn::setImportance(std::uint32_t value) {
  importance = value > 100 ? 0 : static_cast<std::uint16_t>(value);
}

void CZeltoColumn::setTargetKind(std::string_view kind) {
  if (kind == "Exact Match") {
    targetKindName = "STRING LOOKUP";
  } else if (kind == "Partial Match") {
    targetKindName = "SUB STRING LOOKUP";
  } else if (kind == "Zip Code") {
    targetKindName = "ZIP CODE";
  } else {
    targetKindName = std::string(kind);
  }
}

void CZeltoColumn::setDisplayFlags(std::uint32_t flags) {
  displayFlags = flags > 7 ? kDisplayFlagsDefault : static_cast<std::uint8_t>(flags);
}

void CZeltoColumn::setExponent(double value) { exponent = std::max(value, 0.1); }

const C2dMapIconList* CZeltoColumn::valueMapIcons() const {
  return valueMapDocument ? &valueMapDocument->points : nullptr;
}

int CZeltoColumn::dataTypeCode() const { return DataTypeCode(dataTypeName); }
TargetKind CZeltoColumn::targetKind() const { return TargetKindOf(targetKindName); }
int CZeltoColumn::formatCode() const { return FormatNameCode(formatName); }

}  // namespace zelto
