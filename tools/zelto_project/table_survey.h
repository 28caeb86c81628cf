// What the designer tools learn about a table from its data source: every column with the type the
// driver reports (mapped to the ODBC 2 codes the engine uses), and for the columns that can be
// searched their distinct values with row counts, their smallest and largest values and their NULL
// count. One pass of SELECT * reads it all; the values are kept in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_connection.h"
#include "model/sc_value.h"
#include "tools/zelto_project/histogram_builder.h"

namespace zelto {

// How a column's values are searched, by its ODBC 2 type code.
enum class ColumnClass {
  kNumber,     // SQL_NUMERIC .. SQL_DOUBLE, SQL_BIGINT, SQL_TINYINT, SQL_BIT
  kDate,       // SQL_DATE
  kTime,       // SQL_TIME
  kTimestamp,  // SQL_TIMESTAMP
  kText,       // SQL_CHAR, SQL_VARCHAR
  kMemo,       // SQL_LONGVARCHAR
  kBinary,     // SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY: shown through pictures, not searched
  kUnsupported,  // any other code: the engine can neither search nor show it
};
ColumnClass ClassOfSqlType(std::int16_t sqlType);
bool IsRangeClass(ColumnClass c);  // numbers, dates, times, timestamps

struct ColumnSurvey {
  std::string name;
  std::int16_t sqlType = 0;       // ODBC 2 code
  std::int16_t reportedType = 0;  // as the driver reported it
  std::uint32_t columnSize = 0;
  std::int16_t decimalDigits = 0;
  ColumnClass columnClass = ColumnClass::kUnsupported;
  std::uint64_t nullCount = 0;
  // Distinct non-NULL values in ascending order (numbers by value, date-times by day and then
  // clock time, texts byte-wise) with their row counts; empty for binary and unsupported columns.
  // Values are typed as the engine types database cells: numbers 0, date-times 1, texts 4.
  std::vector<ValueRun> runs;
  SCValue minimum;  // null when the column holds no value
  SCValue maximum;
};

struct TableSurvey {
  std::string tableName;
  std::string dbmsName;
  std::uint64_t rowCount = 0;
  std::vector<ColumnSurvey> columns;

  // The column named `name`, compared without regard to case; null when there is none.
  const ColumnSurvey* find(std::string_view name) const;
};

// Reads the whole table through `connection` (connected). False with a message naming the table
// and the driver's complaint when the statement fails (a missing table among others).
bool SurveyTable(DbConnection& connection, std::string_view tableName, TableSurvey& survey,
                 std::string& error);

// Connects to `dsn` and surveys the table. The message names the data source when the connection
// is refused.
bool ConnectAndSurvey(std::string_view dsn, std::string_view userId, std::string_view password,
                      std::string_view tableName, TableSurvey& survey, std::string& error);

}  // namespace zelto
