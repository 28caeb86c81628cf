// An ordered list of data sources in one connection setting, for failover where the driver has
// no server list of its own: "Primary, Replica1, Replica2" names three data sources that a connect
// tries in turn. The comma is one of the characters that ODBC refuses in a data source name
// ([ ] { } ( ) , ; ? * = ! @ \), so a text with a comma can never be one real name; a text
// without one is a single name and is used exactly as it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// The names of `dsn` in order: the text itself when it holds no comma; else the pieces between
// commas, blanks and tabs around each dropped and empty pieces skipped (none left: one empty
// name).
std::vector<std::string> DataSourceList(std::string_view dsn);

}  // namespace zelto
