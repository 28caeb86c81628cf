// The small SQL text rules every statement of the search shares: how names and literal texts are
// written, how numeric operands are written, the engine's type codes and target kinds, the
// text-column rule, and the width of a column's range.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/db_connection.h"
#include "model/column_names.h"
#include "model/sc_value.h"
#include "text/number_text.h"  // numeric operands: NumberText, ParseDecimal

namespace zelto {

// A name as written in SQL. A name in brackets is used as it stands (on data sources that reject
// brackets its inside is written with the quote character instead). A name that, upper-cased,
// starts with A-Z, holds only A-Z, 0-9, '_', '.', '-' and is not one of IN, LIKE, BETWEEN, MIN,
// MAX, SUM, AVG is written bare. Any other name is quoted: "[" + name + "]", or with the
// connection's quote character. A name that would break out of its quotes (a ']' inside brackets,
// the quote character itself) is written with the quote character, doubled inside.
std::string QuoteIdentifier(std::string_view name, const IdentifierQuoting& quoting);

// The text with every single quote doubled, for use between single quotes.
std::string QuoteLiteral(std::string_view text);
void AppendLiteral(std::string& out, std::string_view text);

// The LIKE pattern of texts that contain `text`, between single quotes: '%' + text + '%' with each
// single quote and each backslash doubled. Written after LIKE (or inside UPPER(...)) and followed
// by kLikeEscape, so that a backslash in the text is a plain character on every database (MySQL
// and PostgreSQL read it as LIKE's escape character by default, SQLite does not); '%' and '_' in
// the text stay wildcards.
std::string ContainsPattern(std::string_view text);
// Names the backslash as the escape character of the LIKE before it.
inline constexpr std::string_view kLikeEscape = " ESCAPE '\\'";

// Type code of a data type text (case ignored): NUMERIC 0 ... NONE 7; any other text 7.
int TypeCode(std::string_view dataType);
// The target kind a search column takes from its kind text (case ignored): the kind of the name
// table; kNone for an empty text, kUnknown for any other text.
TargetKind SearchKindOf(std::string_view kindName);

// SQL_CHAR, SQL_VARCHAR or SQL_LONGVARCHAR, unless the kind is "ZIP CODE".
bool IsTextColumn(int sqlType, TargetKind kind);

// The width of a range by type code: NUMERIC max - min; DATETIME day difference + 1; TIME 86400;
// DATE day difference; other codes keep `previous`.
double RangeWidth(int typeCode, const SCValue& minimum, const SCValue& maximum, double previous);

}  // namespace zelto
