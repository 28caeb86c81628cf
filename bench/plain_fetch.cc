// zelto-bench-fetch: the floor for the search server's full scan. Connects to a data source,
// executes one statement, binds every result column to a buffer of its own C type and fetches every
// row; nothing else. The same program runs the hand-written SQL ranking.
//
//   zelto-bench-fetch --dsn DSN [--user U] [--password P] (--sql TEXT | --sql-file FILE)
//                     [--print N]
//
// Writes "rows <count>" and, with --print, the first N rows as tab-separated texts. Exit code 1
// when the connection, the statement or a fetch fails (the driver's message on standard error).
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace {

// Reads only the first diagnostic record. Call it straight after the failing call, because the
// next ODBC call on the same handle clears its records. The zeroed buffers print as empty texts
// when there is no record.
void Complain(const char* step, SQLSMALLINT handleType, SQLHANDLE handle) {
  SQLCHAR state[8] = {0};
  SQLCHAR message[1024] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length);
  std::fprintf(stderr, "zelto-bench-fetch: %s failed: %s %s\n", step, state, message);
}

// One result column and the memory the driver writes it to. After SQLBindCol the driver holds the
// addresses of the buffer's bytes and of indicator, so a bound Column must be neither moved nor
// resized.
struct Column {
  SQLSMALLINT sqlType = 0;
  SQLSMALLINT cType = SQL_C_CHAR;
  std::vector<char> buffer;
  SQLLEN indicator = 0;
};

// The C type and buffer size a column is bound with, by its reported SQL type.
void ChooseBinding(Column& c, SQLULEN size) {
  // Types without a case, SQL_BIGINT among them, are fetched as text. The paired date and time
  // labels accept both the ODBC 3 and the older ODBC 2 type codes.
  switch (c.sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
      c.cType = SQL_C_SLONG;
      c.buffer.resize(sizeof(SQLINTEGER));
      break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      c.cType = SQL_C_DOUBLE;
      c.buffer.resize(sizeof(double));
      break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      c.cType = SQL_C_TYPE_DATE;
      c.buffer.resize(sizeof(SQL_DATE_STRUCT));
      break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      c.cType = SQL_C_TYPE_TIME;
      c.buffer.resize(sizeof(SQL_TIME_STRUCT));
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      c.cType = SQL_C_TYPE_TIMESTAMP;
      c.buffer.resize(sizeof(SQL_TIMESTAMP_STRUCT));
      break;
    default: {
      c.cType = SQL_C_CHAR;
      // Allows four bytes a character, enough for UTF-8, plus the terminating zero: VARCHAR(40)
      // gets 161 bytes. Size 0 means the driver does not know the length; that and sizes above
      // 2047 get a fixed 8192 bytes, and a longer value is cut to fit.
      std::size_t bytes = size == 0 || size > 2047 ? 8192 : size * 4 + 1;
      c.buffer.resize(bytes);
    }
  }
}

std::string CellText(const Column& c) {
  // Must be tested first, because for a NULL the buffer holds no value of this row.
  if (c.indicator == SQL_NULL_DATA) return "<NULL>";
  char text[64];
  switch (c.cType) {
    case SQL_C_SLONG: {
      SQLINTEGER v;
      // The buffer is plain bytes, so the value is copied out rather than read through a cast
      // pointer.
      std::memcpy(&v, c.buffer.data(), sizeof v);
      return std::to_string(v);
    }
    case SQL_C_DOUBLE: {
      double v;
      std::memcpy(&v, c.buffer.data(), sizeof v);
      std::snprintf(text, sizeof text, "%.10g", v);
      return text;
    }
    case SQL_C_TYPE_DATE: {
      SQL_DATE_STRUCT d;
      std::memcpy(&d, c.buffer.data(), sizeof d);
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", d.year, d.month, d.day);
      return text;
    }
    case SQL_C_CHAR:
      return std::string(c.buffer.data());
    // Times and timestamps are bound and fetched like the rest but print as a question mark.
    default:
      return "?";
  }
}

int Usage(const char* problem) {
  std::fprintf(stderr,
               "zelto-bench-fetch: %s\nusage: zelto-bench-fetch --dsn DSN [--user U] "
               "[--password P] (--sql TEXT | --sql-file FILE) [--print N]\n",
               problem);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dsn, user, password, sql;
  long printRows = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Every option takes a value, so arguments are read in pairs and an option at the end is an
    // error.
    if (i + 1 >= argc) return Usage(("incomplete argument " + a).c_str());
    std::string value = argv[++i];
    if (a == "--dsn") {
      dsn = value;
    } else if (a == "--user") {
      user = value;
    } else if (a == "--password") {
      password = value;
    } else if (a == "--sql") {
      sql = value;
    } else if (a == "--sql-file") {
      std::optional<std::string> text = zelto::fs::ReadFile(value);
      if (!text) return Usage(("cannot read " + value).c_str());
      sql = *text;
    } else if (a == "--print") {
      printRows = std::atol(value.c_str());
    } else {
      return Usage(("unknown argument " + a).c_str());
    }
  }
  // User and password may stay empty; they are then passed to SQLConnect as empty strings.
  if (dsn.empty() || sql.empty()) return Usage("--dsn and a statement are needed");

  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The ODBC version has to be set before a connection handle can be allocated from the
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  // The same cursor setting as the search server's connection.
  SQLSetConnectAttr(dbc, SQL_ATTR_ODBC_CURSORS, reinterpret_cast<SQLPOINTER>(SQL_CUR_USE_DRIVER),
                    0);
  // The cursor attribute above only counts if it is set before this call.
  SQLRETURN rc = SQLConnect(dbc, (SQLCHAR*)dsn.c_str(), SQL_NTS, (SQLCHAR*)user.c_str(), SQL_NTS,
                            (SQLCHAR*)password.c_str(), SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) {
    Complain("connect", SQL_HANDLE_DBC, dbc);
    return 1;
  }
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  rc = SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS);
  // SQL_NO_DATA is how ODBC 3 reports an UPDATE or DELETE that touched no rows, so it is not
  // treated as a failed statement.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    Complain("execute", SQL_HANDLE_STMT, stmt);
    return 1;
  }
  SQLSMALLINT count = 0;
  SQLNumResultCols(stmt, &count);
  // Sized once, before any binding: if the vector grew later, its elements would move and the
  // driver would write indicators to freed memory.
  std::vector<Column> columns(static_cast<std::size_t>(count));
  for (SQLSMALLINT i = 0; i < count; ++i) {
    Column& c = columns[static_cast<std::size_t>(i)];
    SQLCHAR name[256];
    SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    // ODBC numbers result columns from 1, hence i + 1 here and in the binding.
    SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLength,
                   &c.sqlType, &size, &digits, &nullable);
    ChooseBinding(c, size);
    if (!SQL_SUCCEEDED(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(i + 1), c.cType, c.buffer.data(),
                                  static_cast<SQLLEN>(c.buffer.size()), &c.indicator))) {
      Complain("bind", SQL_HANDLE_STMT, stmt);
      return 1;
    }
  }
  long rows = 0;
  std::string printed;
  while (true) {
    // Each fetch overwrites the bound buffers with the next row, so CellText has to copy what is
    // printed before the loop comes round.
    rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      Complain("fetch", SQL_HANDLE_STMT, stmt);
      return 1;
    }
    ++rows;
    // The texts are collected and written at the end, which puts the row count first and leaves
    // standard output empty when a fetch fails.
    if (rows <= printRows) {
      for (const Column& c : columns) printed += CellText(c) + "\t";
      printed += "\n";
    }
  }
  // Handles go in reverse order of allocation, and the connection must be closed before its handle
  // can be freed.
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  std::printf("rows %ld\n%s", rows, printed.c_str());
  return 0;
}
