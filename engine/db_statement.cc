/*
 * Runs SQL through one ODBC statement handle and lays each fetched row out in a single byte
 * buffer. The calls go in order: Allocate, then ExecuteDirect or ExecuteIndexList, or else
 * Prepare, BindTextParameter and Execute; after these, BindColumns plans the buffer and Fetch
 * fills it row by row. Values of fixed size and shorter texts land in slots of the buffer, while
 * long text and binary values are read from the driver when first asked for and held until the
 * next row. The DbRow functions read a buffer through a column's description alone, without the
 * statement. A generation number copied from the connection stops a statement from using a handle
 * whose connection has since been given up.
 */
#include "engine/db_statement.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "engine/cell_value.h"
#include "engine/sql_types.h"

namespace zelto {

// The driver writes its own date and time structures straight into the row's slots, and they are
// read back as these types, so the layouts must agree byte for byte.
static_assert(sizeof(DbDate) == sizeof(SQL_DATE_STRUCT));
static_assert(sizeof(DbTime) == sizeof(SQL_TIME_STRUCT));
static_assert(sizeof(DbTimestamp) == sizeof(SQL_TIMESTAMP_STRUCT));
static_assert(offsetof(DbTimestamp, fraction) == offsetof(SQL_TIMESTAMP_STRUCT, fraction));
static_assert(std::is_same_v<SQLLEN, long>);  // the length indicators of bound parameters

namespace {

// SQL_SUCCESS_WITH_INFO counts as success because a text cut to its slot is reported that way.
// SQL_NO_DATA does not, so callers that accept it test for it themselves.
bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Copies the bytes out instead of casting the pointer, since the row is a plain byte array. A slot
// smaller than T gives a zero value rather than reading into the neighbouring column: a double
// asked of a 4-byte slot is 0.0.
template <typename T>
T ReadSlot(const unsigned char* row, const DbColumn& column) {
  T value{};
  if (column.slotSize >= sizeof(T)) std::memcpy(&value, row + column.slotOffset, sizeof(T));
  return value;
}

// The indicator holds either the value's length in bytes or a negative ODBC code such as
// SQL_NULL_DATA.
SQLLEN ReadIndicator(const unsigned char* row, const DbColumn& column) {
  SQLLEN value = 0;
  std::memcpy(&value, row + column.indicatorOffset, sizeof value);
  return value;
}

// Needed for columns the driver does not bind: Fetch and Load set their indicators by hand, so
// that DbRow::IsNull works on them as on bound ones.
void WriteIndicator(unsigned char* row, const DbColumn& column, SQLLEN value) {
  std::memcpy(row + column.indicatorOffset, &value, sizeof value);
}

// Length of the longest prefix of text[0..length) that does not end inside a UTF-8 sequence.
// Bytes that are not UTF-8 at all are left alone.
std::size_t Utf8SafeLength(const char* text, std::size_t length) {
  // Steps back from the end to the lead byte of the last character, at most four bytes away. For
  // 'a' E2 82 the length is 3: 82 is a continuation byte, E2 at back = 1 needs 3 bytes but only 2
  // are there, so the result is 3 - 1 - 1 = 1 and just 'a' stays.
  for (std::size_t back = 0; back < 4 && back < length; ++back) {
    const unsigned char c = static_cast<unsigned char>(text[length - 1 - back]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: look further back
    std::size_t need = 1;
    if ((c & 0xE0) == 0xC0)
      need = 2;
    else if ((c & 0xF0) == 0xE0)
      need = 3;
    else if ((c & 0xF8) == 0xF0)
      need = 4;
    // back + 1 is the number of bytes present from the lead byte on; a complete character keeps
    // the whole length.
    return back + 1 < need ? length - 1 - back : length;
  }
  // Reached for an empty text or when no lead byte turned up within four bytes, which cannot be
  // UTF-8.
  return length;
}

// Rounds up to a multiple of 8, so that doubles, pointers and indicators in the row are aligned:
// 13 becomes 16, and 16 stays 16.
std::size_t AlignUp(std::size_t value) { return (value + 7) & ~static_cast<std::size_t>(7); }

// How a column of the given ODBC 2 type is bound: C type and slot size; C type 0 means not bound.
struct Binding {
  SQLSMALLINT cType;
  std::uint32_t slotSize;
  DbColumn::Storage storage;
};

// The C type chosen here decides what the slot's bytes mean, so the readers in DbRow must agree
// with it. The switch expects ODBC 2 type codes; BindColumns converts the driver's codes first.
Binding BindingFor(std::int16_t sqlType, std::uint64_t columnSize, std::int64_t octetLength,
                   bool isUnsigned) {
  using DbColumn::Storage::kBound;
  switch (sqlType) {
    case sqltype::kNumeric:
    case sqltype::kDecimal:
    case sqltype::kFloat:
    case sqltype::kDouble:
      return {SQL_C_DOUBLE, sizeof(double), kBound};
    case sqltype::kInteger:
      return {static_cast<SQLSMALLINT>(isUnsigned ? SQL_C_ULONG : SQL_C_SLONG),
              sizeof(std::int32_t), kBound};
    case sqltype::kSmallint:
      return {static_cast<SQLSMALLINT>(isUnsigned ? SQL_C_USHORT : SQL_C_SSHORT),
              sizeof(std::int16_t), kBound};
    case sqltype::kReal:
      return {SQL_C_FLOAT, sizeof(float), kBound};
    case sqltype::kBit:
      return {SQL_C_UTINYINT, sizeof(std::uint8_t), kBound};
    case sqltype::kTinyint:
      return {static_cast<SQLSMALLINT>(isUnsigned ? SQL_C_UTINYINT : SQL_C_STINYINT),
              sizeof(std::int8_t), kBound};
    case sqltype::kDate:
      return {SQL_C_TYPE_DATE, sizeof(DbDate), kBound};
    case sqltype::kTime:
      return {SQL_C_TYPE_TIME, sizeof(DbTime), kBound};
    case sqltype::kTimestamp:
      return {SQL_C_TYPE_TIMESTAMP, sizeof(DbTimestamp), kBound};
    // The slot has room for a pointer only. SetLongTextPointer may put one there; the text itself
    // is fetched by Load.
    case sqltype::kLongVarchar:
      return {0, sizeof(const char*), DbColumn::Storage::kLongText};
    // Binary values take no slot at all, just an indicator, and are always read by Load.
    case sqltype::kBinary:
    case sqltype::kVarbinary:
    case sqltype::kLongVarbinary:
      return {0, 0, DbColumn::Storage::kOnDemand};
    default: {
      // Text: SQL_CHAR, SQL_VARCHAR, SQL_BIGINT and any type without a binary form of its own.
      // Sizes count characters; a UTF-8 character takes up to 4 bytes. Drivers that know this
      // report the octet length (PostgreSQL); for the others (SQLite) it is assumed.
      std::uint64_t bytes = columnSize;
      // An octet length no larger than the character count tells nothing about multi-byte
      // characters, so the count is multiplied instead. For 20 characters, a reported 80 octets is
      // used as it is, while a reported 20 or 0 becomes 20 * 4 = 80.
      if (octetLength > 0 && static_cast<std::uint64_t>(octetLength) > bytes) {
        bytes = static_cast<std::uint64_t>(octetLength);
      } else {
        bytes *= 4;
      }
      // The longest 64-bit value in decimal, -9223372036854775808, has 20 characters.
      if (sqlType == sqltype::kBigint) bytes = std::max<std::uint64_t>(bytes, 20);
      // A size of 0 means the driver gave no useful length.
      if (bytes == 0) bytes = 255;
      // One byte more for the closing NUL. A value longer than the capped slot is cut by the
      // driver, and TrimTruncatedText then tidies its end.
      const std::uint64_t slot = std::min<std::uint64_t>(bytes + 1, DbStatement::kMaxTextSlot);
      return {SQL_C_CHAR, static_cast<std::uint32_t>(slot), kBound};
    }
  }
}

}  // namespace

namespace DbRow {

bool IsNull(const unsigned char* row, const DbColumn& column) {
  return ReadIndicator(row, column) == SQL_NULL_DATA;
}

// Gives an empty view for numbers, dates and times, whose slots hold binary forms and not
// characters. NULL is not checked here, so ask IsNull first. The view points into the row and
// lasts only as long as the row's contents do.
std::string_view Text(const unsigned char* row, const DbColumn& column) {
  if (column.storage != DbColumn::Storage::kBound || column.slotSize == 0) return {};
  const char* text = reinterpret_cast<const char*>(row + column.slotOffset);
  switch (CellKindOf(column.sqlType)) {
    case CellKind::kNumber:
    case CellKind::kDate:
    case CellKind::kTime:
    case CellKind::kTimestamp:
      return {};
    default:
      // Stops at the NUL the driver wrote, and never runs past the slot if there is none.
      return {text, strnlen(text, column.slotSize)};
  }
}

// These typed readers check neither the column's type nor its indicator. The caller picks the one
// that matches the binding and asks IsNull first.
std::int32_t Integer(const unsigned char* row, const DbColumn& column) {
  return ReadSlot<std::int32_t>(row, column);
}
std::int16_t Smallint(const unsigned char* row, const DbColumn& column) {
  return ReadSlot<std::int16_t>(row, column);
}
float Real(const unsigned char* row, const DbColumn& column) {
  return ReadSlot<float>(row, column);
}
double Double(const unsigned char* row, const DbColumn& column) {
  return ReadSlot<double>(row, column);
}
std::uint8_t Byte(const unsigned char* row, const DbColumn& column) {
  return ReadSlot<std::uint8_t>(row, column);
}
std::int8_t SignedByte(const unsigned char* row, const DbColumn& column) {
  return ReadSlot<std::int8_t>(row, column);
}
namespace {

// The slot as the unsigned or the signed integer of its size (each converted on its own: a
// conditional of both would convert the signed one to unsigned first).
template <typename Unsigned, typename Signed>
double IntegerSlot(const unsigned char* row, const DbColumn& column, bool isUnsigned) {
  // The same byte 0xFF is 255 read as unsigned and -1 read as signed.
  if (isUnsigned) return static_cast<double>(ReadSlot<Unsigned>(row, column));
  return static_cast<double>(ReadSlot<Signed>(row, column));
}

}  // namespace

// Covers the whole-number types bound in binary form. Other types give 0.0, among them BIGINT,
// which is bound as text.
double WholeNumber(const unsigned char* row, const DbColumn& column) {
  // A BIT is bound as an unsigned byte whatever isUnsigned says, so it is read as one.
  const bool plain = column.isUnsigned || column.sqlType == sqltype::kBit;
  switch (column.sqlType) {
    case sqltype::kBit:
    case sqltype::kTinyint:
      return IntegerSlot<std::uint8_t, std::int8_t>(row, column, plain);
    case sqltype::kSmallint:
      return IntegerSlot<std::uint16_t, std::int16_t>(row, column, plain);
    case sqltype::kInteger:
      return IntegerSlot<std::uint32_t, std::int32_t>(row, column, plain);
    default:
      return 0.0;
  }
}
DbDate Date(const unsigned char* row, const DbColumn& column) {
  return ReadSlot<DbDate>(row, column);
}
DbTime Time(const unsigned char* row, const DbColumn& column) {
  return ReadSlot<DbTime>(row, column);
}
DbTimestamp Timestamp(const unsigned char* row, const DbColumn& column) {
  return ReadSlot<DbTimestamp>(row, column);
}

// Values outside the row buffer give nothing here; this function has no statement to load them
// with.
std::optional<double> Number(const unsigned char* row, const DbColumn& column) {
  if (column.storage != DbColumn::Storage::kBound) return std::nullopt;
  return CellNumber(ReadCell(row, column));
}

const char* LongTextPointer(const unsigned char* row, const DbColumn& column) {
  if (column.storage != DbColumn::Storage::kLongText) return nullptr;
  return ReadSlot<const char*>(row, column);
}

// The row stores just the address and owns nothing, so the text must stay alive for as long as
// anyone reads it through this row.
void SetLongTextPointer(unsigned char* row, const DbColumn& column, const char* text) {
  if (column.storage != DbColumn::Storage::kLongText) return;
  std::memcpy(row + column.slotOffset, &text, sizeof text);
}

}  // namespace DbRow

DbStatement::DbStatement(DbConnection& connection) : connection_(connection) {}

// Closing goes through the connection, so the connection object must outlive the statement.
DbStatement::~DbStatement() { Close(); }

// Returns false so that callers can record an error and leave in one step. Later successes do not
// reset error_, so it has meaning only after a failure.
bool DbStatement::Fail(EngineError error) {
  error_ = error;
  return false;
}

// Closes the handle it had, so the same object can be allocated again, for example after a
// reconnect.
bool DbStatement::Allocate() {
  Close();
  if (!connection_.connected_ || connection_.dbc_ == nullptr) {
    return Fail(EngineError::kStatementSetup);
  }
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection_.dbc_), &stmt))) {
    // There is no statement handle to ask yet, so the diagnostics come from the connection handle.
    connection_.RecordFailure(SQL_HANDLE_DBC, connection_.dbc_);
    return Fail(EngineError::kStatementSetup);
  }
  stmt_ = stmt;
  // The connection raises its own number when it lets go of its handle. From then on the two
  // differ, and every use of this statement is refused instead of passing a dead handle to the
  // driver.
  generation_ = connection_.generation_;
  // KeepOnDisconnect keeps a connection only while this count is 0, so each increase must be
  // matched by the decrease in Close.
  ++connection_.openStatements_;
  connection_.SetQueryTimeout(stmt_);
  return true;
}

bool DbStatement::ExecuteDirect(std::string_view sql) {
  if (stmt_ == nullptr || generation_ != connection_.generation_)
    return Fail(EngineError::kExecute);
  SQLHSTMT stmt = static_cast<SQLHSTMT>(stmt_);
  // An open cursor would make the next execution fail, and the old column bindings still point
  // into the present row buffer, which BindColumns will replace.
  SQLFreeStmt(stmt, SQL_CLOSE);  // a statement run before on this handle
  SQLFreeStmt(stmt, SQL_UNBIND);
  columns_.clear();
  rowSize_ = 0;
  fetchFailed_ = false;
  // The copy goes along with failures recorded later, when the caller's text may be gone.
  sql_ = std::string(sql);
  // The length is passed explicitly, because a string_view need not end in a NUL.
  SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data())),
                               static_cast<SQLINTEGER>(sql.size()));
  // An UPDATE or DELETE that touches no row answers SQL_NO_DATA, which is no failure.
  if (rc == SQL_NO_DATA || Succeeded(rc)) return true;
  connection_.RecordFailure(SQL_HANDLE_STMT, stmt_, sql_);
  return Fail(EngineError::kExecute);
}

// The driver's catalog function opens a result set on this handle, which is then read with
// BindColumns and Fetch like that of a query.
bool DbStatement::ExecuteIndexList(std::string_view table) {
  if (stmt_ == nullptr || generation_ != connection_.generation_)
    return Fail(EngineError::kExecute);
  SQLHSTMT stmt = static_cast<SQLHSTMT>(stmt_);
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLFreeStmt(stmt, SQL_UNBIND);
  columns_.clear();
  rowSize_ = 0;
  fetchFailed_ = false;
  std::string name(table);  // NUL-terminated
  // Catalog and schema are left open. SQL_INDEX_ALL asks for non-unique indexes too, and SQL_QUICK
  // accepts missing or dated statistics so that the server need not work them out.
  SQLRETURN rc =
      SQLStatistics(stmt, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS,
                    SQL_INDEX_ALL, SQL_QUICK);
  if (Succeeded(rc)) return true;
  connection_.RecordFailure(SQL_HANDLE_STMT, stmt_);
  return Fail(EngineError::kExecute);
}

bool DbStatement::Prepare(std::string_view sql) {
  if (stmt_ == nullptr || generation_ != connection_.generation_)
    return Fail(EngineError::kExecute);
  SQLHSTMT stmt = static_cast<SQLHSTMT>(stmt_);
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLFreeStmt(stmt, SQL_UNBIND);
  // The driver still holds addresses inside parameters_, so it must forget them before the vector
  // of values is emptied below.
  SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  parameters_.clear();
  columns_.clear();
  rowSize_ = 0;
  fetchFailed_ = false;
  sql_ = std::string(sql);
  if (Succeeded(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data())),
                           static_cast<SQLINTEGER>(sql.size())))) {
    return true;
  }
  connection_.RecordFailure(SQL_HANDLE_STMT, stmt_, sql_);
  return Fail(EngineError::kExecute);
}

// Binds one parameter, counted from 1, as text that is converted to the given type. Call it after
// Prepare, which drops all earlier parameters.
bool DbStatement::BindTextParameter(int number, std::int16_t sqlType, std::uint32_t columnSize,
                                    std::int16_t decimalDigits, std::string_view text) {
  if (stmt_ == nullptr || generation_ != connection_.generation_ || number < 1) {
    return Fail(EngineError::kExecute);
  }
  // The environment speaks ODBC 3: dates and times are passed with their ODBC 3 codes.
  SQLSMALLINT parameterType = sqlType;
  if (sqlType == sqltype::kDate) parameterType = SQL_TYPE_DATE;
  if (sqlType == sqltype::kTime) parameterType = SQL_TYPE_TIME;
  if (sqlType == sqltype::kTimestamp) parameterType = SQL_TYPE_TIMESTAMP;
  // The driver keeps the addresses of this copy and of its length and reads them only at Execute,
  // so neither may move or change until then.
  auto& [value, length] = parameters_.emplace_back(std::string(text), 0L);
  length = static_cast<SQLLEN>(value.size());
  // With no declared size the text's own length serves, but at least 1: an empty text is declared
  // with size 1 and length 0.
  const SQLULEN size = columnSize != 0 ? columnSize : std::max<SQLULEN>(value.size(), 1);
  SQLRETURN rc = SQLBindParameter(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(number),
                                  SQL_PARAM_INPUT, SQL_C_CHAR, parameterType, size, decimalDigits,
                                  value.data(), length, &length);
  if (Succeeded(rc)) return true;
  connection_.RecordFailure(SQL_HANDLE_STMT, stmt_, sql_);
  return Fail(EngineError::kExecute);
}

// The prepared statement and its parameters stay in place. Prepare emptied the column list, so
// BindColumns must follow before rows are read.
bool DbStatement::Execute() {
  if (stmt_ == nullptr || generation_ != connection_.generation_)
    return Fail(EngineError::kExecute);
  fetchFailed_ = false;
  SQLRETURN rc = SQLExecute(static_cast<SQLHSTMT>(stmt_));
  if (rc == SQL_NO_DATA || Succeeded(rc)) return true;
  connection_.RecordFailure(SQL_HANDLE_STMT, stmt_, sql_);
  return Fail(EngineError::kExecute);
}

// Returns -1 on failure; 0 is a valid answer, given by statements that produce no result set.
int DbStatement::ColumnCount() {
  if (stmt_ == nullptr || generation_ != connection_.generation_) {
    Fail(EngineError::kResult);
    return -1;
  }
  SQLSMALLINT count = 0;
  if (!Succeeded(SQLNumResultCols(static_cast<SQLHSTMT>(stmt_), &count))) {
    connection_.RecordFailure(SQL_HANDLE_STMT, stmt_, sql_);
    Fail(EngineError::kResult);
    return -1;
  }
  return count;
}

// Works in two passes: the first describes each column and gives it a place, the second allocates
// the row and hands the addresses to the driver, which needs the total size to be known. With
// bindValues false nothing is bound and values come through Load.
bool DbStatement::BindColumns(bool bindValues) {
  const int count = ColumnCount();
  if (count < 0) return false;
  SQLHSTMT stmt = static_cast<SQLHSTMT>(stmt_);
  SQLFreeStmt(stmt, SQL_UNBIND);
  columns_.assign(static_cast<std::size_t>(count), DbColumn{});
  boundText_.clear();
  onDemand_.clear();
  loaded_.assign(columns_.size(), Loaded::kNo);
  values_.resize(columns_.size());

  std::vector<SQLSMALLINT> cTypes(columns_.size(), 0);
  // All indicators stand first, then the slots, each at a multiple of 8. With 8-byte indicators,
  // the columns INTEGER, DATE and DOUBLE have slots at 24, 32 and 40, and the row takes 48 bytes.
  std::size_t offset = AlignUp(columns_.size() * sizeof(SQLLEN));
  for (int i = 0; i < count; ++i) {
    DbColumn& column = columns_[static_cast<std::size_t>(i)];
    const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
    std::vector<SQLCHAR> name(256);
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLRETURN rc = SQLDescribeCol(stmt, number, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                  &nameLength, &type, &size, &digits, &nullable);
    // nameLength leaves out the NUL, so 255 still fits the 256 bytes, while 256 or more means the
    // name was cut and is asked for again with enough room.
    if (Succeeded(rc) && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
      name.resize(static_cast<std::size_t>(nameLength) + 1);
      rc = SQLDescribeCol(stmt, number, name.data(), static_cast<SQLSMALLINT>(name.size()),
                          &nameLength, &type, &size, &digits, &nullable);
    }
    if (!Succeeded(rc)) {
      connection_.RecordFailure(SQL_HANDLE_STMT, stmt_, sql_);
      return Fail(EngineError::kResult);
    }
    column.name = reinterpret_cast<const char*>(name.data());
    column.reportedType = type;
    column.sqlType = sqltype::ToOdbc2Type(type);
    column.columnSize = static_cast<std::uint32_t>(std::min<SQLULEN>(size, UINT32_MAX));
    column.decimalDigits = digits;

    // BIGINT needs no such question, since its sign is part of its text. A driver that cannot
    // answer leaves the column signed.
    if (sqltype::IsWholeNumberType(column.sqlType) && column.sqlType != sqltype::kBigint) {
      SQLLEN isUnsigned = SQL_FALSE;
      column.isUnsigned = Succeeded(SQLColAttribute(stmt, number, SQL_DESC_UNSIGNED, nullptr, 0,
                                                    nullptr, &isUnsigned)) &&
                          isUnsigned == SQL_TRUE;
    }
    SQLLEN octets = 0;
    Binding binding = BindingFor(column.sqlType, size, 0, column.isUnsigned);
    // Only text needs the octet length. If the driver does not give one, the first binding stands,
    // with its four bytes for each character.
    if (binding.cType == SQL_C_CHAR &&
        Succeeded(
            SQLColAttribute(stmt, number, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets))) {
      binding = BindingFor(column.sqlType, size, octets, column.isUnsigned);
    }
    column.storage = bindValues ? binding.storage : DbColumn::Storage::kOnDemand;
    // Long text keeps its own storage kind even when nothing is bound, because the long-text
    // pointer functions refuse any other kind.
    if (!bindValues && column.sqlType == sqltype::kLongVarchar) {
      column.storage = DbColumn::Storage::kLongText;
    }
    column.indicatorOffset =
        static_cast<std::uint32_t>(static_cast<std::size_t>(i) * sizeof(SQLLEN));
    column.slotOffset = static_cast<std::uint32_t>(offset);
    // The slot is reserved even for a column that stays unbound, so a column's place does not
    // depend on bindValues.
    column.slotSize = binding.slotSize;
    offset = AlignUp(offset + binding.slotSize);
    if (column.storage == DbColumn::Storage::kBound) {
      cTypes[static_cast<std::size_t>(i)] = binding.cType;
      // Only character slots can receive a cut text, so TrimTruncatedText looks at these alone.
      if (binding.cType == SQL_C_CHAR) boundText_.push_back(i);
    } else {
      onDemand_.push_back(i);
    }
  }
  rowSize_ = offset;
  // From the binding below until the next SQL_UNBIND the driver writes to this memory at each
  // fetch, so it must not be replaced in between.
  row_ = std::make_unique<unsigned char[]>(std::max<std::size_t>(rowSize_, 1));  // zeroed

  for (int i = 0; i < count; ++i) {
    const DbColumn& column = columns_[static_cast<std::size_t>(i)];
    if (column.storage != DbColumn::Storage::kBound) continue;
    SQLRETURN rc =
        SQLBindCol(stmt, static_cast<SQLUSMALLINT>(i + 1), cTypes[static_cast<std::size_t>(i)],
                   row_.get() + column.slotOffset, static_cast<SQLLEN>(column.slotSize),
                   reinterpret_cast<SQLLEN*>(row_.get() + column.indicatorOffset));
    if (!Succeeded(rc)) {
      connection_.RecordFailure(SQL_HANDLE_STMT, stmt_, sql_);
      return Fail(EngineError::kResult);
    }
  }
  return true;
}

// Returns false both at the end of the rows and on failure; fetchFailed_ tells the two apart.
bool DbStatement::Fetch() {
  fetchFailed_ = false;
  if (stmt_ == nullptr || generation_ != connection_.generation_) {
    fetchFailed_ = true;
    return Fail(EngineError::kResult);
  }
  SQLRETURN rc = SQLFetch(static_cast<SQLHSTMT>(stmt_));
  if (rc == SQL_NO_DATA) return false;
  if (!Succeeded(rc)) {
    connection_.RecordFailure(SQL_HANDLE_STMT, stmt_, sql_);
    fetchFailed_ = true;
    return Fail(EngineError::kResult);
  }
  // Values loaded for the previous row must not pass for this one's, so each is marked unread and
  // a NULL left in its indicator is cleared.
  for (int i : onDemand_) {
    loaded_[static_cast<std::size_t>(i)] = Loaded::kNo;
    WriteIndicator(row_.get(), columns_[static_cast<std::size_t>(i)], 0);
  }
  // A text value cut to its slot is reported with a warning; never leave half a character.
  if (rc == SQL_SUCCESS_WITH_INFO) TrimTruncatedText();
  return true;
}

void DbStatement::TrimTruncatedText() {
  for (int i : boundText_) {
    const DbColumn& column = columns_[static_cast<std::size_t>(i)];
    const SQLLEN indicator = ReadIndicator(row_.get(), column);
    // The indicator gives the full length before cutting. In an 81-byte slot, 80 fits beside the
    // NUL and 81 does not. SQL_NO_TOTAL is tested first because it is negative and would otherwise
    // look like a fit; NULL, negative too, is rightly passed over.
    if (indicator != SQL_NO_TOTAL && indicator < static_cast<SQLLEN>(column.slotSize)) continue;
    char* text = reinterpret_cast<char*>(row_.get() + column.slotOffset);
    const std::size_t length = strnlen(text, column.slotSize);
    // The cut leaves at least one byte of the slot for the NUL.
    text[Utf8SafeLength(text, std::min<std::size_t>(length, column.slotSize - 1))] = '\0';
  }
}

// Reads one value of the current row in pieces with SQLGetData and keeps it in values_. A repeated
// call for the same row answers from loaded_, failures included, as the driver does not hand out
// the same data twice. The form asked for first therefore holds until the next Fetch.
bool DbStatement::Load(int index, bool asBinary) {
  const std::size_t i = static_cast<std::size_t>(index);
  if (loaded_[i] != Loaded::kNo) return loaded_[i] != Loaded::kFailed;
  const DbColumn& column = columns_[i];
  std::string& value = values_[i];
  value.clear();
  const SQLSMALLINT cType = asBinary ? SQL_C_BINARY : SQL_C_CHAR;
  // Only text whose declared size exceeds kLongTextCut is shortened; binary values are read whole.
  const std::size_t limit =
      !asBinary && column.columnSize > kLongTextCut ? kLongTextCut : std::string::npos;
  char chunk[8192];
  const std::size_t capacity = asBinary ? sizeof chunk : sizeof chunk - 1;  // text ends in NUL
  bool cut = false;
  for (;;) {
    SQLLEN length = 0;
    SQLRETURN rc = SQLGetData(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(index + 1),
                              cType, chunk, sizeof chunk, &length);
    if (rc == SQL_NO_DATA) break;
    if (!Succeeded(rc)) {
      connection_.RecordFailure(SQL_HANDLE_STMT, stmt_, sql_);
      loaded_[i] = Loaded::kFailed;
      // Marked NULL so that whoever looks only at the row does not take a half-read value for a
      // real one.
      WriteIndicator(row_.get(), column, SQL_NULL_DATA);
      return Fail(EngineError::kResult);
    }
    if (length == SQL_NULL_DATA) {
      loaded_[i] = asBinary ? Loaded::kBinary : Loaded::kText;
      WriteIndicator(row_.get(), column, SQL_NULL_DATA);
      return true;
    }
    // A full chunk unless the driver says the rest fits.
    std::size_t got = capacity;
    // The length is what remained before this call. A text of 20000 bytes reports 20000, 11809 and
    // 3618, and so gives pieces of 8191, 8191 and 3618 bytes.
    if (length != SQL_NO_TOTAL && length >= 0 && static_cast<std::size_t>(length) <= capacity) {
      got = static_cast<std::size_t>(length);
    }
    if (limit != std::string::npos && value.size() + got >= limit) {
      value.append(chunk, limit - value.size());
      cut = true;
      break;
    }
    value.append(chunk, got);
    // SQL_SUCCESS marks the last piece; SQL_SUCCESS_WITH_INFO means that more follows.
    if (rc == SQL_SUCCESS) break;
  }
  // Pieces may split a character, but joining them mends that. Only a cut at the limit can leave
  // half a character at the end.
  if (cut) value.resize(Utf8SafeLength(value.data(), value.size()));
  loaded_[i] = asBinary ? Loaded::kBinary : Loaded::kText;
  WriteIndicator(row_.get(), column, static_cast<SQLLEN>(value.size()));
  return true;
}

// An index out of range counts as NULL. For a column that is not bound, the answer requires
// loading the value, which is then ready for LongText or BinaryValue.
bool DbStatement::IsNull(int index) {
  if (index < 0 || index >= columnCount()) return true;
  const DbColumn& c = column(index);
  if (c.storage == DbColumn::Storage::kBound) return DbRow::IsNull(row_.get(), c);
  if (stmt_ == nullptr) return true;
  // A value that cannot be read counts as NULL; error() tells why.
  if (!Load(index, sqltype::IsBinaryType(c.sqlType))) return true;
  return DbRow::IsNull(row_.get(), c);
}

std::optional<std::string_view> DbStatement::LongText(int index) { return Value(index, false); }

std::optional<std::string_view> DbStatement::BinaryValue(int index) { return Value(index, true); }

// The view points into the row buffer or into values_, so copy it before the next Fetch or
// BindColumns. For bound columns asBinary has no effect, and a number or date gives an empty view
// rather than nothing.
std::optional<std::string_view> DbStatement::Value(int index, bool asBinary) {
  if (index < 0 || index >= columnCount()) return std::nullopt;
  const DbColumn& c = column(index);
  if (c.storage == DbColumn::Storage::kBound) {
    if (DbRow::IsNull(row_.get(), c)) return std::nullopt;
    return DbRow::Text(row_.get(), c);
  }
  // Values outside the row need the open statement, even if loaded before; bound ones can still be
  // read after Close.
  if (stmt_ == nullptr || !Load(index, asBinary) || DbRow::IsNull(row_.get(), c)) {
    return std::nullopt;
  }
  return std::string_view(values_[static_cast<std::size_t>(index)]);
}

void DbStatement::Close() {
  if (stmt_ == nullptr) return;
  // A statement whose connection was closed died with it.
  if (generation_ == connection_.generation_ && connection_.dbc_ != nullptr) {
    SQLHSTMT stmt = static_cast<SQLHSTMT>(stmt_);
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // Lowered only for the connection that counted this statement. A new connection starts again
    // from 0, and a leftover statement must not push its count below that.
    --connection_.openStatements_;
  }
  stmt_ = nullptr;
}

}  // namespace zelto
