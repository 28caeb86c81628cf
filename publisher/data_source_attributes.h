// Which attributes a data source made by "CreateDSN" may carry. A publisher chooses where the
// data lies and how the driver talks to it (database, server, port, user, password, description,
// time-outs, fetching and type options); nothing that makes the driver or the driver manager load
// code, read or write other files, or run statements of the publisher's choosing when a visitor's
// search connects (LoadExt, TraceFile, Driver, Setup, Trace, Pqopt, ConnSettings, Debug, CommLog,
// INITSTMT, PLUGIN_DIR, USE_MYCNF, SSL key and certificate files, OPTION bits, ...). The lists are
// the documented keys of each driver that are safe in that sense; a driver of any other kind gets
// only the generic keys.
#pragma once

#include <optional>
#include <string_view>

namespace zelto {

enum class DriverKind { kSQLite, kPostgreSQL, kMariaDB, kOther };

// The kind of a driver from its library as odbcinst.ini names it ("libsqlite3odbc.so",
// "/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "libmaodbc.so", ...).
DriverKind DriverKindOfLibrary(std::string_view library);

// The attribute's name as the data-source file carries it, when a data source of a driver of
// `kind` may set it; nothing otherwise. Names compare without regard to case and must match a
// listed name whole (blanks inside a name make it another name).
std::optional<std::string_view> AllowedAttribute(DriverKind kind, std::string_view key);

}  // namespace zelto
