// CSearchColumn: the engine's record of one searched column, made from a project column
// (CZeltoColumn) for one request. It carries what scoring needs in a form that costs nothing per
// row: the quoted name, the parsed target, the range and its width, the type code and the target
// kind, the importance and exponent, and the value map as an upper-cased hash map built once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/upper_map.h"
#include "model/column_names.h"
#include "model/histogram.h"
#include "model/sc_value.h"

namespace zelto {

class CZeltoColumn;

class CSearchColumn {
 public:
  std::string name;        // after identifier quoting
  std::string plainName;   // the project's name without brackets (for aliases)
  SCValue targetValue;     // the parsed target
  std::string targetText;  // the target as the request gave it
  bool active = false;     // has a target and a non-zero importance; only active columns score
  SCValue minimum;
  SCValue maximum;
  double rangeWidth = 0.0;
  std::int32_t typeCode = 7;
  std::int32_t sqlType = 0;  // as stored in the project
  TargetKind kind = TargetKind::kNone;
  std::int32_t importance = 0;
  std::int16_t formatCode = -1;
  std::int16_t precision = -1;
  double exponent = 2.0;
  std::int32_t nullScore = 0;  // -1 leaves the column out of a row's rank when the cell is NULL
  bool hasValueMap = false;
  double maxDistance = 0.0;
  // The project column's histogram, or null. The pre-selection writes the histogram's working
  // fields (taken range, cutoff, step, last condition) while it builds its conditions.
  CZHistogram* histogram = nullptr;
  // Pre-selection state.
  std::int32_t conditionCount = 0;
  std::string conditionText;
  bool textCondition = true;
  bool operatorSet = false;
  std::int32_t operatorCode = 0;
  bool repeated = false;
  std::string heading;

  // The value map with upper-cased keys (built once per request, never per row), and the same keys
  // in map order for the partial-match walk over every key.
  UpperMap upperMap;
  std::vector<std::pair<std::string, MapXY>> upperKeys;

  // Date and time figures of the target and the range, worked out once per search: day numbers
  // and seconds of the local day.
  std::uint32_t targetDay = 0, lowDay = 0, highDay = 0;
  double targetClock = 0, lowClock = 0, highClock = 0;
  bool targetHasTime = false;

  // The value-map point of the target text, looked up once for the rows of one search: while
  // `targetPointKnown` is set (the engine sets it for its fetch loop only), the scoring takes
  // `hasTargetPoint` and `targetPoint` instead of looking the target up for every row.
  bool targetPointKnown = false;
  bool hasTargetPoint = false;
  MapXY targetPoint;

  // Scratch space for upper-casing cell texts; its capacity is reused from row to row.
  mutable std::string scratch;

  // The point of a key, or null; the key's letter case does not matter.
  const MapXY* FindPoint(std::string_view key) const { return upperMap.find(key); }
  // The point of the target text, or null.
  const MapXY* FindTargetPoint() const {
    if (targetPointKnown) return hasTargetPoint ? &targetPoint : nullptr;
    return upperMap.find(targetValue.text);
  }
};

// Reads a number the way request fields are read: every '$', '(', ')' and ',' removed, blanks
// around the rest ignored, and the rest a plain decimal number (sign, digits, point, exponent).
// Nothing when the rest is not such a number; `emptyIsZero` makes an empty rest read as 0.
std::optional<double> ReadRequestNumber(std::string_view text, bool emptyIsZero = false);

// The number a numeric column's target text is searched with: the text as ReadRequestNumber
// reads it (an empty rest reads as 0), else its leading decimal once every '$', '(', ')' and ','
// is removed ("9k" and "9 000" read as 9). `whole` is false in the second case, when text after
// the number was not read.
struct NumericTargetReading {
  double value = 0.0;
  bool whole = true;
};
NumericTargetReading ReadNumericTarget(std::string_view targetText);

}  // namespace zelto
