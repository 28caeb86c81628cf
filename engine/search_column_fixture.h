// Test support for the engine's scoring: search columns as the search preparation leaves them.
#pragma once

#include <string>

#include "engine/search_column.h"
#include "engine/sql_types.h"
#include "platform/ascii_text.h"

namespace zelto::testing {

// An active column with a target: name, type code, SQL type and kind, importance 8, exponent 1.
inline CSearchColumn ActiveColumn(const char* name, std::int32_t typeCode, std::int32_t sqlType,
                                  TargetKind kind) {
  CSearchColumn c;
  c.name = name;
  c.active = true;
  c.typeCode = typeCode;
  c.sqlType = sqlType;
  c.kind = kind;
  c.importance = 8;
  c.exponent = 1.0;
  return c;
}

// A numeric column with the target `target` over the range `low` .. `high`.
inline CSearchColumn NumericColumn(const char* name, std::int32_t sqlType, TargetKind kind,
                                   double target, double low, double high) {
  CSearchColumn c = ActiveColumn(name, kTypeNumeric, sqlType, kind);
  c.targetValue.setNumber(target);
  c.minimum.setNumber(low);
  c.maximum.setNumber(high);
  c.rangeWidth = high - low;
  return c;
}

// A text column (VARCHAR) with the target `target`, compared in upper case, and the largest
// distance on its value map.
inline CSearchColumn TextTargetColumn(const char* name, TargetKind kind, const std::string& target,
                                      double maxDistance) {
  CSearchColumn c = ActiveColumn(name, kTypeText, sqltype::kVarchar, kind);
  c.targetText = target;
  std::string upper;
  ToUpperAsciiInto(target, upper);
  c.targetValue = SCValue(upper);
  c.maxDistance = maxDistance;
  return c;
}

}  // namespace zelto::testing
