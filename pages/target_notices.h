// The notices above a page's results: one line per target that was not read as written (see
// cgi/target_notice.h), each in the visitor's words (HTML-escaped), misspelt text targets with
// links that repeat the search with a known value. All lines sit in one
// <div class="zelto-notice"> so that a designer's style sheet can place them.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

class CServerRequest;
class ResultRows;

// After a search of `rankedCount` kept rows: notes the exact-match and part-of-text targets on
// which no kept row scored above 0 and whose values the request could not check beforehand (no
// whole histogram), and, when targets were given and the best row ranks 0, that no row comes
// close to them. Leaves `rows` on any row: callers that stand on a row go back to it.
void NoteAfterSearch(CServerRequest& request, ResultRows& rows, int rankedCount);

// Notes that the visitor sent the search form (its "ZLTHDR2" field) without a usable target.
void NoteMissingTarget(CServerRequest& request);

// The notices element, or "" when the request has no notice. Suggested values link to the search
// of `command` ("Table", "Template") with the request's other fields.
std::string NoticesHtml(const CServerRequest& request, std::string_view command);

}  // namespace zelto
