/*
 * Checks the reading of cells in four steps: the kind chosen for an SQL type, the number a cell
 * yields, the text it shows, and when two cells count as the same. The cells are built by hand,
 * without a statement or row buffer, so ReadCell is not exercised here.
 */
#include "engine/cell_value.h"

#include <gtest/gtest.h>

#include "tests/support/time_zone.h"
#include "text/value_format.h"

namespace zelto {
namespace {

TEST(CellValueTest, KindBySqlType) {
  using namespace sqltype;
  // kBigint stands with the texts, unlike the other whole-number types, so its number comes from
  // parsing. kBinary, kLongVarbinary and 0 have no case of their own in CellKindOf and reach its
  // default.
  const struct {
    std::int16_t sqlType;
    CellKind kind;
  } cases[] = {
      {kChar, CellKind::kText},       {kVarchar, CellKind::kText},
      {kBigint, CellKind::kText},     {kLongVarchar, CellKind::kLongText},
      {kBit, CellKind::kNumber},      {kTinyint, CellKind::kNumber},
      {kSmallint, CellKind::kNumber}, {kInteger, CellKind::kNumber},
      {kReal, CellKind::kNumber},     {kNumeric, CellKind::kNumber},
      {kDecimal, CellKind::kNumber},  {kFloat, CellKind::kNumber},
      {kDouble, CellKind::kNumber},   {kDate, CellKind::kDate},
      {kTime, CellKind::kTime},       {kTimestamp, CellKind::kTimestamp},
      {kBinary, CellKind::kOther},    {kLongVarbinary, CellKind::kOther},
      {0, CellKind::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(CellKindOf(c.sqlType), c.kind) << c.sqlType;
}

// The cell only views `text`, so the characters must outlive it; the string literals passed here
// do.
Cell TextCell(std::string_view text, CellKind kind = CellKind::kText) {
  Cell cell;
  cell.kind = kind;
  cell.text = text;
  return cell;
}

TEST(CellValueTest, NumberOfACell) {
  Cell number;
  number.kind = CellKind::kNumber;
  number.number = 2.5;
  EXPECT_EQ(CellNumber(number), 2.5);
  EXPECT_EQ(CellNumber(TextCell("-12.5e1")), -125.0);
  EXPECT_EQ(CellNumber(TextCell("+7", CellKind::kOther)), 7.0);
  // The whole text must be a plain decimal. C's strtod would skip the leading space and accept
  // "0x10" and "inf", so a switch to it would show up here.
  for (std::string_view bad : {"", " 1", "1 ", "1e", ".", "0x10", "inf"}) {
    EXPECT_FALSE(CellNumber(TextCell(bad)).has_value()) << bad;
  }
  EXPECT_FALSE(CellNumber(TextCell("12", CellKind::kLongText)).has_value());
  // The copy keeps the number 2.5, so only the NULL flag can make the result empty.
  Cell null = number;
  null.isNull = true;
  EXPECT_FALSE(CellNumber(null).has_value());
  Cell date;
  date.kind = CellKind::kDate;
  EXPECT_FALSE(CellNumber(date).has_value());
}

TEST(CellValueTest, TextOfACellByKind) {
  zelto::testing::ScopedTimeZone zone("Europe/Berlin");
  Cell number;
  number.kind = CellKind::kNumber;
  number.number = 1234.5;
  Cell stamp;
  stamp.kind = CellKind::kTimestamp;
  stamp.moment = {1976, 7, 4, 8, 0, 0, 0};
  // The date and time cells keep all parts of the timestamp, so the expected texts show that the
  // kind, not zeroed fields, decides which parts appear.
  Cell date = stamp;
  date.kind = CellKind::kDate;
  Cell time = stamp;
  time.kind = CellKind::kTime;
  Cell null = TextCell("abc");
  null.isNull = true;
  // The currency code changes only the number: texts pass through as they are, and NULL and binary
  // cells stay empty. A date-only text keeps the space after the date.
  const struct {
    const char* label;
    Cell cell;
    int code;
    const char* expected;
  } rows[] = {
      {"text", TextCell("abc"), kFormatCurrency, "abc"},
      {"long text", TextCell("abc", CellKind::kLongText), kFormatCurrency, "abc"},
      {"currency", number, kFormatCurrency, "$1,234.50"},
      {"no format", number, kFormatNone, "1234.5"},
      {"timestamp", stamp, kFormatNone, "07/04/76 08:00:00"},
      {"date only", date, kFormatNone, "07/04/76 "},
      {"time only", time, kFormatNone, "08:00:00"},
      {"date format of a time", time, kFormatDate, ""},
      {"null", null, kFormatCurrency, ""},
      {"binary", TextCell("abc", CellKind::kOther), kFormatCurrency, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CellText(row.cell, row.code, -1), row.expected) << row.label;
  }
}

TEST(CellValueTest, SameValueForBestOf) {
  EXPECT_TRUE(SameCellValue(TextCell("Ford"), TextCell("Ford")));
  // Texts compare byte by byte, so a difference in case alone makes two values.
  EXPECT_FALSE(SameCellValue(TextCell("Ford"), TextCell("FORD")));
  // Long texts and other types always count as the same value.
  EXPECT_TRUE(
      SameCellValue(TextCell("a", CellKind::kLongText), TextCell("b", CellKind::kLongText)));
  EXPECT_TRUE(SameCellValue(TextCell("a", CellKind::kOther), TextCell("b", CellKind::kOther)));
  Cell a, b;
  a.kind = b.kind = CellKind::kTimestamp;
  a.moment = {2024, 5, 6, 7, 8, 9, 100};
  b.moment = {2024, 5, 6, 7, 8, 9, 999};  // fractions do not count
  EXPECT_TRUE(SameCellValue(a, b));
  // With the seconds now 9 and 10, the first six parts no longer agree, which is enough to tell
  // the moments apart.
  b.moment.second = 10;
  EXPECT_FALSE(SameCellValue(a, b));
}

}  // namespace
}  // namespace zelto
