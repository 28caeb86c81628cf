// The link that template tags put around a database value (a Column tag's LinkColumn, the Anchor
// display): "<a href=" and the value, with "mailto:" in front of an address holding '@' but no
// ':', and "http:" (plus "//" when it holds no '/') in front of any other value without ':'.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// "<a href=" + scheme + value + ">": `intranet` gives `<a href=http://intranet>`, `docs/a.htm`
// gives `<a href=http:docs/a.htm>`, `a@b.org` gives `<a href=mailto:a@b.org>`.
std::string ValueLinkOpening(std::string_view value);

}  // namespace zelto
