// "DSNexists" and "CreateDSN": the ODBC data sources of the server machine, through unixODBC's
// installer library. List 1 is the user data-source file (ODBCINI, else ~/.odbc.ini), list 2 the
// system file (odbc.ini in ODBCSYSINI, else /etc/odbc.ini). Neither command carries credentials,
// which is why the web server's own authentication guards ZeltoPub.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "publisher/publish_request.h"

namespace zelto {

// Parameter "DataSource": answers "true" when neither list holds a data source of that name (an
// empty name is never found), and nothing when one does.
void DSNexists(CPublishRequest& request);

// Parameters "Driver", "Request", "DSNline". Adds (or replaces) the data source named by the
// `DSN=NAME` pair of "DSNline" in the system file when "Request" is exactly "1", else in the user
// file, with `Driver = <Driver>` and the line's other `KEY=VALUE` pairs. "Driver" must name a
// driver installed in odbcinst.ini (never a path), and every other key must be one that a data
// source of that driver may set (data_source_attributes.h). The file is changed under its lock
// and replaced whole (a missing one is made, mode 0640). Answers "ok", or "ERROR1413" for every
// failure: an unknown driver, a line without a `DSN` pair, with a key that is not allowed (`Driver`
// and `LoadExt` among them) or a piece that is not a pair, a name or value holding '[', ']', CR,
// LF or NUL, a request body that ended before its length, or a file that cannot be written;
// nothing is written then.
void CreateDSN(CPublishRequest& request);

// The pairs of a "DSNline": split at ';' (empty pieces skipped) and each piece at its first '=',
// blanks around keys and values dropped; nothing if a piece is not a pair or a key is empty or a
// key or value holds '[', ']', CR, LF or NUL.
std::optional<std::vector<std::pair<std::string, std::string>>> DataSourcePairs(
    std::string_view line);

}  // namespace zelto
