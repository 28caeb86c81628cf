/*
 * Tries a project's settings against its data source and collects what the driver refuses.
 * CheckDatabase works from the outside in: settings, connection, table, then single columns; it
 * stops at the first of the outer steps that fails, since the later ones depend on it. Run
 * executes each statement and answers with an empty string for success, so callers test for
 * emptiness. Accepted text columns may get a second query that looks for markup and leads to a
 * warning rather than an error.
 */
#include "tools/zelto_project/database_check.h"

#include <set>

#include "engine/db_connection.h"
#include "engine/db_statement.h"
#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "model/zelto_column.h"
#include "platform/ascii_text.h"

namespace zelto {
namespace {

// How many rows holding "<" are looked at for markup.
constexpr int kMarkupRowsLooked = 200;

// Never returns an empty string: Run uses it for failures, where an empty answer would read as
// success.
std::string DriverWords(const DbConnection& connection) {
  std::string text = connection.lastMessage();
  if (!connection.lastSqlState().empty()) text += " (SQLSTATE " + connection.lastSqlState() + ")";
  return text.empty() ? "the driver gave no reason" : text;
}

// Runs `sql`; "" when the database takes it, else the driver's words. With `markup`, also sets
// *markup when the first column of one of the first rows holds markup.
std::string Run(DbConnection& connection, const std::string& sql, bool* markup = nullptr) {
  DbStatement statement(connection);
  if (!statement.Allocate() || !statement.ExecuteDirect(sql) || !statement.BindColumns(false)) {
    return DriverWords(connection);
  }
  // Without markup no row is fetched; running the statement and binding its columns is the whole
  // test.
  for (int n = 0; markup != nullptr && n < kMarkupRowsLooked && statement.Fetch(); ++n) {
    const std::optional<std::string_view> text = statement.LongText(0);
    if (!text) continue;
    // A "<" as the last character has nothing after it and does not count. In "a < b <i>" the
    // first "<" is followed by a space, so the search moves on, and the second, before "i",
    // counts.
    for (std::size_t at = text->find('<'); at != std::string_view::npos && at + 1 < text->size();
         at = text->find('<', at + 1)) {
      const char next = (*text)[at + 1];
      if ((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || next == '/' ||
          next == '!') {
        *markup = true;
        return std::string();
      }
    }
  }
  if (markup != nullptr && statement.fetchFailed()) return DriverWords(connection);
  return std::string();
}

bool IsTextColumn(const CZeltoColumn& column) {
  const std::int16_t type = static_cast<std::int16_t>(column.sqlType);
  return sqltype::IsCharacterType(type) || EqualsIgnoreCase(column.dataTypeName, "TEXT") ||
         EqualsIgnoreCase(column.dataTypeName, "MEMO");
}

}  // namespace

DatabaseCheck CheckDatabase(const CR7zeltoDoc& project, const DatabaseCheckOptions& options) {
  DatabaseCheck check;
  const CZeltoConnection& settings = project.grid.connection;
  if (settings.dataSource.empty()) {
    check.errors.push_back("the project names no data source");
    return check;
  }
  if (settings.tableName.empty()) {
    check.errors.push_back("the project names no table");
    return check;
  }
  DbConnection connection;
  // The flags decide, not the text, so an empty user or password that was given still replaces the
  // project's.
  const std::string& user = options.userGiven ? options.userId : settings.userId;
  const std::string& password = options.passwordGiven ? options.password : settings.password;
  if (connection.Connect(settings.dataSource, user, password) != EngineError::kNone) {
    check.errors.push_back("cannot connect to data source " + settings.dataSource + ": " +
                           DriverWords(connection));
    return check;
  }
  const IdentifierQuoting& quoting = connection.quoting();
  const std::string table = QuoteIdentifier(settings.tableName, quoting);
  // The condition is false for every row, so the database checks the names without returning data.
  const std::string tableSql = "SELECT * FROM " + table + " WHERE 1=0";
  if (std::string refused = Run(connection, tableSql); !refused.empty()) {
    check.errors.push_back("table \"" + settings.tableName + "\": the database refuses " +
                           tableSql + ": " + refused);
    return check;
  }

  // The columns the search selects: the project's, then link columns the project lacks.
  std::set<std::string> asked;
  std::vector<std::pair<std::string, const CZeltoColumn*>> columns;
  // Starts at 1 because column 0 is the rank column, whose name is not asked of the table; the
  // link loop below starts at 0, so a link on the rank column is checked too.
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    const CZeltoColumn& column = project.column(i);
    // Names are compared in upper case, so "Year" and "YEAR" are asked once, in the spelling met
    // first. The stored pointer refers into project.
    if (asked.insert(ToUpperAscii(column.name)).second) columns.emplace_back(column.name, &column);
  }
  for (std::size_t i = 0; i < project.columnCount(); ++i) {
    const std::string& link = project.column(i).linkColumnName;
    if (!link.empty() && asked.insert(ToUpperAscii(link)).second) {
      // No column object stands behind this name: nullptr picks the "link column" label and skips
      // the markup query.
      columns.emplace_back(link, nullptr);
    }
  }
  for (const auto& [name, column] : columns) {
    const std::string quoted = QuoteIdentifier(name, quoting);
    const std::string sql = "SELECT " + quoted + " FROM " + table + " WHERE 1=0";
    const std::string label =
        column != nullptr ? "column \"" + name + "\"" : "link column \"" + name + "\"";
    if (std::string refused = Run(connection, sql); !refused.empty()) {
      check.errors.push_back(label + ": the database refuses " + sql + ": " + refused);
      continue;
    }
    if (options.escapingOn || column == nullptr || !IsTextColumn(*column)) continue;
    // A column whose type takes no LIKE (a truth value read as text) holds no markup either.
    bool markup = false;
    // The answer is not used: a refused query leaves markup false and adds no error.
    Run(connection, "SELECT " + quoted + " FROM " + table + " WHERE " + quoted + " LIKE '%<%'",
        &markup);
    if (markup) {
      check.warnings.push_back(label +
                               " holds markup (a value with \"<\" and a tag name); the pages "
                               "write it as it stands: set Escape Database Values = 1 in the "
                               "[Administrator] section of the server's configuration unless "
                               "the markup is meant to show");
    }
  }
  connection.Disconnect();
  return check;
}

}  // namespace zelto
