// Test fixtures for project files: records filled with distinctive values in every stored field,
// and a small project (rank column plus data columns, grades, connection) to write and read back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "model/zelto_column.h"
#include "model/zelto_doc.h"

namespace zelto::testing {

// A column whose every stored field differs from a new column's default.
std::shared_ptr<CZeltoColumn> FullColumn(std::uint16_t version = CZeltoColumn::kNewestVersion);

// What a test sets on a column. Every field left out keeps a new column's value, except the
// heading, which is the name unless given.
struct ColumnSpec {
  std::string name = "";
  std::optional<std::string> heading = std::nullopt;
  std::optional<std::string> dataTypeName = std::nullopt;
  std::optional<std::int32_t> sqlType = std::nullopt;
  std::optional<std::string> targetKindName = std::nullopt;
  std::optional<std::string> formatName = std::nullopt;
  std::optional<std::uint16_t> precision = std::nullopt;
  std::optional<std::uint16_t> importance = std::nullopt;
  std::optional<double> exponent = std::nullopt;
  std::optional<std::int32_t> nullScore = std::nullopt;
  std::optional<std::uint8_t> displayFlags = std::nullopt;
  std::optional<std::int32_t> showTargetInput = std::nullopt;
  std::optional<std::int32_t> showImportanceInput = std::nullopt;
  std::optional<SCValue> minimum = std::nullopt;
  std::optional<SCValue> maximum = std::nullopt;
};

// The one column builder of the tests:
//   TestColumn({.name = "Price", .dataTypeName = "NUMERIC", .importance = 8})
std::unique_ptr<CZeltoColumn> TestColumn(const ColumnSpec& wanted);

// A searchable data column: name and heading `name`, the given data type, SQL type and target
// kind, importance 8, exponent 1 and null score 0.
std::unique_ptr<CZeltoColumn> SearchableColumn(const char* name, const char* dataType, int sqlType,
                                               const char* targetKind);

// Grades at `thresholds` (highest first), drawn with the symbols grade1.gif, grade2.gif, ...
CGrades TestGrades(std::initializer_list<std::uint16_t> thresholds);

// A font with every field set.
CSerialFont FullFont();

// A project of the newest versions with a rank column, the columns "Price" (numeric) and
// "Colour" (text, value map "colours.zlm"), two grades and a connection.
std::unique_ptr<CR7zeltoDoc> SampleProject();

}  // namespace zelto::testing
