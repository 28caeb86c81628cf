// The restriction that every statement of a search respects: the project's restriction template
// filled with the visitor's fields, or for a template page the key restriction made from a key
// column and a key. Both are made so that the visitor's text can only ever stand as a literal: a
// value between the template's single quotes is written as a quoted text, a value outside quotes
// only when it is wholly a number, and a key restriction only for a project column and a key that
// is one literal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/form_value.h"

namespace zelto {

class CR7zeltoDoc;

// The project's restriction template filled with the request's fields. `^NAME^` markers take the
// values of the fields NAME (keep-empty off; values count as read). A value that stands between
// single quotes of the template is written with its single quotes doubled; a value outside quotes
// is written only when it reads wholly as a number (a negative number in parentheses), otherwise it
// is refused. Then the text is cut at '{' and '}': text outside braces stays (a refused value in it
// writes nothing), and each {...} group is taken over without its braces only when every marker in
// it was filled with an accepted value. Braces and carets inside values are plain characters.
std::string ResolveRestrictionTemplate(std::string_view restrictionTemplate,
                                       ParameterMap& parameters);

// The key restriction `<column>=<key>` of a template page, or nothing. Made only when `keyColumn`
// names a column of `project` after the rank column (compared without regard to case; written
// with `quoteIdentifier` from the project's spelling) and `keyValue`, blanks around it ignored, is
// one SQL literal: a plain decimal number or a text in single quotes with inner quotes doubled.
std::optional<std::string> KeyRestriction(
    const CR7zeltoDoc& project, const std::function<std::string(std::string_view)>& quoteIdentifier,
    std::string_view keyColumn, std::string_view keyValue);

}  // namespace zelto
