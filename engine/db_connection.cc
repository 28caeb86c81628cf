/*
 * Opens an ODBC connection, prepares its session and records the driver's diagnostics when a call
 * fails. Connect splits the setting into names and hands them to ConnectTo, which takes a kept
 * connection or connects a handle through ConnectHandle. A fresh connection is then asked for its
 * database name, because the quoting and the session settings are chosen by it. dbc_ can hold a
 * handle that is not connected, so connected_ tells whether there is a session to end.
 */
#include "engine/db_connection.h"

#include <sql.h>

#include <sqlext.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/data_source_list.h"
#include "platform/ascii_text.h"
#include "platform/diagnostics.h"

namespace zelto {

namespace {

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

}  // namespace

// With the quote character ", the name a"b becomes "a""b"; in brackets the name is copied as it
// is. The reserve covers the two delimiters, and doubled characters may make the text grow beyond
// it.
std::string IdentifierQuoting::Quote(std::string_view name) const {
  std::string out;
  out.reserve(name.size() + 2);
  out += open();
  for (char c : name) {
    out += c;
    if (!bracketsAccepted && c == quoteChar) out += c;
  }
  out += close();
  return out;
}

DbConnection::DbConnection() {
  if (kept::Keeping()) {
    env_ = kept::SharedEnvironment();
    sharedEnvironment_ = true;
    return;
  }
  SQLHENV env = SQL_NULL_HENV;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return;
  // ODBC wants the version declared before a connection handle is allocated from the environment.
  // If this fails, env_ stays null, which is how Connect learns of it.
  if (!Succeeded(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                               reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)),
                               0))) {
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return;
  }
  env_ = env;
}

DbConnection::~DbConnection() {
  // The connection goes first: ODBC does not free an environment that still has connection
  // handles.
  Disconnect();
  if (env_ != nullptr && !sharedEnvironment_)
    SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
}

EngineError DbConnection::Connect(std::string_view dsn, std::string_view userId,
                                  std::string_view password) {
  if (connected_) return EngineError::kAlreadyConnected;
  if (env_ == nullptr) return EngineError::kConnect;
  const std::vector<std::string> names = DataSourceList(dsn);
  // A single name gets the configured time-out unchanged, without the whole-second rounding that
  // the list below applies.
  if (names.size() == 1) return ConnectTo(names.front(), userId, password, timeouts_.loginSeconds);
  // The list shares one login time-out: each data source may wait what the ones before it left.
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& name : names) {
    int loginSeconds = timeouts_.loginSeconds;
    // A time-out of zero or less sets no shared limit, so every name is then tried with that same
    // value.
    if (loginSeconds > 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      // The remainder is rounded down to whole seconds. With a limit of 10 and 3200 ms spent, 6800
      // / 1000 gives 6; with 9100 ms spent it gives 0 and the loop stops. It must not go on with
      // 0, since the driver would take that as no limit. The LL factor keeps the product out of
      // int range trouble.
      loginSeconds = static_cast<int>((loginSeconds * 1000LL - spent.count()) / 1000);
      if (loginSeconds < 1) break;
    }
    if (ConnectTo(name, userId, password, loginSeconds) == EngineError::kNone) {
      return EngineError::kNone;
    }
  }
  return EngineError::kConnect;
}

EngineError DbConnection::ConnectTo(const std::string& dsn, std::string_view userId,
                                    std::string_view password, int loginSeconds) {
  if (TakeKept(dsn, userId, password)) return EngineError::kNone;
  // A handle left by a refused attempt is used again, so the next name of a list normally
  // allocates nothing. Its attributes below are set anew each time, because the login time-out
  // shrinks from name to name.
  if (dbc_ == nullptr) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, static_cast<SQLHENV>(env_), &dbc))) {
      RecordFailure(SQL_HANDLE_ENV, env_);
      return EngineError::kConnect;
    }
    dbc_ = dbc;
    // The cursor library is never wanted: the engine only reads forward.
    if (!Succeeded(SQLSetConnectAttr(dbc, SQL_ATTR_ODBC_CURSORS,
                                     reinterpret_cast<SQLPOINTER>(SQL_CUR_USE_DRIVER),
                                     SQL_IS_UINTEGER))) {
      RecordFailure(SQL_HANDLE_DBC, dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      dbc_ = nullptr;
      return EngineError::kConnect;
    }
  }
  // A driver that cannot give read-only access still connects: the session setting covers it.
  SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_ACCESS_MODE,
                    reinterpret_cast<SQLPOINTER>(
                        static_cast<SQLULEN>(readOnly_ ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE)),
                    SQL_IS_UINTEGER);
  // A driver that cannot set the time-out still connects (it waits as long as it waits).
  SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(loginSeconds, 0))),
                    SQL_IS_UINTEGER);
  diag::NoteSecret(password);  // a driver may repeat it in a message
  if (!ConnectHandle(dsn, std::string(userId), std::string(password), loginSeconds)) {
    return EngineError::kConnect;
  }
  // Set before the session is prepared, so that Disconnect really disconnects if a setting is
  // refused, and so that RecordFailure can notice a connection lost during the set-up.
  connected_ = true;
  lost_ = false;
  // Must come before SetUpSession: it fills dbmsName_, by which each setting decides whether it
  // applies.
  DecideQuoting();
  if (!SetUpSession()) {
    Disconnect();
    return EngineError::kConnect;
  }
  DecideCursorFetch();
  NoteConnected();
  return EngineError::kNone;
}

// Only the reported name is lowered, so lowerName must already be in lower case. It matches
// anywhere in the name, and an empty dbmsName_ matches none of the names asked for here.
bool DbConnection::DbmsIs(std::string_view lowerName) const {
  return ToLowerAscii(dbmsName_).find(lowerName) != std::string::npos;
}

// For the source Cars without user id or password and a limit of 10 seconds, the text is
// DSN=Cars;Timeout=10000. Empty credentials are left out rather than written as empty values. The
// product is computed as long long, so a large number of seconds does not overflow.
std::optional<std::string> SqliteTimeoutConnectString(std::string_view dsn, std::string_view userId,
                                                      std::string_view password, int loginSeconds) {
  if (loginSeconds <= 0) return std::nullopt;
  for (std::string_view text : {dsn, userId, password}) {
    if (text.find_first_of(";{}") != std::string_view::npos) return std::nullopt;
  }
  std::string text = "DSN=" + std::string(dsn) + ";";
  if (!userId.empty()) text += "UID=" + std::string(userId) + ";";
  if (!password.empty()) text += "PWD=" + std::string(password) + ";";
  return text + "Timeout=" + std::to_string(static_cast<long long>(loginSeconds) * 1000);
}

// Only the file name counts: /opt/sqlite/other.so is refused although its directory matches, and
// /usr/lib/libsqlite3odbc.so is accepted. A bare driver name such as SQLite3 is refused too, for
// want of ".so".
bool IsSqliteDriverLibrary(std::string_view driver) {
  const std::size_t slash = driver.find_last_of('/');
  const std::string file =
      ToLowerAscii(slash == std::string_view::npos ? driver : driver.substr(slash + 1));
  return file.find("sqlite") != std::string::npos && file.find(".so") != std::string::npos;
}

// Works in up to two look-ups: the data source's entry gives a driver, and if that is a name
// rather than a path, the list of installed drivers gives its library. Names are compared exactly,
// including case.
std::string DbConnection::DriverLibraryOf(const std::string& dsn) const {
  SQLHENV env = static_cast<SQLHENV>(env_);
  SQLCHAR name[SQL_MAX_DSN_LENGTH * 4 + 1];
  SQLCHAR description[1024];
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT descriptionLength = 0;
  // The driver of the data source: the name of an installed driver, or a library path.
  std::string driver;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (Succeeded(SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                  sizeof description, &descriptionLength))) {
    direction = SQL_FETCH_NEXT;
    // The listing is read to its end, and the first entry with this name and a non-empty
    // description is the one used.
    if (driver.empty() && dsn == reinterpret_cast<const char*>(name)) {
      driver = reinterpret_cast<const char*>(description);
    }
  }
  // A slash marks a library path, which needs no second look-up; an empty text means that the
  // source was not found.
  if (driver.empty() || driver.find('/') != std::string::npos) return driver;
  // The installed driver's attributes, NUL-separated "KEY=value" pairs ending in an empty one.
  std::string library;
  direction = SQL_FETCH_FIRST;
  while (Succeeded(SQLDrivers(env, direction, name, sizeof name, &nameLength, description,
                              sizeof description, &descriptionLength))) {
    direction = SQL_FETCH_NEXT;
    if (!library.empty() || driver != reinterpret_cast<const char*>(name)) continue;
    const char* end = reinterpret_cast<const char*>(description) + sizeof description;
    // Each step skips one pair and its NUL. An empty pair ends the walk, and the bound stops it at
    // the end of the buffer.
    for (const char* pair = reinterpret_cast<const char*>(description); pair < end && *pair != 0;
         pair += std::char_traits<char>::length(pair) + 1) {
      const std::string_view text(pair);
      // "Driver=" has 7 characters, so asking for more than 7 passes over an entry without a
      // value.
      if (text.size() > 7 && EqualsIgnoreCase(text.substr(0, 7), "Driver=")) {
        library = std::string(text.substr(7));
      }
    }
  }
  return library;
}

// Chooses between two ways of connecting. The connection string is used only when the driver is
// SQLite's and SqliteTimeoutConnectString gives a text; in the other cases text stays empty and
// SQLConnect is called. After a refusal the diagnostics are recorded and the handle stays
// allocated for another attempt.
bool DbConnection::ConnectHandle(const std::string& dsn, const std::string& userId,
                                 const std::string& password, int loginSeconds) {
  SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
  std::optional<std::string> text;
  if (IsSqliteDriverLibrary(DriverLibraryOf(dsn))) {
    text = SqliteTimeoutConnectString(dsn, userId, password, loginSeconds);
  }
  SQLRETURN rc = SQL_ERROR;
  if (text) {
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text->data()), SQL_NTS, out,
                          sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  } else {
    // NUL-terminated copies that the call may take as SQLCHAR*. A user id or password that the
    // project does not give is passed as none at all: some drivers (MariaDB's) take an empty text
    // as the value to use and so ignore the data source's own User and Password.
    std::string dsnText(dsn), userText(userId), passwordText(password);
    auto textOrNone = [](std::string& value) {
      return value.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(value.data());
    };
    rc = SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsnText.data()), SQL_NTS, textOrNone(userText),
                    userText.empty() ? 0 : SQL_NTS, textOrNone(passwordText),
                    passwordText.empty() ? 0 : SQL_NTS);
  }
  if (Succeeded(rc)) return true;
  RecordFailure(SQL_HANDLE_DBC, dbc_);
  return false;
}

bool DbConnection::IsMySqlFamily() const { return DbmsIs("mariadb") || DbmsIs("mysql"); }

// The settings run in this order and stop at the first refusal, so a false result can leave the
// earlier ones in force. ConnectTo then drops the session.
bool DbConnection::SetUpSession() {
  return SetStandardStrings() && SetLockWait() && SetStatementTimeLimit() && SetReadOnlySession() &&
         SetCursorPlans();
}

bool DbConnection::SetCursorPlans() {
  if (!DbmsIs("postgresql")) return true;
  // The value is a fraction of the cursor's rows, so 1 stands for all of them.
  return RunSessionStatement("SET cursor_tuple_fraction TO 1");
}

namespace {

// psqlODBC's connection attribute for its UseDeclareFetch setting, which it reads as each
// statement is executed.
constexpr SQLINTEGER kPsqlodbcDeclareFetch = 65539;

}  // namespace

void DbConnection::DecideCursorFetch() {
  // Reset first, because the same object may have been connected through another driver before.
  cursorFetch_ = false;
  char driver[256] = {0};
  SQLSMALLINT length = 0;
  if (!Succeeded(SQLGetInfo(static_cast<SQLHDBC>(dbc_), SQL_DRIVER_NAME, driver, sizeof driver,
                            &length)) ||
      ToLowerAscii(std::string_view(driver)).find("psqlodbc") == std::string::npos) {
    return;
  }
  SQLUINTEGER value = 0;
  SQLINTEGER size = 0;
  // Read once per connect. BeginWholeResults and EndWholeResults rely on this remembered answer,
  // so they do not turn cursors on for a connection that was set up without them.
  if (Succeeded(SQLGetConnectAttr(static_cast<SQLHDBC>(dbc_), kPsqlodbcDeclareFetch, &value,
                                  sizeof value, &size))) {
    cursorFetch_ = value != 0;
  }
}

// No count of calls is kept: the first EndWholeResults turns cursors back on, even if
// BeginWholeResults was called twice.
void DbConnection::BeginWholeResults() {
  if (!cursorFetch_ || !connected_) return;
  SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), kPsqlodbcDeclareFetch,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(0)), SQL_IS_UINTEGER);
}

void DbConnection::EndWholeResults() {
  if (!cursorFetch_ || !connected_) return;
  SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), kPsqlodbcDeclareFetch,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(1)), SQL_IS_UINTEGER);
}

bool DbConnection::SetStandardStrings() {
  if (DbmsIs("postgresql")) return RunSessionStatement("SET standard_conforming_strings = on");
  if (IsMySqlFamily()) {
    // Appending to the session's present modes keeps those the server has set; assigning the one
    // mode alone would drop them.
    return RunSessionStatement(
        "SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')");
  }
  return true;
}

bool DbConnection::SetLockWait() {
  // Without a query time-out, the database's or driver's own lock waits stay as they are.
  if (timeouts_.querySeconds <= 0) return true;
  const std::string seconds = std::to_string(timeouts_.querySeconds);
  if (DbmsIs("sqlite")) {
    // SQLite takes milliseconds, so 30 seconds is sent as 30000; the MariaDB and MySQL variables
    // below take seconds.
    return RunSessionStatement("PRAGMA busy_timeout = " +
                               std::to_string(timeouts_.querySeconds * 1000));
  }
  if (IsMySqlFamily()) {
    return RunSessionStatement("SET SESSION lock_wait_timeout = " + seconds +
                               ", innodb_lock_wait_timeout = " + seconds);
  }
  return true;
}

bool DbConnection::SetStatementTimeLimit() {
  // Asks for MariaDB alone, not IsMySqlFamily: MySQL has no max_statement_time, so the statement
  // would fail there and the connect with it.
  if (timeouts_.querySeconds <= 0 || !DbmsIs("mariadb")) return true;
  return RunSessionStatement("SET SESSION max_statement_time = " +
                             std::to_string(timeouts_.querySeconds));
}

bool DbConnection::SetReadOnlySession() {
  if (!readOnly_) return true;
  if (DbmsIs("postgresql")) {
    return RunSessionStatement("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
  }
  if (DbmsIs("sqlite")) return RunSessionStatement("PRAGMA query_only = 1");
  if (DbmsIs("mariadb") || DbmsIs("mysql")) {
    return RunSessionStatement("SET SESSION TRANSACTION READ ONLY");
  }
  // For other databases only the access mode requested in ConnectTo applies.
  return true;
}

bool DbConnection::RunSessionStatement(const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &statement))) {
    RecordFailure(SQL_HANDLE_DBC, dbc_);
    return false;
  }
  // The set-up statements are under the query time-out as well, so a server that stops answering
  // need not hold up the connect without limit.
  SetQueryTimeout(statement);
  // SQLExecDirect takes a pointer to non-const text, hence the copy.
  std::string text(sql);
  const bool ok =
      Succeeded(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS));
  // The diagnostics belong to the statement handle, so they are read before it is freed.
  if (!ok) RecordFailure(SQL_HANDLE_STMT, statement, sql);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return ok;
}

void DbConnection::Disconnect() {
  if (dbc_ == nullptr) return;
  // Asked before anything is closed, since a connection that is kept must stay open.
  if (KeepOnDisconnect()) return;
  SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
  // A handle whose connect was refused has no session to end and only needs freeing.
  if (connected_) {
    if (!Succeeded(SQLDisconnect(dbc))) {
      RecordFailure(SQL_HANDLE_DBC, dbc_);
      // A transaction left open keeps the driver from disconnecting; roll it back and retry.
      SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
      SQLDisconnect(dbc);
    }
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  dbc_ = nullptr;
  connected_ = false;
  openStatements_ = 0;
  // Statements compare this count to learn that their handles went with the connection.
  ++generation_;
}

// A negative limit is sent as 0, which in ODBC means no time-out. The result is ignored, so a
// driver without this attribute still runs the statement.
void DbConnection::SetQueryTimeout(void* statement) const {
  SQLSetStmtAttr(
      static_cast<SQLHSTMT>(statement), SQL_ATTR_QUERY_TIMEOUT,
      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(timeouts_.querySeconds, 0))),
      SQL_IS_UINTEGER);
}

// Call this straight after the failure: a further ODBC call on the same handle replaces its
// diagnostics, and freeing the handle discards them. A null handle is treated like a failure that
// gives no reason.
void DbConnection::RecordFailure(short handleType, void* handle, std::string_view statement) {
  SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {0};
  SQLINTEGER native = 0;
  SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {0};
  SQLSMALLINT length = 0;
  SQLRETURN rc = handle == nullptr
                     ? static_cast<SQLRETURN>(SQL_ERROR)
                     : SQLGetDiagRec(handleType, static_cast<SQLHANDLE>(handle), 1, state, &native,
                                     message, sizeof message, &length);
  // Set even when no diagnostic record can be read, because any failure counts against keeping the
  // connection for another request.
  failedSinceConnect_ = true;
  if (Succeeded(rc)) {
    lastNativeError_ = native;
    lastSqlState_ = reinterpret_cast<const char*>(state);
    lastMessage_ = reinterpret_cast<const char*>(message);
    // rfind from position 0 is a prefix test, so 08S01 and 57P01 both count as lost. While
    // connecting, connected_ is still false, so a server that cannot be reached is not taken for a
    // lost connection.
    if (connected_ && (lastSqlState_.rfind("08", 0) == 0 || lastSqlState_.rfind("57P", 0) == 0)) {
      lost_ = true;
    }
  } else {
    // The call failed without saying why.
    lastNativeError_ = 0;
    lastSqlState_.clear();
    lastMessage_.clear();
  }
  diag::NoteDatabaseFailure(lastSqlState_, lastMessage_, statement);
}

// Asks the driver for the database's name and its identifier quote character, then settles how
// Quote writes names. Without a reported name, dbmsName_ is emptied so that the one from an
// earlier connect does not linger.
void DbConnection::DecideQuoting() {
  SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
  char name[256] = {0};
  SQLSMALLINT length = 0;
  if (Succeeded(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length))) {
    dbmsName_ = name;
  } else {
    dbmsName_.clear();
  }
  char quote[8] = {0};
  // A blank is also what ODBC drivers report when they support no quoting, so a failed call and an
  // empty answer end in the same case.
  quoting_.quoteChar = ' ';
  if (Succeeded(SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)) &&
      quote[0] != '\0') {
    quoting_.quoteChar = quote[0];
  }
  const std::string dbms = ToLowerAscii(dbmsName_);
  // These databases get brackets even when the driver reports a quote character. PostgreSQL,
  // reporting ", matches none of them and so gets "name" instead of [name].
  const bool bracketDialect = dbms.find("sqlite") != std::string::npos ||
                              dbms.find("microsoft sql server") != std::string::npos ||
                              dbms.find("access") != std::string::npos ||
                              dbms.find("sybase") != std::string::npos ||
                              dbms.find("adaptive server") != std::string::npos;
  // Without a quote character of its own, brackets are the only quoting left to try.
  quoting_.bracketsAccepted = bracketDialect || quoting_.quoteChar == ' ';
}

}  // namespace zelto
