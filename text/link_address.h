// Which addresses a link drawn from a database value may lead to. A browser runs a javascript:
// (or data:, vbscript:, ...) address as code of the page, so a link whose address a table's
// content chooses takes only the schemes http, https, mailto and ftp, or an address without a
// scheme (relative to the page).
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// True for an address with the scheme http:, https:, mailto: or ftp: (any case) and for a
// relative address. The address is read as a browser reads an attribute value: leading blanks
// and control characters are skipped and tabs and line ends inside are ignored. A scheme part
// holding '&' is refused too, since a character reference could spell another scheme
// ("javascript&#58;...").
bool IsPermittedLinkAddress(std::string_view address);

// An address for an unquoted HREF attribute with every database byte escaped: HtmlEscape, and
// white space (which would end the attribute) percent-encoded.
std::string EscapedUnquotedAddress(std::string_view address);

}  // namespace zelto
