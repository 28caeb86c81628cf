// ODBC SQL type codes as the rest of the system uses them: the ODBC 2 codes. Drivers speaking
// ODBC 3 report dates and times as 91/92/93 and Unicode drivers report wide text types; the
// database layer maps those onto the ODBC 2 codes before anyone else sees them, so that code above
// the layer needs to know only the constants below.
#pragma once

#include <cstdint>

namespace zelto::sqltype {

inline constexpr std::int16_t kChar = 1;
inline constexpr std::int16_t kNumeric = 2;
inline constexpr std::int16_t kDecimal = 3;
inline constexpr std::int16_t kInteger = 4;
inline constexpr std::int16_t kSmallint = 5;
inline constexpr std::int16_t kFloat = 6;
inline constexpr std::int16_t kReal = 7;
inline constexpr std::int16_t kDouble = 8;
inline constexpr std::int16_t kDate = 9;
inline constexpr std::int16_t kTime = 10;
inline constexpr std::int16_t kTimestamp = 11;
inline constexpr std::int16_t kVarchar = 12;
inline constexpr std::int16_t kLongVarchar = -1;
inline constexpr std::int16_t kBinary = -2;
inline constexpr std::int16_t kVarbinary = -3;
inline constexpr std::int16_t kLongVarbinary = -4;
inline constexpr std::int16_t kBigint = -5;
inline constexpr std::int16_t kTinyint = -6;
inline constexpr std::int16_t kBit = -7;

// Codes that only ODBC 3 and Unicode drivers report.
inline constexpr std::int16_t kTypeDate = 91;
inline constexpr std::int16_t kTypeTime = 92;
inline constexpr std::int16_t kTypeTimestamp = 93;
inline constexpr std::int16_t kWChar = -8;
inline constexpr std::int16_t kWVarchar = -9;
inline constexpr std::int16_t kWLongVarchar = -10;

// The ODBC 2 code for a code a driver reported: 91/92/93 become 9/10/11, -8/-9/-10 become
// 1/12/-1; every other code is returned unchanged.
constexpr std::int16_t ToOdbc2Type(std::int16_t reported) {
  switch (reported) {
    case kTypeDate:
      return kDate;
    case kTypeTime:
      return kTime;
    case kTypeTimestamp:
      return kTimestamp;
    case kWChar:
      return kChar;
    case kWVarchar:
      return kVarchar;
    case kWLongVarchar:
      return kLongVarchar;
    default:
      return reported;
  }
}

// SQL_CHAR, SQL_VARCHAR and SQL_LONGVARCHAR.
constexpr bool IsCharacterType(std::int16_t type) {
  return type == kChar || type == kVarchar || type == kLongVarchar;
}

// SQL_BIT, SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER and SQL_BIGINT.
constexpr bool IsWholeNumberType(std::int16_t type) {
  return type == kBit || type == kTinyint || type == kSmallint || type == kInteger ||
         type == kBigint;
}

// SQL_DATE, SQL_TIME and SQL_TIMESTAMP.
constexpr bool IsDateTimeType(std::int16_t type) {
  return type == kDate || type == kTime || type == kTimestamp;
}

// SQL_BINARY, SQL_VARBINARY and SQL_LONGVARBINARY.
constexpr bool IsBinaryType(std::int16_t type) {
  return type == kBinary || type == kVarbinary || type == kLongVarbinary;
}

}  // namespace zelto::sqltype
