// `^NAME^` substitution of a template page: the request's values put into the template's text
// before it is scanned, so that no value can change what the page does.
//
// Where a marker stands decides how its value is written:
//   - inside the statement of a `{Zelto SQL ...}` tag the value is data: between the statement's
//     single quotes with each apostrophe doubled; outside them only when it reads wholly as a
//     number. Any other value (and one holding '"', '{' or '}') is refused: it writes nothing and
//     its offset is kept, so that the tag fails without running anything;
//   - in the first two words of a tag (`Zelto` and the tag word) a value is refused unless it is
//     letters, digits and '_' only, so a value can never make a tag of its own kind;
//   - everywhere else the value is HTML-escaped (& < > " ' as entities) and its braces are
//     written as "&#123;" and "&#125;", so it can neither show as markup nor open a tag.
#pragma once

#include <cstddef>
#include <vector>

#include "text/form_value.h"
#include "text/template_text.h"

namespace zelto {

// Substitutes the request's values into `text` (caret markers, keep-empty on; values count as
// read). Returns the offsets in the rebuilt text where a value was refused, in order.
std::vector<std::size_t> SubstituteTemplateParameters(TemplateText& text, ParameterMap& parameters);

// The value as written outside SQL statements: HTML-escaped, braces as character references.
std::string EscapeTemplateValue(std::string_view value);

}  // namespace zelto
