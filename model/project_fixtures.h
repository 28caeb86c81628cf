// Test fixtures for project files: records filled with distinctive values in every stored field,
// and a small project (rank column plus data columns, grades, connection) to write and read back.
#pragma once

#include <memory>
#include <string>

#include "model/zelto_column.h"
#include "model/zelto_doc.h"

namespace zelto::testing {

// A column whose every stored field differs from a new column's default.
std::shared_ptr<CZeltoColumn> FullColumn(std::uint16_t version = CZeltoColumn::kNewestVersion);

// A searchable data column: name and heading `name`, the given data type, SQL type and target
// kind, importance 8, exponent 1 and null score 0.
std::unique_ptr<CZeltoColumn> SearchableColumn(const char* name, const char* dataType, int sqlType,
                                               const char* targetKind);

// A font with every field set.
CSerialFont FullFont();

// A project of the newest versions with a rank column, the columns "Price" (numeric) and
// "Colour" (text, value map "colours.zlm"), two grades and a connection.
std::unique_ptr<CR7zeltoDoc> SampleProject();

}  // namespace zelto::testing
