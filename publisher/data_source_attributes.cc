#include "publisher/data_source_attributes.h"

#include <span>

#include "platform/ascii_text.h"

namespace zelto {
namespace {

// Every driver: what the data lies in, where, and whose it is.
constexpr std::string_view kGeneric[] = {
    "Description", "Database", "Server",   "Servername", "Port",
    "UID",         "User",     "Username", "PWD",        "Password",
};

// SQLite ODBC driver (sqliteodbc): the database file and its connection options; LoadExt loads a
// shared library and TraceFile writes a file.
constexpr std::string_view kSQLite[] = {
    "Description", "Database", "PWD",       "Timeout",    "StepAPI",    "NoTXN",
    "NoWCHAR",     "NoCreat",  "LongNames", "ShortNames", "SyncPragma", "FKSupport",
    "JournalMode", "OEMCP",    "BigInt",    "JDConv",
};

// PostgreSQL (psqlodbc): server, login and the driver's fetching and type options; ConnSettings
// runs statements, Pqopt passes libpq options (key and service files among them), Debug and
// CommLog write log files.
constexpr std::string_view kPostgreSQL[] = {
    "Description",
    "Servername",
    "Port",
    "Database",
    "Username",
    "Password",
    "ReadOnly",
    "Protocol",
    "Fetch",
    "Socket",
    "UniqueIndex",
    "UnknownSizes",
    "UseDeclareFetch",
    "TextAsLongVarchar",
    "UnknownsAsLongVarchar",
    "BoolsAsChar",
    "MaxVarcharSize",
    "MaxLongVarcharSize",
    "FakeOidIndex",
    "ShowOidColumn",
    "RowVersioning",
    "ShowSystemTables",
    "Parse",
    "ExtraSysTablePrefixes",
    "UpdatableCursors",
    "LFConversion",
    "TrueIsMinus1",
    "BI",
    "ByteaAsLongVarBinary",
    "UseServerSidePrepare",
    "LowerCaseIdentifier",
    "SSLmode",
    "KeepaliveTime",
    "KeepaliveInterval",
    "NumericAs",
    "OptionalErrors",
    "BatchSize",
    "IgnoreTimeout",
    "Optimizer",
    "Ksqo",
};

// MariaDB Connector/ODBC: server, login, time-outs and the options that are keys of their own;
// INITSTMT runs a statement, PLUGIN_DIR loads plugins, USE_MYCNF reads option files, TRACE and
// SAVEFILE write files, SOCKET and the SSL key, certificate and list files name files, and OPTION
// packs all of those into bits.
constexpr std::string_view kMariaDB[] = {
    "DESCRIPTION",   "SERVER",      "SERVERNAME", "PORT",           "DATABASE",     "DB",
    "UID",           "USER",        "PWD",        "PASSWORD",       "CONN_TIMEOUT", "READ_TIMEOUT",
    "WRITE_TIMEOUT", "TCPIP",       "CHARSET",    "AUTO_RECONNECT", "NO_PROMPT",    "FORWARDONLY",
    "SCHEMANOERROR", "INTERACTIVE", "SSLCIPHER",  "SSLVERIFY",      "TLSVERSION",   "FORCETLS",
    "TLSPEERFP",     "SSLFP",
};

std::span<const std::string_view> AllowedFor(DriverKind kind) {
  switch (kind) {
    case DriverKind::kSQLite:
      return kSQLite;
    case DriverKind::kPostgreSQL:
      return kPostgreSQL;
    case DriverKind::kMariaDB:
      return kMariaDB;
    case DriverKind::kOther:
      break;
  }
  return kGeneric;
}

}  // namespace

DriverKind DriverKindOfLibrary(std::string_view library) {
  std::size_t slash = library.rfind('/');
  const std::string file =
      ToLowerAscii(slash == std::string_view::npos ? library : library.substr(slash + 1));
  if (file.starts_with("libsqlite3odbc") || file.starts_with("libsqliteodbc")) {
    return DriverKind::kSQLite;
  }
  if (file.starts_with("psqlodbc")) return DriverKind::kPostgreSQL;
  if (file.starts_with("libmaodbc")) return DriverKind::kMariaDB;
  return DriverKind::kOther;
}

std::optional<std::string_view> AllowedAttribute(DriverKind kind, std::string_view key) {
  for (std::string_view allowed : AllowedFor(kind)) {
    if (EqualsIgnoreCase(allowed, key)) return allowed;
  }
  return std::nullopt;
}

}  // namespace zelto
