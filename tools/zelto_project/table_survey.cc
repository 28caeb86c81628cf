/*
 * Asks a database what a table's columns hold and condenses the answer into a TableSurvey.
 * SurveyTable works in three stages: an empty select gives the column types, one counting
 * statement gives the row total and the non-null count of each searched column, and then each of
 * those that has values gets a statement of its own. Numbers, date-times and texts arrive as
 * groups and feed the histogram builders, while long texts arrive row by row and give only bounds.
 * The counts must come first, as the range builder and the progress meter are given them. Failures
 * travel up as false with a message in `error`.
 */
#include "tools/zelto_project/table_survey.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/db_statement.h"
#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "model/z_time.h"
#include "platform/ascii_text.h"
#include "tools/zelto_project/progress_meter.h"

namespace zelto {

namespace {

std::string DriverComplaint(const DbConnection& connection) {
  std::string text = connection.lastMessage();
  if (!connection.lastSqlState().empty()) text += " (SQLSTATE " + connection.lastSqlState() + ")";
  return text.empty() ? "the driver gave no reason" : text;
}

// The order of a column's values: numbers by value, date-times by day and clock, texts byte-wise.
bool Before(const SCValue& a, const SCValue& b) {
  // Only a's type is looked at, so both values must come from the same column.
  if (a.type == kTypeNumeric) return a.number < b.number;
  if (a.type == kTypeText) return a.text < b.text;
  if (a.time.day != b.time.day) return a.time.day < b.time.day;
  return a.time.seconds < b.time.seconds;
}

// Equality is derived from the order, so two date-times with the same day and seconds are the same
// value. A NaN would be neither before nor after any number and so equal to all of them; CellValue
// keeps such numbers out.
bool Same(const SCValue& a, const SCValue& b) { return !Before(a, b) && !Before(b, a); }

// A null bound means no value has been seen yet, so the first value becomes both minimum and
// maximum. With 5, 3, 9 the bounds go from 5..5 to 3..5 to 3..9.
void KeepBounds(ColumnSurvey& column, const SCValue& value) {
  if (column.minimum.isNull != 0 || Before(value, column.minimum)) column.minimum = value;
  if (column.maximum.isNull != 0 || Before(column.maximum, value)) column.maximum = value;
}

// The value of a grouped cell, typed as the engine types database cells; nothing for a number
// that is not finite (it counts as NULL).
std::optional<SCValue> CellValue(const unsigned char* row, const DbColumn& c, ColumnClass kind) {
  // The cell must not be NULL; SurveyGroups tests that before the call. Long texts do not come
  // through here, so the default case serves plain text columns.
  switch (kind) {
    case ColumnClass::kNumber: {
      std::optional<double> number = DbRow::Number(row, c);
      if (!number || !std::isfinite(*number)) return std::nullopt;
      return SCValue(*number);
    }
    case ColumnClass::kDate: {
      DbDate d = DbRow::Date(row, c);
      return SCValue(ZTime::FromDateCell(d.year, d.month, d.day));
    }
    case ColumnClass::kTime: {
      DbTime t = DbRow::Time(row, c);
      return SCValue(ZTime::FromTimeCell(t.hour, t.minute, t.second));
    }
    case ColumnClass::kTimestamp: {
      DbTimestamp t = DbRow::Timestamp(row, c);
      return SCValue(ZTime::FromTimestampCell(t.year, t.month, t.day, t.hour, t.minute, t.second));
    }
    default:
      return SCValue(std::string(DbRow::Text(row, c)));
  }
}

// One statement of the survey, with the message that names what it was for.
class SurveyStatement {
 public:
  // Keeps a reference to the connection, which must outlive this object.
  SurveyStatement(DbConnection& connection, std::string what)
      : connection_(connection), statement_(connection), what_(std::move(what)) {}

  // Allocates, executes and binds in that order, stopping at the first step that fails. The
  // message for a failed execute or bind includes the SQL text, so a refused statement can be
  // tried by hand.
  bool Run(const std::string& sql, bool bindValues, std::string& error) {
    if (!statement_.Allocate()) {
      error = "cannot make a statement: " + DriverComplaint(connection_);
      return false;
    }
    if (!statement_.ExecuteDirect(sql) || !statement_.BindColumns(bindValues)) {
      error = what_ + " cannot be read (" + sql + "): " + DriverComplaint(connection_);
      return false;
    }
    return true;
  }
  // False at the end; `error` is set when the end was a failure.
  bool Next(std::string& error) {
    // `error` is not cleared at a normal end. Callers tell the two ends apart by whether it is
    // empty, so it must be empty before the first call.
    if (statement_.Fetch()) return true;
    if (statement_.fetchFailed())
      error = "reading " + what_ + " failed: " + DriverComplaint(connection_);
    return false;
  }
  DbStatement& statement() { return statement_; }

 private:
  DbConnection& connection_;
  DbStatement statement_;
  std::string what_;
};

// A count that is NULL, negative or not a number becomes 0. The value passes through a double,
// which holds whole numbers exactly up to 9,007,199,254,740,992.
std::uint64_t CountIn(const unsigned char* row, const DbColumn& column) {
  std::optional<double> n = DbRow::Number(row, column);
  return n && *n > 0 ? static_cast<std::uint64_t>(*n) : 0;
}

// Decides both which COUNT terms go into the counting statement and which result cells are read
// back, so the two loops in SurveyTable must keep using this same test.
bool Searched(ColumnClass c) {
  return IsRangeClass(c) || c == ColumnClass::kText || c == ColumnClass::kMemo;
}

// Streams the groups of a range or text column into its bounds and histograms.
bool SurveyGroups(DbConnection& connection, const std::string& table, ColumnSurvey& column,
                  const SurveyOptions& options, std::string& error) {
  // `table` goes into the SQL as it is and must already be quoted; only the column name is quoted
  // here.
  const std::string quoted = QuoteIdentifier(column.name, connection.quoting());
  const bool range = IsRangeClass(column.columnClass);
  // A zipColumn function, when set, decides alone, and the name test applies only without one.
  // Range columns are never tallied as zip codes.
  const bool zip = !range && (options.zipColumn ? options.zipColumn(column.name)
                                                : LooksLikeZipName(column.name));
  SurveyStatement groups(connection, "column " + column.name + " of table " + table);
  // Only range columns are sorted, because merging equal neighbours and filling buckets from low
  // to high both need ascending order. Texts are ranked by frequency, so their groups may come in
  // any order.
  if (!groups.Run("SELECT " + quoted + ", COUNT(*) FROM " + table + " WHERE " + quoted +
                      " IS NOT NULL GROUP BY " + quoted + (range ? " ORDER BY " + quoted : ""),
                  true, error)) {
    return false;
  }
  // Placeholder kinds: whoever takes a histogram gives it the column's kind.
  RangeHistogramBuilder rangeBuilder(column.valueCount, column.sqlType, 0, options.rangeBuckets);
  ValueHistogramBuilder valueBuilder(column.sqlType, 0, options.valueBuckets);
  ZipCodeTally zipTally;
  // Distinct database values that are one value here (a fraction of a second, 1.0 and 1.00) are
  // one run: they come next to each other in order.
  SCValue pending;
  bool hasPending = false;
  std::uint64_t pendingCount = 0;
  std::uint64_t counted = 0;
  // Hands the finished run to the builder. It does nothing while no run is open, which makes the
  // call for the very first value harmless.
  auto flush = [&] {
    if (hasPending) rangeBuilder.Add(pending, pendingCount);
    hasPending = false;
  };
  DbStatement& statement = groups.statement();
  while (groups.Next(error)) {
    const unsigned char* row = statement.rowBuffer();
    const std::uint64_t count = CountIn(row, statement.column(1));
    // Advances before any group is skipped, since the stage's total also includes the numbers that
    // are dropped below.
    if (options.progress != nullptr) options.progress->Advance(count);
    if (DbRow::IsNull(row, statement.column(0))) continue;
    std::optional<SCValue> value = CellValue(row, statement.column(0), column.columnClass);
    if (!value) {
      // The database counted these rows as values, so they move to the NULL side here; valueCount
      // is corrected after the loop.
      column.nullCount += count;
      continue;
    }
    counted += count;
    // Must come before the value is moved into `pending`.
    KeepBounds(column, *value);
    if (range) {
      // Groups 1.0 with 3 rows, 1.00 with 2 and 2 with 4 give two runs: the second group raises
      // the pending count to 5, the third flushes (1, 5) and opens (2, 4), and the flush after the
      // loop adds that one.
      if (hasPending && Same(pending, *value)) {
        pendingCount += count;
      } else {
        flush();
        pending = std::move(*value);
        hasPending = true;
        pendingCount = count;
      }
      continue;
    }
    // A zip column feeds both the tally and the value builder, so either histogram is at hand
    // whichever target kind the project settles on.
    if (zip) zipTally.Add(value->text, count);
    valueBuilder.Add(*value, count);
  }
  if (!error.empty()) return false;
  // Replaces the database's count with the rows actually kept: of 100 values with 2 not finite, 98
  // remain and nullCount has grown by 2. If none remain, SurveyProblems reports the column as
  // holding only NULL values.
  column.valueCount = counted;
  if (range) {
    // The last run is still open when the rows end; without this call the highest value would be
    // missing from the histogram.
    flush();
    BuiltHistogram built = rangeBuilder.Finish();
    column.range = {std::shared_ptr<const CZHistogram>(std::move(built.histogram)), built.note};
    return true;
  }
  BuiltHistogram values = valueBuilder.Finish();
  column.values = {std::shared_ptr<const CZHistogram>(std::move(values.histogram)), values.note};
  if (zip) {
    // The tally can only be turned into buckets now, because the texts arrived unsorted.
    BuiltHistogram built =
        BuildRangeHistogram(zipTally.Runs(), column.sqlType, 0, options.rangeBuckets);
    column.zip = {std::shared_ptr<const CZHistogram>(std::move(built.histogram)), built.note};
    column.zipLeftOut = zipTally.leftOut();
  }
  return true;
}

// Streams a long-text column for its bounds.
bool SurveyLongTexts(DbConnection& connection, const std::string& table, ColumnSurvey& column,
                     const SurveyOptions& options, std::string& error) {
  const std::string quoted = QuoteIdentifier(column.name, connection.quoting());
  SurveyStatement texts(connection, "column " + column.name + " of table " + table);
  if (!texts.Run("SELECT " + quoted + " FROM " + table + " WHERE " + quoted + " IS NOT NULL", true,
                 error)) {
    return false;
  }
  // Each row counts as one step, matching the stage total, which is the column's non-null count. A
  // text that LongText does not return is left out of the bounds but stays in valueCount.
  while (texts.Next(error)) {
    if (options.progress != nullptr) options.progress->Advance(1);
    if (std::optional<std::string_view> text = texts.statement().LongText(0)) {
      KeepBounds(column, SCValue(std::string(*text)));
    }
  }
  return error.empty();
}

}  // namespace

// Matches anywhere in the name, so "ShipPostalCode" qualifies, but so does "Unzipped". The name is
// therefore only a hint, and the project design also looks at the values.
bool LooksLikeZipName(std::string_view name) {
  const std::string lower = ToLowerAscii(name);
  return lower.find("zip") != std::string::npos || lower.find("postcode") != std::string::npos ||
         lower.find("postal") != std::string::npos;
}

// Expects the mapped ODBC 2 code in sqlType, not the driver's reportedType. A code without a case
// becomes kUnsupported, which SurveyProblems then refuses.
ColumnClass ClassOfSqlType(std::int16_t sqlType) {
  using namespace sqltype;
  switch (sqlType) {
    case kNumeric:
    case kDecimal:
    case kInteger:
    case kSmallint:
    case kFloat:
    case kReal:
    case kDouble:
    case kBigint:
    case kTinyint:
    case kBit:
      return ColumnClass::kNumber;
    case kDate:
      return ColumnClass::kDate;
    case kTime:
      return ColumnClass::kTime;
    case kTimestamp:
      return ColumnClass::kTimestamp;
    case kChar:
    case kVarchar:
      return ColumnClass::kText;
    case kLongVarchar:
      return ColumnClass::kMemo;
    case kBinary:
    case kVarbinary:
    case kLongVarbinary:
      return ColumnClass::kBinary;
    default:
      return ColumnClass::kUnsupported;
  }
}

bool IsRangeClass(ColumnClass c) {
  return c == ColumnClass::kNumber || c == ColumnClass::kDate || c == ColumnClass::kTime ||
         c == ColumnClass::kTimestamp;
}

// The pointer leads into `columns` and is valid only while that vector lives unchanged. If two
// names differ only in case, the first one is returned.
const ColumnSurvey* TableSurvey::find(std::string_view name) const {
  for (const ColumnSurvey& column : columns) {
    if (EqualsIgnoreCase(column.name, name)) return &column;
  }
  return nullptr;
}

bool SurveyTable(DbConnection& connection, std::string_view tableName, const SurveyOptions& options,
                 TableSurvey& survey, std::string& error) {
  // Starts from a blank survey so that a reused object carries nothing over. After a failure it
  // holds whatever had been read by then and should not be used.
  survey = TableSurvey();
  survey.tableName = std::string(tableName);
  survey.dbmsName = connection.dbmsName();
  const std::string table = QuoteIdentifier(tableName, connection.quoting());
  ProgressMeter* progress = options.progress;

  // The columns, as the driver describes them.
  {
    // The scope destroys this statement before the next one is made; some ODBC drivers allow only
    // one active statement per connection.
    SurveyStatement describe(connection, "table " + std::string(tableName));
    // The condition is never true, so the driver describes the columns without sending a row.
    if (!describe.Run("SELECT * FROM " + table + " WHERE 1=0", true, error)) return false;
    DbStatement& statement = describe.statement();
    for (int i = 0; i < statement.columnCount(); ++i) {
      const DbColumn& c = statement.column(i);
      ColumnSurvey column;
      column.name = c.name;
      column.sqlType = c.sqlType;
      column.reportedType = c.reportedType;
      column.columnSize = c.columnSize;
      column.decimalDigits = c.decimalDigits;
      column.columnClass = ClassOfSqlType(c.sqlType);
      survey.columns.push_back(std::move(column));
    }
  }

  // The rows, and the values of every searched column.
  {
    if (progress != nullptr) progress->Stage("table " + survey.tableName + ": counting rows", 0);
    // COUNT(*) counts rows and COUNT(column) skips NULLs. For columns id, photo (binary) and name
    // the list is COUNT(*), COUNT(id), COUNT(name), so cell 0 is the row total, 1 belongs to id
    // and 2 to name.
    std::string sql = "SELECT COUNT(*)";
    for (const ColumnSurvey& column : survey.columns) {
      if (Searched(column.columnClass)) {
        sql += ", COUNT(" + QuoteIdentifier(column.name, connection.quoting()) + ")";
      }
    }
    SurveyStatement counts(connection, "table " + std::string(tableName));
    if (!counts.Run(sql + " FROM " + table, true, error)) return false;
    // An end without a failure leaves `error` empty, so a message is supplied here; false must not
    // come back without one.
    if (!counts.Next(error)) {
      if (error.empty()) error = "table " + std::string(tableName) + " gave no row count";
      return false;
    }
    DbStatement& statement = counts.statement();
    const unsigned char* row = statement.rowBuffer();
    survey.rowCount = CountIn(row, statement.column(0));
    // Moves on only for searched columns, in step with the list built above.
    int next = 1;
    for (ColumnSurvey& column : survey.columns) {
      if (!Searched(column.columnClass)) continue;
      column.valueCount = CountIn(row, statement.column(next++));
      // The smaller of the two is subtracted because the counts are unsigned: 12 values against 10
      // rows give 0 NULLs instead of wrapping to a huge number.
      column.nullCount = survey.rowCount - std::min(column.valueCount, survey.rowCount);
    }
  }

  for (ColumnSurvey& column : survey.columns) {
    // Columns with nothing to read keep null bounds and no histograms.
    if (!Searched(column.columnClass) || column.valueCount == 0) continue;
    if (progress != nullptr) {
      progress->Stage("table " + survey.tableName + ": column " + column.name, column.valueCount);
    }
    const bool ok = column.columnClass == ColumnClass::kMemo
                        ? SurveyLongTexts(connection, table, column, options, error)
                        : SurveyGroups(connection, table, column, options, error);
    if (!ok) return false;
  }
  if (progress != nullptr) progress->Finish("table " + survey.tableName);
  return true;
}

bool ConnectAndSurvey(std::string_view dsn, std::string_view userId, std::string_view password,
                      std::string_view tableName, const SurveyOptions& options, TableSurvey& survey,
                      std::string& error) {
  DbConnection connection;
  if (connection.Connect(dsn, userId, password) != EngineError::kNone) {
    error =
        "cannot connect to data source " + std::string(dsn) + ": " + DriverComplaint(connection);
    return false;
  }
  // The result is held so that the connection is closed after success and failure alike; the
  // message is already complete text by then.
  bool ok = SurveyTable(connection, tableName, options, survey, error);
  connection.Disconnect();
  return ok;
}

}  // namespace zelto
