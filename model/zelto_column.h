// One column of a project: how a database column is searched (data type, target kind, importance,
// exponent, hard operator, best-of switch, null score, histogram, value map), how it is shown
// (heading, format, precision, alignment, display flags, table display mode, links) and which
// inputs the search form offers for it. Column 0 of a grid is the rank column: it has no database
// column behind it and an empty name.
//
// Fields are public and carry the names of the project format. The design tool has written
// nineteen versions of the record; `version` keeps the one that was read so the record can be
// written back in the same form.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/archive_object.h"
#include "model/column_names.h"
#include "model/histogram.h"
#include "model/map_document.h"
#include "model/sc_value.h"
#include "model/serial_font.h"

namespace zelto {

class CR7zeltoDoc;

class CZeltoColumn : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  static constexpr std::uint16_t kNewestVersion = 19;
  static constexpr std::uint16_t kPrecisionDefault =
      0xFFFE;  // the project's default for the format
  static constexpr std::uint16_t kPrecisionNone = 0xFFFF;
  static constexpr std::uint8_t kDisplayFlagsDefault = 255;  // the project's default flags
  static constexpr std::int32_t kNullScoreDefault = -2;      // the project's default null score
  static constexpr std::int32_t kNullScoreLeaveOut = -1;     // a NULL value leaves the column out
  // The value-map distance at which a text score reaches 0: 8000 * sqrt(2).
  static constexpr double kMaxDistance = 11313.708498984761;

  CZeltoColumn();
  ~CZeltoColumn() override;
  CZeltoColumn(const CZeltoColumn&) = delete;
  CZeltoColumn& operator=(const CZeltoColumn&) = delete;

  const ArchiveClass& archiveClass() const override { return kArchiveClass; }

  // Reads versions 1 to 19 and applies the fix-ups of older versions; any other version fails with
  // bad index. A font, value or histogram inside that fails to read fails the column.
  void readFrom(ArchiveReader& archive) override;

  // `name`, or "Rank Column" when the name is empty.
  std::string displayName() const;
  bool hasName() const { return !name.empty(); }

  // `precision` unless it is kPrecisionDefault; then the owning project's precision default for the
  // column's numeric format ("General Number" for an empty format name). kPrecisionNone for other
  // formats or without an owning project.
  std::uint16_t effectivePrecision() const;
  // `nullScore` unless it is kNullScoreDefault; then the owning project's default, or 0 without
  // one.
  std::int32_t effectiveNullScore() const;

  void setTargetText(std::string_view text) { targetText = std::string(text); }
  // Importances above 100 store 0 (the column then takes no part).
  void setImportance(std::uint32_t value);
  // "Exact Match", "Partial Match" and "Zip Code" store "STRING LOOKUP", "SUB STRING LOOKUP" and
  // "ZIP CODE"; any other text is stored unchanged.
  void setTargetKind(std::string_view kind);
  // Values above 7 store kDisplayFlagsDefault.
  void setDisplayFlags(std::uint32_t flags);
  // Stores the larger of `value` and 0.1.
  void setExponent(double value);
  void setDocument(CR7zeltoDoc* owner) { document = owner; }

  // The points of the loaded value map, or null when no value map is loaded.
  const C2dMapIconList* valueMapIcons() const;

  int dataTypeCode() const;       // 7 for a name outside the data-type table
  TargetKind targetKind() const;  // kUnknown for a name outside the target-kind table
  int formatCode() const;         // -1 for a name outside the format table

  // Stored fields, in archive order.
  std::uint16_t version = kNewestVersion;
  std::string name;
  std::string dataTypeName;
  std::int32_t sqlType = 0;  // stored as a signed 16-bit value
  std::string heading;
  std::uint16_t reservedWidth = 80;
  std::string formatName;
  std::int16_t alignment = -1;  // 0 left, 1 centre, 2 right, -1 project default
  std::string targetText;
  std::uint16_t importance = 0;
  double exponent = 2.0;
  std::string targetKindName;
  std::string valueMapName;
  std::uint8_t displayFlags = kDisplayFlagsDefault;  // 1 grade symbol, 2 value, 4 score number
  std::uint16_t precision = kPrecisionDefault;
  std::uint32_t reservedValue1 = 0xFF000000;
  std::uint32_t reservedValue2 = 0xFF000000;
  std::int16_t headingAlignment = -1;
  std::uint32_t reservedValue3 = 0xFF000000;
  std::uint16_t inputWidth = 10;
  std::string valueMapDirectory;
  // The two fonts are not interpreted; they are kept so the record can be written back. A flag of
  // 0 means the font is not stored.
  std::uint8_t fontFlag1 = 0;
  CSerialFont font1;
  std::uint8_t fontFlag2 = 0;
  CSerialFont font2;
  std::vector<std::string> reservedList;
  SCValue minimum;
  SCValue maximum;
  std::int32_t linkKind = 77;  // kLinkNone .. kLinkDetail of model/column_names.h, or as stored
  std::string linkColumnName;
  std::string linkAddress;
  std::int32_t showTargetInput = 1;
  std::unique_ptr<CZHistogram> histogram;  // null: no histogram
  SCValue reservedMinimum;
  SCValue reservedMaximum;
  std::int32_t reservedFlag1 = 0;
  std::int32_t reservedFlag2 = 1;
  std::int32_t tableDisplayMode = 1;  // 0 hidden, 1 always shown, 2 shown when it has a target
  std::int32_t nullScore = kNullScoreDefault;
  std::string detailPageName;
  std::int32_t histogramDisabled = 0;
  std::int32_t reservedWord = 0;
  std::string targetFrame;
  std::int32_t showImportanceInput = 1;
  std::int32_t bestOf = 0;
  std::int32_t operatorSet = 0;
  std::int32_t operatorCode = 0;   // hard comparison operator 0 to 5
  std::int32_t reservedWord2 = 0;  // files before version 18 do not store it
  // Which value-map entries form the value list: 4 all, 1 those with list flag 0, 2 those with a
  // list flag other than 0, anything else none. Files before version 19 do not store it; they take
  // all entries.
  std::int32_t valueListFilter = 4;
  std::int32_t repeated = 0;

  // Never stored; filled while a request runs.
  std::int32_t targetIsMaximum = 0;
  std::int32_t targetIsMinimum = 0;
  std::string valueMapPath;                        // the value-map file that was found, or ""
  C2dMapIconList icons;                            // value-map entries by value
  std::unique_ptr<CMapDocument> valueMapDocument;  // the loaded value map, or null
  CR7zeltoDoc* document = nullptr;                 // the owning project, set by the loader
  std::int32_t linkColumnIndex = -1;               // result position of the link column
  double maxDistance = kMaxDistance;
  std::multiset<std::string> valueList;  // byte order; equal strings keep their arrival order
};

}  // namespace zelto
