// The link that template tags put around a database value (a Column tag's LinkColumn, the Anchor
// display): "<a href=" and the value, with "mailto:" in front of an address holding '@' but no
// ':', and "http:" (plus "//" when it holds no '/') in front of any other value without ':'. A
// value with a scheme other than http:, https:, mailto: or ftp: (javascript:, data:, ...) gets no
// link.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// "<a href=" + scheme + value + ">": `intranet` gives `<a href=http://intranet>`, `docs/a.htm`
// gives `<a href=http:docs/a.htm>`, `a@b.org` gives `<a href=mailto:a@b.org>`; "" when the value's
// own scheme is not permitted (the caller writes the text without a link).
std::string ValueLinkOpening(std::string_view value);

}  // namespace zelto
