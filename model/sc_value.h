// SCValue, the scalar value that the model and the engine share: a number, a text or a date-time,
// or nothing (null), with the type code that says which. Also the data-type name table. The text a
// value shows on pages is made by DisplayText in model/value_display.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/archive_object.h"
#include "model/z_time.h"

namespace zelto {

class ArchiveReader;

// Type codes; also a column's data type. The names are the data-type names of project files.
enum ValueType : std::int32_t {
  kTypeNumeric = 0,
  kTypeDateTime = 1,
  kTypeTime = 2,
  kTypeDate = 3,
  kTypeText = 4,
  kTypeMemo = 5,
  kTypeZipCode = 6,
  kTypeNone = 7,
};

// The type code of a data-type name ("NUMERIC", ... "NONE"), ignoring case; 7 for any other name.
std::int32_t DataTypeCode(std::string_view name);
// The name of a type code, or "" outside 0..7.
std::string_view DataTypeName(std::int32_t code);

class SCValue : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;

  std::uint16_t version = 1;    // the archived version word; only 1 exists
  std::int32_t storedKind = 7;  // carried along, not interpreted
  std::int32_t isNull = 1;      // 1: no value (copyFrom takes any non-zero as null)
  std::int32_t type = kTypeNone;
  double number = 0.0;
  std::string text;
  ZTime time;

  SCValue() = default;                   // null, type 7
  explicit SCValue(double value);        // number, type 0
  explicit SCValue(std::string value);   // text, type 4
  explicit SCValue(const ZTime& value);  // date-time, type 1
  SCValue(const SCValue&) = default;
  SCValue& operator=(const SCValue&) = default;

  void setNumber(double value);  // non-null number, type 0, storedKind 0
  void setType(std::int32_t code) { type = code; }
  // Copies the null flag; when the other value is not null also its kind, number, text, time and
  // type (a null other leaves them as they were).
  void copyFrom(const SCValue& other);

  double numberValue() const { return number; }
  const ZTime& timeValue() const { return time; }
  const std::string& textValue() const { return text; }

  // Comparisons decided by this value's type (see the table in sc_value.cc). Both null: equals
  // only. Types 2, 3, 5, 6 compare false.
  bool equals(const SCValue& other) const;
  bool notLess(const SCValue& other) const;
  bool less(const SCValue& other) const;  // date-times: equal seconds count as less
  bool notGreater(const SCValue& other) const;

  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  // Version word (must be 1, else bad index), storedKind, isNull, type as BYTEs, the double,
  // the text, then the ZTime layout.
  void readFrom(ArchiveReader& archive) override;
};

}  // namespace zelto
