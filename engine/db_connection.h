// One ODBC connection to a data source, with the environment it lives in. The search engine owns
// one for the whole request; the image command, the database template tags and the row-detail
// pages open their own for a single statement. The layer never prompts, opens a window or prints:
// every failure is a return value, and the driver's native error code of the most recent failed
// call is kept for the "Driver Error" of the messages.
//
// The environment speaks ODBC 3; DbStatement maps the type codes drivers then report onto the
// ODBC 2 codes of engine/sql_types.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine_error.h"
#include "engine/kept_connections.h"

namespace zelto {

// How identifiers are written in SQL on one connection. Data sources that accept `[name]` (SQLite,
// Microsoft SQL Server, Access, Sybase) get brackets, so statement texts stay exactly as the
// engine writes them; all others (PostgreSQL rejects brackets) get the driver's identifier quote
// character.
struct IdentifierQuoting {
  bool bracketsAccepted = true;  // `[name]` works on this data source
  char quoteChar = '"';          // SQL_IDENTIFIER_QUOTE_CHAR; ' ' when the driver has none

  // The characters that open and close a quoted identifier on this connection.
  char open() const { return bracketsAccepted ? '[' : quoteChar; }
  char close() const { return bracketsAccepted ? ']' : quoteChar; }

  // name between open() and close(). With a quote character, each quote character inside the name
  // is doubled; with brackets the name is written unchanged (callers refuse names holding ']').
  std::string Quote(std::string_view name) const;
};

// How long the driver may wait. Zero waits as long as the driver itself waits.
struct DbTimeouts {
  int loginSeconds = 10;  // SQL_ATTR_LOGIN_TIMEOUT of the connect
  int querySeconds = 30;  // SQL_ATTR_QUERY_TIMEOUT of every statement (a lock wait included)
};

// The connection string that hands the SQLite driver the login time-out as its own wait for a
// locked database while it connects ("Timeout", milliseconds): without it the driver waits as
// long as the data source's Timeout says, 100 s when the data source says nothing, whatever
// SQL_ATTR_LOGIN_TIMEOUT says. Nothing when no login time-out is set (0 keeps the data source's
// wait) or when a text holds a character a connection string cannot carry plainly (';', '{',
// '}'); the plain connect is used then.
std::optional<std::string> SqliteTimeoutConnectString(std::string_view dsn, std::string_view userId,
                                                      std::string_view password, int loginSeconds);

// True when `driver` (a data source's Driver entry, or the library an installed driver of that
// name loads) is the SQLite ODBC driver's library.
bool IsSqliteDriverLibrary(std::string_view driver);

class DbConnection {
 public:
  // Allocates the ODBC environment (ODBC 3), or takes the process's shared one when it keeps
  // connections between requests (engine/kept_connections.h). A failure shows later as Connect
  // giving kConnect.
  DbConnection();
  // Disconnects if connected and frees the environment (not a shared one).
  ~DbConnection();

  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  // Connects by data source name, user id and password (an empty user id or password is passed as
  // none, so that the data source's own are used; nothing ever prompts). Returns kNone on success;
  // kAlreadyConnected when already connected (the open connection is left as it is); kConnect when
  // the environment or the connection handle could not be allocated or the driver refused, with the
  // driver's native error recorded. The connection handle is allocated on the first call and kept
  // until Disconnect; it uses the driver's own cursors (SQL_ODBC_CURSORS = SQL_CUR_USE_DRIVER) and
  // the login time-out of timeouts(). On success the identifier quoting of the data source is
  // decided once and the session settings below are made; a session that refuses one of them is not
  // kept (kConnect). `dsn` may be an ordered list of data sources ("Primary, Replica":
  // engine/data_source_list.h): they are tried in turn until one connects, all within one login
  // time-out (each one may wait what the ones before it left, a data source is not tried with less
  // than a second left); when none connects, the native error is that of the last one tried. On
  // SQLite a locked database is waited for no longer than the login time-out while connecting (the
  // driver's own Timeout, passed in the connection string) and the query time-out afterwards.
  EngineError Connect(std::string_view dsn, std::string_view userId, std::string_view password);

  // The session settings every connection starts with (below, one function each), made by Connect
  // and made again by whoever keeps a connection for another request. False, with the failure
  // recorded, when the data source refuses one of them.
  bool SetUpSession();

  // Disconnects and frees the connection handle. Statements still allocated on it become dead
  // (their Close does nothing more). Safe to call when not connected.
  //
  // When the process keeps connections between requests, Connect first takes a kept connection
  // made with the same data source, user id, password, read-only choice and login time-out, if
  // one is sound: not reported dead by the driver, its SQLite file still the one under its path,
  // and its session set up again (every setting below, which also proves it answers); only
  // otherwise does it connect afresh. Disconnect then ends any open transaction (rollback) and
  // keeps the connection instead of closing it, unless a call on it failed since it was taken or
  // made, a statement is still allocated on it, or it may not be kept (setKeptBetweenRequests).
  void Disconnect();

  // Whether this session may be taken from and given to the connections kept between requests:
  // yes by default; no for a session that runs statements the system did not write (a template's
  // SQL tags may change the session in ways its set-up does not undo), which connects afresh and
  // is closed when done, as under CGI.
  void setKeptBetweenRequests(bool kept) { keptBetweenRequests_ = kept; }

  bool connected() const { return connected_; }

  // The time limits of the next Connect and of every statement allocated after the call.
  void setTimeouts(const DbTimeouts& timeouts) { timeouts_ = timeouts; }
  const DbTimeouts& timeouts() const { return timeouts_; }

  // Whether the sessions of the next Connect may only read (the default): the driver is asked for
  // read-only access (SQL_ATTR_ACCESS_MODE), and since the SQLite, PostgreSQL and MariaDB drivers
  // take the request without acting on it, the database's own read-only session setting is made
  // as well. A statement that writes then fails with the database's error.
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool readOnly() const { return readOnly_; }

  // The driver's native error code of the most recent failed call on this connection or one of
  // its statements; 0 until something failed. Success never resets it.
  std::int32_t lastNativeError() const { return lastNativeError_; }
  // SQLSTATE and message text of that failure (for tests and diagnostics; never shown to visitors).
  const std::string& lastSqlState() const { return lastSqlState_; }
  const std::string& lastMessage() const { return lastMessage_; }
  // True when a call failed after the connect because the connection itself was lost: an SQLSTATE
  // of class 08 (connection exception) or 57P (the server shut down). A new connect clears it.
  bool lost() const { return lost_; }

  const IdentifierQuoting& quoting() const { return quoting_; }
  // SQL_DBMS_NAME as the driver reported it on connect ("SQLite", "PostgreSQL", ...).
  const std::string& dbmsName() const { return dbmsName_; }

  // A driver that fetches rows in blocks through a server cursor (psqlODBC's UseDeclareFetch) runs
  // the statements between these two calls without one, each result read whole: meant for results
  // of a row or two (counts, minimum and maximum), which the server may then plan in parallel.
  // Without such a driver setting both do nothing.
  void BeginWholeResults();
  void EndWholeResults();

  // Gives a new statement handle (SQLHSTMT) the query time-out; a driver that cannot set it keeps
  // its own. Used by DbStatement.
  void SetQueryTimeout(void* statement) const;

  // Records the first diagnostic record of a failed call on an ODBC handle (handleType is an ODBC
  // SQL_HANDLE_* code) as the last native error, with the statement the call ran ("" for none),
  // and hands it to the request's diagnostics (platform/diagnostics.h) for the error log. Used by
  // DbStatement.
  void RecordFailure(short handleType, void* handle, std::string_view statement = {});

 private:
  friend class DbStatement;

  // Connect to one data source, waiting at most `loginSeconds` (0: as long as the driver waits).
  EngineError ConnectTo(const std::string& dsn, std::string_view userId, std::string_view password,
                        int loginSeconds);
  // SQLConnect, or for a data source of the SQLite driver SQLDriverConnect with the connection
  // string of SqliteTimeoutConnectString. True when the driver connected.
  bool ConnectHandle(const std::string& dsn, const std::string& userId, const std::string& password,
                     int loginSeconds);
  // The library of the driver that serves `dsn`, as the driver manager lists its data sources and
  // drivers ("" when it is not listed).
  std::string DriverLibraryOf(const std::string& dsn) const;
  void DecideQuoting();
  // True when SQL_DBMS_NAME, without regard to case, contains `lowerName`.
  bool DbmsIs(std::string_view lowerName) const;

  // MariaDB or MySQL (SQL_DBMS_NAME).
  bool IsMySqlFamily() const;

  // The session settings of SetUpSession; each is true when it does not apply to the data source,
  // and false when the data source refuses it.
  // A backslash inside a literal is an ordinary character whatever the server's own setting, so
  // that literals need only their quotes doubled: PostgreSQL standard_conforming_strings on;
  // MariaDB and MySQL NO_BACKSLASH_ESCAPES added to the session's sql_mode.
  bool SetStandardStrings();
  // A locked table or database is waited for no longer than the query time-out, since the
  // drivers do not apply SQL_ATTR_QUERY_TIMEOUT to that wait: SQLite PRAGMA busy_timeout (the
  // driver waits its own 100 s otherwise); MariaDB and MySQL lock_wait_timeout and
  // innodb_lock_wait_timeout (a year and 50 s by default).
  bool SetLockWait();
  // MariaDB: no statement runs longer than the query time-out (max_statement_time), which its
  // driver does not enforce itself.
  bool SetStatementTimeLimit();
  // When readOnly(): PostgreSQL SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY, SQLite
  // PRAGMA query_only, MariaDB and MySQL SET SESSION TRANSACTION READ ONLY.
  bool SetReadOnlySession();
  // PostgreSQL plans the statement of a cursor for its first rows (cursor_tuple_fraction), which
  // favours reading the whole table over an index; every statement here reads all the rows of its
  // cursor, so the session plans them for all their rows.
  bool SetCursorPlans();
  // Whether rows come through a server cursor that BeginWholeResults can switch off (psqlODBC).
  void DecideCursorFetch();
  // Runs one statement of the session's set-up on the connection; false (with the failure
  // recorded) when it fails.
  bool RunSessionStatement(const std::string& sql);

  // Keeping between requests (db_connection_kept.cc). TakeKept records the connection text and,
  // when a kept connection under it passes its checks, makes it this session's: true then, and the
  // session is connected and set up. NoteConnected records what keeping needs of a fresh
  // connection. KeepOnDisconnect gives the connection to the kept ones when it may be kept: true
  // then, and this session is no longer connected.
  bool TakeKept(std::string_view dsn, std::string_view userId, std::string_view password);
  bool ReviveKept(const kept::KeptConnection& connection);
  void NoteConnected();
  bool KeepOnDisconnect();

  void* env_ = nullptr;  // SQLHENV
  void* dbc_ = nullptr;  // SQLHDBC
  bool connected_ = false;
  // Counts Disconnect calls, so that a statement can tell that its handle died with the connection.
  std::uint64_t generation_ = 0;
  std::int32_t lastNativeError_ = 0;
  std::string lastSqlState_;
  std::string lastMessage_;
  IdentifierQuoting quoting_;
  std::string dbmsName_;
  DbTimeouts timeouts_;
  bool readOnly_ = true;
  bool lost_ = false;
  bool cursorFetch_ = false;  // psqlODBC's UseDeclareFetch is on for this connection
  // Keeping between requests.
  bool sharedEnvironment_ = false;
  bool keptBetweenRequests_ = true;
  bool failedSinceConnect_ = false;  // a call on the connection failed since it was connected
  int openStatements_ = 0;           // statements allocated and not yet closed
  std::string connectionText_;
  std::optional<kept::DatabaseFile> databaseFile_;
};

// The statements run while one lives come without a server cursor
// (DbConnection::BeginWholeResults).
class WholeResults {
 public:
  explicit WholeResults(DbConnection& connection) : connection_(connection) {
    connection_.BeginWholeResults();
  }
  ~WholeResults() { connection_.EndWholeResults(); }
  WholeResults(const WholeResults&) = delete;
  WholeResults& operator=(const WholeResults&) = delete;

 private:
  DbConnection& connection_;
};

}  // namespace zelto
