// DbConnection's side of keeping connections between requests (engine/kept_connections.h):
// taking a kept connection and checking it, recording what a fresh one needs, and giving a sound
// one back at Disconnect.
#include <sql.h>

#include <sqlext.h>
#include <string>

#include "engine/db_connection.h"
#include "engine/kept_connections.h"
#include "platform/diagnostics.h"

namespace zelto {
namespace {

// Everything a connection is made with, one field after another; the unit separator cannot
// occur in a data source name, a user id or a password that reach SQLConnect.
std::string ConnectionText(std::string_view dsn, std::string_view userId, std::string_view password,
                           bool readOnly, int loginSeconds) {
  std::string text;
  for (std::string_view field : {dsn, userId, password}) {
    text += field;
    text += '\x1f';
  }
  text += readOnly ? "read-only" : "read-write";
  text += '\x1f';
  text += std::to_string(loginSeconds);
  return text;
}

// The file of the main database of a SQLite connection (PRAGMA database_list), or nothing.
std::optional<std::string> SqliteMainFile(SQLHDBC dbc) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement))) return std::nullopt;
  std::optional<std::string> file;
  char sql[] = "PRAGMA database_list";
  if (SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(sql), SQL_NTS))) {
    while (!file && SQL_SUCCEEDED(SQLFetch(statement))) {
      char name[64] = {0};
      char path[4096] = {0};
      SQLLEN nameLength = 0;
      SQLLEN pathLength = 0;
      if (SQL_SUCCEEDED(SQLGetData(statement, 2, SQL_C_CHAR, name, sizeof name, &nameLength)) &&
          std::string_view(name) == "main" &&
          SQL_SUCCEEDED(SQLGetData(statement, 3, SQL_C_CHAR, path, sizeof path, &pathLength)) &&
          pathLength > 0 && pathLength < static_cast<SQLLEN>(sizeof path)) {
        file = std::string(path);
      }
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return file;
}

// Runs `sql` on the connection whatever comes of it (nothing is recorded).
void RunQuietly(SQLHDBC dbc, const char* sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement))) return;
  std::string text(sql);
  SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

}  // namespace

bool DbConnection::TakeKept(std::string_view dsn, std::string_view userId,
                            std::string_view password) {
  connectionText_ = ConnectionText(dsn, userId, password, readOnly_, timeouts_.loginSeconds);
  if (!kept::Keeping() || !keptBetweenRequests_) return false;
  while (std::optional<kept::KeptConnection> taken = kept::Take(connectionText_)) {
    if (ReviveKept(*taken)) {
      diag::NoteSecret(password);  // as a fresh connect notes it
      return true;
    }
  }
  return false;
}

bool DbConnection::ReviveKept(const kept::KeptConnection& taken) {
  SQLHDBC dbc = static_cast<SQLHDBC>(taken.dbc);
  if (taken.databaseFile) {
    std::optional<kept::DatabaseFile> now = kept::IdentifyFile(taken.databaseFile->path);
    if (!now || now->device != taken.databaseFile->device ||
        now->inode != taken.databaseFile->inode) {
      kept::Close(dbc);
      return false;
    }
  }
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (SQL_SUCCEEDED(
          SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr)) &&
      dead == SQL_CD_TRUE) {
    kept::Close(dbc);
    return false;
  }
  // A handle left from a connect that failed earlier is not needed any more.
  if (dbc_ != nullptr) SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
  // A connection that fails its set-up leaves no trace in this session's failure record: the
  // session connects afresh, as if there had been nothing to take.
  const std::int32_t nativeError = lastNativeError_;
  const std::string sqlState = lastSqlState_;
  const std::string message = lastMessage_;
  dbc_ = dbc;
  connected_ = true;
  DecideQuoting();
  DecideCursorFetch();
  if (!SetUpSession()) {
    lastNativeError_ = nativeError;
    lastSqlState_ = sqlState;
    lastMessage_ = message;
    dbc_ = nullptr;
    connected_ = false;
    ++generation_;
    kept::Close(dbc);
    return false;
  }
  databaseFile_ = taken.databaseFile;
  failedSinceConnect_ = false;
  openStatements_ = 0;
  return true;
}

void DbConnection::NoteConnected() {
  failedSinceConnect_ = false;
  openStatements_ = 0;
  databaseFile_.reset();
  if (!kept::Keeping() || !keptBetweenRequests_ || !DbmsIs("sqlite")) return;
  if (std::optional<std::string> file = SqliteMainFile(static_cast<SQLHDBC>(dbc_))) {
    databaseFile_ = kept::IdentifyFile(*file);
  }
}

bool DbConnection::KeepOnDisconnect() {
  if (!kept::Keeping() || !keptBetweenRequests_ || !connected_ || failedSinceConnect_ ||
      openStatements_ != 0) {
    return false;
  }
  // A SQLite connection whose file is not known could not tell a replaced file.
  if (DbmsIs("sqlite") && !databaseFile_) return false;
  SQLHDBC dbc = static_cast<SQLHDBC>(dbc_);
  if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK))) return false;
  EndWholeResults();  // rows come through the server cursor again, as on a fresh connection
  // The SQLite driver ends only the transactions it began itself; one begun by a statement is
  // ended by a statement (which fails harmlessly when there is none).
  if (DbmsIs("sqlite")) RunQuietly(dbc, "ROLLBACK");
  kept::Give(kept::KeptConnection{connectionText_, dbc_, databaseFile_});
  dbc_ = nullptr;
  connected_ = false;
  ++generation_;
  return true;
}

}  // namespace zelto
