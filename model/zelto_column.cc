/*
 * Reads a column record, brings older records into the current form and answers questions about
 * the column's settings. Sentinel values for precision and null score are resolved through the
 * owning project at each call, so setDocument has to come first for the project's defaults to
 * count. The column does not own that project, which must outlive such calls. The setters replace
 * or adjust some out-of-range values instead of reporting them.
 */
#include "model/zelto_column.h"

#include <algorithm>

#include "model/archive_collections.h"
#include "model/archive_field_reader.h"
#include "model/column_names.h"
#include "model/zelto_doc.h"

namespace zelto {

const ArchiveClass CZeltoColumn::kArchiveClass{
    "CZeltoColumn", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CZeltoColumn>(); }};

CZeltoColumn::CZeltoColumn() = default;
CZeltoColumn::~CZeltoColumn() = default;

void CZeltoColumn::readFrom(ArchiveReader& archive) {
  // The fields come first because the fix-ups below depend on the version just read.
  ReadFields(archive, *this);

  // Fix-ups of older versions and of texts older tools wrote.
  if (version < 8) {
    reservedMinimum = minimum;
    reservedMaximum = maximum;
  }
  if (version < 14) histogramDisabled = 1;
  if (version < 15) showImportanceInput = showTargetInput;
  // Just the first "<MIN>" and the first "<MAX>" are rewritten; the rest of the list stays as it
  // is.
  auto firstMin = std::find(reservedList.begin(), reservedList.end(), "<MIN>");
  if (firstMin != reservedList.end()) *firstMin = "MIN";
  auto firstMax = std::find(reservedList.begin(), reservedList.end(), "<MAX>");
  if (firstMax != reservedList.end()) *firstMax = "MAX";
  // Older tools wrote the data-type name into the kind.
  if (targetKindName == DataTypeName(kTypeNumeric)) {
    targetKindName = kTargetKindNames.Name(TargetKind::kTargetIsBest);
  }
  // This has to precede the next check, or a record before version 4 could be given a link column
  // from a meaningless link kind.
  if (version < 4) linkKind = kLinkNone;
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
  // A format's position in the name table is also the index of its default precision, so both must
  // keep the same order.
  for (int i = 0; i < kNumericFormatCount; ++i) {
    if (formatName == kFormatNames.names()[static_cast<std::size_t>(i)]) return defaults[i];
  }
  return kPrecisionNone;
}

std::int32_t CZeltoColumn::effectiveNullScore() const {
  // -1 is a setting of its own and is returned as it is; -2 alone asks for the project's default.
  if (nullScore != kNullScoreDefault) return nullScore;
  return document == nullptr ? 0 : document->grid.nullScoreDefault;
}

void CZeltoColumn::setImportance(std::uint32_t value) {
  // The range is checked before narrowing, since 65586 would otherwise wrap to a valid-looking 50.
  importance = value > 100 ? 0 : static_cast<std::uint16_t>(value);
}

void CZeltoColumn::setTargetKind(std::string_view kind) {
  if (kind == "Exact Match") {
    targetKindName = kTargetKindNames.Name(TargetKind::kExactMatch);
  } else if (kind == "Partial Match") {
    targetKindName = kTargetKindNames.Name(TargetKind::kPartialMatch);
  } else if (kind == "Zip Code") {
    targetKindName = kTargetKindNames.Name(TargetKind::kZipCode);
  } else {
    targetKindName = std::string(kind);
  }
}

void CZeltoColumn::setDisplayFlags(std::uint32_t flags) {
  displayFlags = flags > 7 ? kDisplayFlagsDefault : static_cast<std::uint8_t>(flags);
}

void CZeltoColumn::setExponent(double value) { exponent = std::max(value, 0.1); }

const C2dMapIconList* CZeltoColumn::valueMapIcons() const {
  // The pointer refers into the loaded map and is valid until valueMapDocument is replaced or the
  // column is destroyed.
  return valueMapDocument ? &valueMapDocument->points : nullptr;
}

int CZeltoColumn::dataTypeCode() const { return DataTypeCode(dataTypeName); }
TargetKind CZeltoColumn::targetKind() const { return TargetKindOf(targetKindName); }
int CZeltoColumn::formatCode() const { return FormatNameCode(formatName); }

}  // namespace zelto
