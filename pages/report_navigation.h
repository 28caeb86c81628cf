// Stepping through a result from a report form: the keys list that the results table left in the
// ZeltoKeys cookie ("|17|23|5|" gives "17|23|5"), the key that FIRST, PREVIOUS, NEXT and LAST lead
// to, and the row-detail address of that key.
#pragma once

#include <string>
#include <string_view>

#include "pages/report_tag.h"

namespace zelto {

// The keys list of the request's cookie text: after "ZeltoKeys=|" up to the end of that cookie's
// value (the next ';' or the end of the text), its last character (the closing '|') left out.
// Empty without the cookie or when it lists no key.
std::string KeysListFromCookie(std::string_view cookie);

// The key a navigation keyword leads to from `currentKey`, by whole entries of `keysList`
// (compared case-sensitively): NEXT the following entry, PREVIOUS the preceding one, FIRST the
// first, LAST the last. The current key itself when it is not listed, has no such neighbour, or
// the list has a single entry or none.
std::string NavigationTarget(ReportLink link, std::string_view keysList,
                             std::string_view currentKey);

// The pieces of a row-detail address, each already written as it must appear in the page.
struct RowDetailAddress {
  std::string programName;
  std::string pageName;
  std::string key;
  std::string projectName;
  std::string keyColumn;
};

// programName?RowDetail&Page=..&Key=..&Project=..&KeyColumn=..
std::string RowDetailAddressText(const RowDetailAddress& address);

}  // namespace zelto
