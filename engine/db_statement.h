// One statement on a DbConnection: SQL text executed directly, its result columns bound into one
// contiguous row buffer, and forward-only fetching.
//
// The row buffer holds, for the current row, every bound value at a fixed byte offset (the column's
// slot), plus a null indicator per column. Nothing in it points outside the block, so a caller may
// keep a row by copying the block whole (one memcpy of rowSize() bytes) and read the copy later
// with the DbRow functions below. What a slot holds depends on the column's SQL type (ODBC 2
// codes):
//
//   SQL_CHAR, SQL_VARCHAR, SQL_BIGINT, other types   NUL-terminated text (a BIGINT as decimal text)
//   SQL_NUMERIC, SQL_DECIMAL, SQL_FLOAT, SQL_DOUBLE  double
//   SQL_INTEGER                                      int32_t (uint32_t when unsigned)
//   SQL_SMALLINT                                     int16_t (uint16_t when unsigned)
//   SQL_REAL                                         float
//   SQL_TINYINT                                      int8_t (uint8_t when unsigned)
//   SQL_BIT                                          uint8_t
//   SQL_DATE, SQL_TIME, SQL_TIMESTAMP                DbDate, DbTime, DbTimestamp
//   SQL_LONGVARCHAR                                  not bound: a `const char*`, null in the bound
//                                                    row; whoever keeps a copy of the row stores a
//                                                    pointer to its own copy of LongText() there
//   SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY     not bound, empty slot; read with BinaryValue
//
// Typical use: Allocate, ExecuteDirect, BindColumns, then `while (Fetch()) { ... }`, Close. A
// statement with parameters: Allocate, Prepare, BindTextParameter per `?`, Execute, BindColumns.
// Every failing step records the driver's native error on the connection and sets error() to the
// EngineError of that step (1 allocation, 2 execution, 3 description/binding/fetching).
// A statement must not outlive its connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/db_connection.h"
#include "engine/engine_error.h"

namespace zelto {

// Same layout as the ODBC date, time and timestamp structures.
struct DbDate {
  std::int16_t year;
  std::uint16_t month;
  std::uint16_t day;
};
struct DbTime {
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
};
struct DbTimestamp {
  std::int16_t year;
  std::uint16_t month;
  std::uint16_t day;
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint32_t fraction;  // billionths of a second
};

// Where and how one result column is kept in the row buffer.
struct DbColumn {
  enum class Storage : std::uint8_t {
    kBound,     // the value is in the slot after each fetch
    kLongText,  // read on demand with LongText; the slot holds a `const char*`
    kOnDemand,  // read on demand with BinaryValue or LongText; the slot is empty
  };

  std::string name;                // as the driver describes it
  std::int16_t sqlType = 0;        // ODBC 2 code (engine/sql_types.h)
  std::int16_t reportedType = 0;   // the code the driver reported
  std::uint32_t columnSize = 0;    // precision / column size as described (0 when unknown)
  std::int16_t decimalDigits = 0;  // scale as described
  // SQL_DESC_UNSIGNED of a whole-number column: its slot holds the unsigned C type of its size.
  bool isUnsigned = false;
  Storage storage = Storage::kBound;
  std::uint32_t slotOffset = 0;       // byte offset of the slot in the row buffer
  std::uint32_t slotSize = 0;         // bytes of the slot (text slots include the NUL)
  std::uint32_t indicatorOffset = 0;  // byte offset of the column's null indicator
};

// Reading a row buffer: the statement's own or a copy of it. All reads copy out of the block, so a
// copy may sit at any alignment.
namespace DbRow {

// True when the value is NULL. For columns that are not bound, only meaningful in the statement's
// own buffer after DbStatement::IsNull, LongText or BinaryValue was called for the current row.
bool IsNull(const unsigned char* row, const DbColumn& column);

// The text of a text slot (up to its NUL); empty for slots that hold no text.
std::string_view Text(const unsigned char* row, const DbColumn& column);

std::int32_t Integer(const unsigned char* row, const DbColumn& column);    // SQL_INTEGER
std::int16_t Smallint(const unsigned char* row, const DbColumn& column);   // SQL_SMALLINT
float Real(const unsigned char* row, const DbColumn& column);              // SQL_REAL
double Double(const unsigned char* row, const DbColumn& column);           // NUMERIC..DOUBLE
std::uint8_t Byte(const unsigned char* row, const DbColumn& column);       // SQL_BIT, unsigned
std::int8_t SignedByte(const unsigned char* row, const DbColumn& column);  // SQL_TINYINT
// The whole number of a SQL_BIT, SQL_TINYINT, SQL_SMALLINT or SQL_INTEGER slot, read by the
// column's size and signedness.
double WholeNumber(const unsigned char* row, const DbColumn& column);
DbDate Date(const unsigned char* row, const DbColumn& column);            // SQL_DATE
DbTime Time(const unsigned char* row, const DbColumn& column);            // SQL_TIME
DbTimestamp Timestamp(const unsigned char* row, const DbColumn& column);  // SQL_TIMESTAMP

// The number in the slot, whatever numeric type the column has; for text slots (a BIGINT, or a
// computed COUNT that a driver reports as text) the text when it reads wholly as a decimal number
// (optional sign, digits, optional point and digits, optional exponent). Nothing for NULL, for
// other types and for text that is not a number.
std::optional<double> Number(const unsigned char* row, const DbColumn& column);

// The `const char*` kept in a long-text slot, and storing one there (in a copy of the row).
const char* LongTextPointer(const unsigned char* row, const DbColumn& column);
void SetLongTextPointer(unsigned char* row, const DbColumn& column, const char* text);

}  // namespace DbRow

class DbStatement {
 public:
  // Long text values are cut to this many bytes when the column's declared size is larger.
  static constexpr std::size_t kLongTextCut = 32767;
  // Largest text slot in bytes, NUL included; longer values are cut to fit.
  static constexpr std::uint32_t kMaxTextSlot = 8192;

  explicit DbStatement(DbConnection& connection);
  ~DbStatement();  // Close()

  DbStatement(const DbStatement&) = delete;
  DbStatement& operator=(const DbStatement&) = delete;

  // Allocates the statement handle. Fails (kStatementSetup) when the connection is not connected
  // or the driver refuses.
  bool Allocate();

  // Executes the SQL text directly (no prepare step, no parameters). Fails with kExecute. A
  // statement that succeeds without a result (an UPDATE that touched no row) is a success.
  bool ExecuteDirect(std::string_view sql);

  // The driver's list of the indexes of `table` (ODBC SQLStatistics, every index, statistics as
  // the driver has them at hand) as the result to bind and fetch: column 8 is a column's position
  // in its index (NULL for a row of statistics), column 9 the column's name. Fails with kExecute.
  bool ExecuteIndexList(std::string_view table);

  // Prepares the SQL text for Execute. The result columns of a prepared statement can be
  // described and bound (ColumnCount, BindColumns) before it runs. Fails with kExecute.
  bool Prepare(std::string_view sql);

  // Binds `text` as the value of parameter `number` (1-based) of the prepared statement: the text
  // goes to the driver as a value, which converts it to a parameter of `sqlType` (ODBC 2 code)
  // with the given column size and decimal digits (0 takes the text's length). The statement
  // keeps its own copy of the text. Fails with kExecute.
  bool BindTextParameter(int number, std::int16_t sqlType, std::uint32_t columnSize,
                         std::int16_t decimalDigits, std::string_view text);

  // Runs the prepared statement with its bound parameters. Fails with kExecute.
  bool Execute();

  // Number of result columns of the executed statement; -1 on failure (kResult).
  int ColumnCount();

  // Describes every result column and binds it into the row buffer. With bindValues false nothing
  // is bound and every column is read on demand (BinaryValue, LongText); the Binary command reads
  // pictures this way whatever type the driver reports. Fails with kResult.
  bool BindColumns(bool bindValues = true);

  // After BindColumns.
  const std::vector<DbColumn>& columns() const { return columns_; }
  int columnCount() const { return static_cast<int>(columns_.size()); }
  const DbColumn& column(int index) const { return columns_[static_cast<std::size_t>(index)]; }
  std::int16_t SqlType(int index) const { return column(index).sqlType; }
  std::uint32_t ColumnSize(int index) const { return column(index).columnSize; }
  std::uint32_t SlotOffset(int index) const { return column(index).slotOffset; }
  const unsigned char* rowBuffer() const { return row_.get(); }
  std::size_t rowSize() const { return rowSize_; }

  // Fetches the next row into the row buffer. False at the end of the result and on failure; the
  // two are told apart by fetchFailed() (failure: kResult, native error recorded).
  bool Fetch();
  bool fetchFailed() const { return fetchFailed_; }

  // True when column `index` (0-based) of the current row is NULL. For a column that is not bound
  // this reads the value (as LongText or BinaryValue would) the first time it is asked.
  bool IsNull(int index);

  // The whole text of column `index` in the current row, or nothing for NULL (and on failure:
  // kResult). When the declared column size exceeds kLongTextCut the text is cut to its first
  // kLongTextCut bytes (never inside a UTF-8 sequence). The view stays valid until the next Fetch,
  // Close, or read of the same column.
  std::optional<std::string_view> LongText(int index);

  // The bytes of a column that is not bound, or nothing for NULL (and on failure: kResult). A value
  // that was already read as text is returned as that text.
  std::optional<std::string_view> BinaryValue(int index);

  // Closes the cursor and frees the statement. Safe to call more than once.
  void Close();

  bool allocated() const { return stmt_ != nullptr; }
  DbConnection& connection() const { return connection_; }
  // The EngineError of the most recent failed step; kNone while nothing failed.
  EngineError error() const { return error_; }

 private:
  enum class Loaded : std::uint8_t { kNo, kText, kBinary, kFailed };
  bool Fail(EngineError error);
  bool Load(int index, bool asBinary);
  // LongText (asBinary false) and BinaryValue (true): a bound column's text, else the value read
  // on demand in that form.
  std::optional<std::string_view> Value(int index, bool asBinary);
  void TrimTruncatedText();

  DbConnection& connection_;
  void* stmt_ = nullptr;  // SQLHSTMT
  std::uint64_t generation_ = 0;
  EngineError error_ = EngineError::kNone;
  bool fetchFailed_ = false;
  std::string sql_;  // the statement last executed or prepared, for the error log

  std::vector<DbColumn> columns_;
  std::unique_ptr<unsigned char[]> row_;
  std::size_t rowSize_ = 0;
  std::vector<int> boundText_;       // bound text columns, checked for cut-off values after a fetch
  std::vector<int> onDemand_;        // columns that are not bound
  std::vector<Loaded> loaded_;       // per column: what was read on demand for the current row
  std::vector<std::string> values_;  // per column: the value read on demand (capacity reused)
  // Texts of bound parameters with their length indicators; a deque keeps their addresses.
  std::deque<std::pair<std::string, long>> parameters_;
};

}  // namespace zelto
