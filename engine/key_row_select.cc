/*
 * Runs a selection whose only condition compares a key column with a bound parameter.
 * DescribeKeyColumn comes first and yields the DbColumn that SelectByKey needs for the parameter's
 * type; one description can serve many keys. SelectByKey puts the key through KeyFitsType before
 * it allocates the statement, so a misfit costs no database call. Table and column names are
 * quoted here, but selectList enters the statement as given and must already be valid SQL.
 */
#include "engine/key_row_select.h"

#include <string>

#include "engine/sql_text.h"
#include "engine/sql_types.h"
#include "text/number_text.h"

namespace zelto {

bool KeyFitsType(std::int16_t sqlType, std::string_view key) {
  if (sqltype::IsCharacterType(sqlType) || sqltype::IsDateTimeType(sqlType)) return true;
  return IsPlainDecimal(key, /*exponent=*/false);
}

std::optional<DbColumn> DescribeKeyColumn(DbConnection& connection, std::string_view table,
                                          std::string_view keyColumn) {
  const IdentifierQuoting& quoting = connection.quoting();
  DbStatement statement(connection);
  // Each step runs only if the one before succeeded, and a result of other than one column also
  // counts as undescribed.
  if (!statement.Allocate() ||
      !statement.Prepare("SELECT " + QuoteIdentifier(keyColumn, quoting) + " FROM " +
                         QuoteIdentifier(table, quoting)) ||
      !statement.BindColumns(false) || statement.columnCount() != 1) {
    return std::nullopt;
  }
  return statement.column(0);
}

bool SelectByKey(DbStatement& statement, std::string_view selectList, std::string_view table,
                 std::string_view keyColumn, const DbColumn& keyType, std::string_view key,
                 bool bindValues) {
  if (!KeyFitsType(keyType.sqlType, key)) return false;
  DbConnection& connection = statement.connection();
  const IdentifierQuoting& quoting = connection.quoting();
  const std::string sql = "SELECT " + std::string(selectList) + " FROM " +
                          QuoteIdentifier(table, quoting) + " WHERE " +
                          QuoteIdentifier(keyColumn, quoting) + " = ?";
  // A text key is passed at its own length: a column size would let the driver cut it. A
  // whole-number column takes a key with decimals ("13.0") as the number it stands for; one with
  // a fraction ("13.5") matches no row.
  std::string value(key);
  // "13.0" is cut at the point to "13" and "5." to "5". ".0" leaves nothing and "-.0" leaves a
  // bare sign, so a 0 is added to keep the text a number.
  const std::size_t point = value.find('.');
  if (sqltype::IsWholeNumberType(keyType.sqlType) && point != std::string::npos) {
    if (value.find_first_not_of('0', point + 1) != std::string::npos) return false;
    value.resize(point);
    if (value.empty() || value == "-" || value == "+") value += '0';
  }
  const std::uint32_t size = sqltype::IsCharacterType(keyType.sqlType) ? 0 : keyType.columnSize;
  // The parameter is bound after the prepare and before the execute, while the local value still
  // exists. Rows are left for the caller to fetch.
  return statement.Allocate() && statement.Prepare(sql) &&
         statement.BindTextParameter(1, keyType.sqlType, size, keyType.decimalDigits, value) &&
         statement.Execute() && statement.BindColumns(bindValues);
}

}  // namespace zelto
