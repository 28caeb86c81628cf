// The results table page, the answer of the "Table" command: the search form with the visitor's
// values, one table row per ranked database row (best first) with a rank cell and one cell per
// shown column, and the form's footer. Cells show grade symbols, scores and values and may be
// links: to an address held in a column (kind 78), to a fixed address followed by a column value
// (79), or to a row-detail page (80). When row-detail links are drawn the page also sets the keys
// cookie, which lists the key of every row for the detail page's first/previous/next/last links.
//
// Database values are written as they are fetched, unless the administrator's "Escape Database
// Values" is set: then every value is HTML-escaped (and a link address from a value escaped for
// its unquoted attribute). Links of kinds 78 and 79 lead only to http:, https:, mailto:, ftp: or
// relative addresses; a cell whose link address has any other scheme is written without the link.
// Request parameters that nothing has read are
// carried on in links; they are percent-encoded there so that each pair arrives as it left and no
// value can end the link's attribute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/search_engine.h"
#include "pages/ranked_row.h"
#include "pages/search_form.h"

namespace zelto {

class CGrades;
class CServerRequest;

// Display flag bits of a column.
inline constexpr int kShowSymbol = 1;
inline constexpr int kShowValue = 2;
inline constexpr int kShowScore = 4;

// The handler of the "Table" command: prepares the search (a failure has written its message
// page), then writes the page. Never throws.
void TableCommand(CServerRequest& request);

// Whether a prepared request searches: its project searches without targets, or the request gave
// a target, or its header switch is set. Otherwise the results table shows the search form alone.
bool SearchAsked(const CServerRequest& request);

// The page after a successful search preparation (the request holds the project; `rows` walks the
// request's search): the search form alone when nothing asks for a search, else the form, the
// ranked rows, the keys cookie when row-detail links were drawn, and the footer. A failed search
// gives the message page "Bad result set." after the form; a row that cannot be fetched ends the
// rows with "Unable to fetch row: error 0" and no cookie.
void WriteTablePage(CServerRequest& request, const SearchPageSettings& settings, ResultRows& rows);

// One image tag for a score: the first grade (all but the last) whose threshold the score
// reaches, else the last grade; `flags` tells whether a value or score stands next to it.
std::string GradeSymbol(const CGrades& grades, std::string_view iconsWebPath, int score, int flags);

// The rank cell's content for rank `rank` (negative: no rank), the rank column's display flags
// and the 1-based row number.
std::string RankContent(const CGrades& grades, std::string_view iconsWebPath, int rank, int flags,
                        int rowNumber);

// A data cell's content for the column's score (negative: none), its display flags, the value
// text and whether the column has a target.
std::string CellContent(const CGrades& grades, std::string_view iconsWebPath, int score, int flags,
                        std::string_view value, bool hasTarget);

// "&name=value" for each parameter whose read flag is clear, in the parameter map's order, name
// and value percent-encoded (UrlEncode, and '&' and '=' as well). Does not set the read flags.
// Pairs longer than kCarriedParametersLimit in all are not carried at all: no web server takes a
// request line that long, and a page repeats them in every link (a large request would come back
// many times over).
inline constexpr std::size_t kCarriedParametersLimit = 8192;
std::string CarriedParameters(const CServerRequest& request);

// Whether a key can stand in the keys cookie: it holds no control character, ';', ',' or '|'
// (any of them would end the list entry, the cookie or the header line).
bool FitsKeysCookie(std::string_view key);

// The most bytes of the keys cookie after "Set-Cookie: " (its name, value and attributes): what
// every browser keeps, and within what web servers take as a header line.
inline constexpr std::size_t kKeysCookieLimit = 4096;

// Sets the extra header line to the keys cookie "Set-Cookie: ZeltoKeys=|k1|k2|...|; path=/;
// expires=\n": for each of the first `rowCount` rows that can be selected, the text of result
// column `keyColumn`; a row whose key does not fit the cookie is left out (navigation from the
// detail page skips it). The list stops before the key that would take the cookie beyond
// kKeysCookieLimit bytes: the detail page's navigation then ends at the last key listed (its Last
// and, from there, its Next).
void WriteKeysCookie(CServerRequest& request, ResultRows& rows, int rowCount, int keyColumn);

}  // namespace zelto
