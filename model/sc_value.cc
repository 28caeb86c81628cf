/*
 * Holds one typed value, a number, a text or a time, with a null flag, and compares it with
 * another. The type code picks which member counts; the others may hold leftovers, since changing
 * the value does not clear them. The comparisons look at the type of the left side only, so
 * callers need both sides to have the same type. The name table translates between type codes and
 * their names.
 */
#include "model/sc_value.h"

#include <array>
#include <utility>

#include "model/archive_field_reader.h"
#include "platform/ascii_text.h"

namespace zelto {

namespace {

std::shared_ptr<ArchiveObject> CreateSCValue() { return std::make_shared<SCValue>(); }

// The position of a name is its type code, so reordering or inserting entries changes what
// existing codes mean. For example, "date" matches entry 3 whatever its case, and code 3 gives
// back "DATE".
constexpr std::array<std::string_view, 8> kTypeNames = {"NUMERIC", "DATETIME", "TIME",     "DATE",
                                                        "TEXT",    "MEMO",     "ZIP CODE", "NONE"};

}  // namespace

const ArchiveClass SCValue::kArchiveClass{"SCValue", 0, nullptr, &CreateSCValue};

std::int32_t DataTypeCode(std::string_view name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (EqualsIgnoreCase(name, kTypeNames[i])) return static_cast<std::int32_t>(i);
  }
  return kTypeNone;
}

std::string_view DataTypeName(std::int32_t code) {
  if (code < 0 || code >= static_cast<std::int32_t>(kTypeNames.size())) return {};
  return kTypeNames[static_cast<std::size_t>(code)];
}

SCValue::SCValue(double value) : storedKind(0), isNull(0), type(kTypeNumeric), number(value) {}

SCValue::SCValue(std::string value)
    : storedKind(0), isNull(0), type(kTypeText), text(std::move(value)) {}

SCValue::SCValue(const ZTime& value) : storedKind(0), isNull(0), type(kTypeDateTime), time(value) {}

// Clears the null flag too, so a null value becomes a plain number; text and time keep their old
// contents.
void SCValue::setNumber(double value) {
  number = value;
  type = kTypeNumeric;
  storedKind = 0;
  isNull = 0;
}

void SCValue::copyFrom(const SCValue& other) {
  isNull = other.isNull;
  // A null source passes on its flag alone: type, number, text and time here stay as they were.
  // Any nonzero flag counts as null here, while the comparisons want exactly 1.
  if (other.isNull != 0) return;
  storedKind = other.storedKind;
  number = other.number;
  text = other.text;
  time.day = other.time.day;
  time.seconds = other.time.seconds;
  type = other.type;
}

// Comparisons are decided by this value's type. Only a null flag of exactly 1 counts as null, and
// the null rule applies only when both sides are null.
bool SCValue::equals(const SCValue& other) const {
  if (isNull == 1 && other.isNull == 1) return true;
  switch (type) {
    case kTypeNumeric:
      return number == other.number;
    case kTypeDateTime:
      return time.day == other.time.day && time.seconds == other.time.seconds;
    case kTypeText:
      return text.compare(other.text) == 0;
    case kTypeNone:
      // An untyped value equals any other, whatever that one holds.
      return true;
    default:
      return false;
  }
}

bool SCValue::notLess(const SCValue& other) const {
  // Two nulls have no order, so this is not the negation of less: both return false for them.
  if (isNull == 1 && other.isNull == 1) return false;
  switch (type) {
    case kTypeNumeric:
      return number >= other.number;
    case kTypeDateTime:
      return time.day >= other.time.day;
    case kTypeText:
      return text.compare(other.text) >= 0;
    default:
      return false;
  }
}

bool SCValue::less(const SCValue& other) const {
  if (isNull == 1 && other.isNull == 1) return false;
  switch (type) {
    case kTypeNumeric:
      return number < other.number;
    case kTypeDateTime:
      return time.day < other.time.day ||
             (time.day == other.time.day && time.seconds <= other.time.seconds);
    case kTypeText:
      return text.compare(other.text) < 0;
    default:
      return false;
  }
}

bool SCValue::notGreater(const SCValue& other) const {
  if (isNull == 1 && other.isNull == 1) return false;
  switch (type) {
    case kTypeNumeric:
      return number <= other.number;
    case kTypeDateTime:
      return time.day <= other.time.day;
    case kTypeText:
      return text.compare(other.text) <= 0;
    default:
      return false;
  }
}

// Nothing is adjusted after the fields are read, so a type code without a case above ends in the
// default branches.
void SCValue::readFrom(ArchiveReader& archive) { ReadFields(archive, *this); }

}  // namespace zelto
