// Reading the rows of a project's table whose key column equals a key given by a visitor (the
// row-detail pages, the pictures of binary columns). The key never becomes statement text: it is
// bound as a parameter of the key column's own SQL type, learnt beforehand from a prepared
// selection of that column. Names are written as identifiers for the connection (QuoteIdentifier).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/db_connection.h"
#include "engine/db_statement.h"

namespace zelto {

// Whether `key` can be a value of a key column of `sqlType` (ODBC 2 code): any text for the
// character, date and time types; for every other type the key must read wholly as a decimal
// number (optional sign, digits, optional point and digits, at least one digit), so `17 OR 1=1`
// fits no numeric column.
bool KeyFitsType(std::int16_t sqlType, std::string_view key);

// The description of `keyColumn` as the data source reports it for `SELECT keyColumn FROM table`,
// prepared but not run (no row is read). Nothing when the statement cannot be prepared or
// described; the connection keeps the driver's error.
std::optional<DbColumn> DescribeKeyColumn(DbConnection& connection, std::string_view table,
                                          std::string_view keyColumn);

// Runs `SELECT selectList FROM table WHERE keyColumn = ?` on `statement` (allocated here) with
// `key` bound as a parameter of `keyType`'s SQL type, and binds the result's columns (see
// DbStatement::BindColumns). A whole-number column takes "13.0" as 13. False, with nothing run,
// when the key does not fit the type or has a fraction for a whole-number column; false
// when the database fails (statement.error() and the connection tell why).
bool SelectByKey(DbStatement& statement, std::string_view selectList, std::string_view table,
                 std::string_view keyColumn, const DbColumn& keyType, std::string_view key,
                 bool bindValues = true);

}  // namespace zelto
