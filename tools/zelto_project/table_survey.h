// What the designer tools learn about a table from its data source: every column with the type the
// driver reports (mapped to the ODBC 2 codes the engine uses), and for the columns that can be
// searched their NULL count, their smallest and largest values and their histograms. The database
// does the counting: one statement counts the rows and the values of every column, then one
// statement per column groups its values (`GROUP BY`, ordered for range columns), and the
// histograms are built while those groups stream by. Memory holds the histograms, never the
// table: a column of a million distinct values costs no more than one of ten.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_connection.h"
#include "model/histogram.h"
#include "model/sc_value.h"
#include "tools/zelto_project/histogram_builder.h"

namespace zelto {

class ProgressMeter;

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

// A histogram the survey built, shared by the copies of the survey; its buckets' kindCode is a
// placeholder that the project's target kind replaces (CopyWithKind).
struct SurveyedHistogram {
  std::shared_ptr<const CZHistogram> histogram;
  std::string note;  // as BuiltHistogram's
};

struct ColumnSurvey {
  std::string name;
  std::int16_t sqlType = 0;       // ODBC 2 code
  std::int16_t reportedType = 0;  // as the driver reported it
  std::uint32_t columnSize = 0;
  std::int16_t decimalDigits = 0;
  ColumnClass columnClass = ColumnClass::kUnsupported;
  std::uint64_t nullCount = 0;   // NULL cells (and numbers that are not finite)
  std::uint64_t valueCount = 0;  // the other cells; 0 for binary and unsupported columns
  // Typed as the engine types database cells: numbers 0, date-times 1, texts 4. Numbers by value,
  // date-times by day and then clock time, texts byte-wise. Null when the column holds no value.
  SCValue minimum;
  SCValue maximum;
  SurveyedHistogram range;       // range classes: buckets over the values in ascending order
  SurveyedHistogram values;      // text: the most frequent values
  SurveyedHistogram zip;         // text asked as zip codes: buckets over the texts' leading numbers
  std::uint64_t zipLeftOut = 0;  // rows of such a column whose text starts with no number
};

struct TableSurvey {
  std::string tableName;
  std::string dbmsName;
  std::uint64_t rowCount = 0;
  std::vector<ColumnSurvey> columns;

  // The column named `name`, compared without regard to case; null when there is none.
  const ColumnSurvey* find(std::string_view name) const;
};

// What a survey builds besides the counts: the sizes of its histograms, which text columns get
// zip-code buckets, and where its progress goes.
struct SurveyOptions {
  std::size_t rangeBuckets = kDefaultRangeBuckets;
  std::size_t valueBuckets = kDefaultValueBuckets;
  // Text columns that get zip-code buckets; unset: those named like zip codes (LooksLikeZipName).
  std::function<bool(const std::string& name)> zipColumn;
  ProgressMeter* progress = nullptr;
};

// Whether a column's name says it holds zip codes ("zip", "postcode", "postal", any case).
bool LooksLikeZipName(std::string_view name);

// Reads the table through `connection` (connected). False with a message naming the table or
// column and the driver's complaint when a statement fails (a missing table among others).
bool SurveyTable(DbConnection& connection, std::string_view tableName, const SurveyOptions& options,
                 TableSurvey& survey, std::string& error);

// Connects to `dsn` and surveys the table. The message names the data source when the connection
// is refused.
bool ConnectAndSurvey(std::string_view dsn, std::string_view userId, std::string_view password,
                      std::string_view tableName, const SurveyOptions& options, TableSurvey& survey,
                      std::string& error);

}  // namespace zelto
