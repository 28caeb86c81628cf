#include "tools/zelto_project/table_survey.h"

#include <cmath>
#include <map>
#include <utility>

#include "engine/db_statement.h"
#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "model/z_time.h"
#include "platform/ascii_text.h"

namespace zelto {

namespace {

// Distinct values of one column while the rows stream by.
struct Tally {
  std::map<double, std::uint64_t> numbers;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<ZTime, std::uint64_t>> times;
  std::map<std::string, std::uint64_t> texts;
};

void AddTime(Tally& tally, const ZTime& time) {
  auto& entry = tally.times[{time.day, time.seconds}];
  if (entry.second == 0) entry.first = time;
  ++entry.second;
}

std::string DriverComplaint(const DbConnection& connection) {
  std::string text = connection.lastMessage();
  if (!connection.lastSqlState().empty()) text += " (SQLSTATE " + connection.lastSqlState() + ")";
  return text.empty() ? "the driver gave no reason" : text;
}

}  // namespace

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

const ColumnSurvey* TableSurvey::find(std::string_view name) const {
  for (const ColumnSurvey& column : columns) {
    if (EqualsIgnoreCase(column.name, name)) return &column;
  }
  return nullptr;
}

bool SurveyTable(DbConnection& connection, std::string_view tableName, TableSurvey& survey,
                 std::string& error) {
  survey = TableSurvey();
  survey.tableName = std::string(tableName);
  survey.dbmsName = connection.dbmsName();
  DbStatement statement(connection);
  std::string sql = "SELECT * FROM " + QuoteIdentifier(tableName, connection.quoting());
  if (!statement.Allocate()) {
    error = "cannot make a statement: " + DriverComplaint(connection);
    return false;
  }
  if (!statement.ExecuteDirect(sql)) {
    error = "table " + std::string(tableName) + " cannot be read (" + sql +
            "): " + DriverComplaint(connection);
    return false;
  }
  if (!statement.BindColumns()) {
    error = "the columns of table " + std::string(tableName) +
            " cannot be described: " + DriverComplaint(connection);
    return false;
  }
  const int n = statement.columnCount();
  std::vector<Tally> tallies(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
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

  while (statement.Fetch()) {
    ++survey.rowCount;
    const unsigned char* row = statement.rowBuffer();
    for (int i = 0; i < n; ++i) {
      ColumnSurvey& column = survey.columns[static_cast<std::size_t>(i)];
      Tally& tally = tallies[static_cast<std::size_t>(i)];
      const DbColumn& c = statement.column(i);
      switch (column.columnClass) {
        case ColumnClass::kBinary:
        case ColumnClass::kUnsupported:
          break;
        case ColumnClass::kMemo: {
          auto text = statement.LongText(i);
          if (!text) {
            ++column.nullCount;
          } else {
            ++tally.texts[std::string(*text)];
          }
          break;
        }
        default: {
          if (DbRow::IsNull(row, c)) {
            ++column.nullCount;
            break;
          }
          if (column.columnClass == ColumnClass::kNumber) {
            auto number = DbRow::Number(row, c);
            if (!number || !std::isfinite(*number)) {
              ++column.nullCount;
            } else {
              ++tally.numbers[*number];
            }
          } else if (column.columnClass == ColumnClass::kDate) {
            DbDate d = DbRow::Date(row, c);
            AddTime(tally, ZTime::FromDateCell(d.year, d.month, d.day));
          } else if (column.columnClass == ColumnClass::kTime) {
            DbTime t = DbRow::Time(row, c);
            AddTime(tally, ZTime::FromTimeCell(t.hour, t.minute, t.second));
          } else if (column.columnClass == ColumnClass::kTimestamp) {
            DbTimestamp t = DbRow::Timestamp(row, c);
            AddTime(tally,
                    ZTime::FromTimestampCell(t.year, t.month, t.day, t.hour, t.minute, t.second));
          } else {
            ++tally.texts[std::string(DbRow::Text(row, c))];
          }
          break;
        }
      }
    }
  }
  if (statement.fetchFailed()) {
    error = "reading table " + std::string(tableName) + " failed after " +
            std::to_string(survey.rowCount) + " rows: " + DriverComplaint(connection);
    return false;
  }

  for (int i = 0; i < n; ++i) {
    ColumnSurvey& column = survey.columns[static_cast<std::size_t>(i)];
    Tally& tally = tallies[static_cast<std::size_t>(i)];
    for (const auto& [number, count] : tally.numbers) {
      column.runs.push_back(ValueRun{SCValue(number), count});
    }
    for (const auto& [key, entry] : tally.times) {
      column.runs.push_back(ValueRun{SCValue(entry.first), entry.second});
    }
    for (auto& [text, count] : tally.texts) column.runs.push_back(ValueRun{SCValue(text), count});
    if (!column.runs.empty()) {
      column.minimum = column.runs.front().value;
      column.maximum = column.runs.back().value;
    }
  }
  return true;
}

bool ConnectAndSurvey(std::string_view dsn, std::string_view userId, std::string_view password,
                      std::string_view tableName, TableSurvey& survey, std::string& error) {
  DbConnection connection;
  if (connection.Connect(dsn, userId, password) != EngineError::kNone) {
    error =
        "cannot connect to data source " + std::string(dsn) + ": " + DriverComplaint(connection);
    return false;
  }
  bool ok = SurveyTable(connection, tableName, survey, error);
  connection.Disconnect();
  return ok;
}

}  // namespace zelto
