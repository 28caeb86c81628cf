// The search server's numbered messages: texts looked up by number, "%1" standing for a value the
// caller fills in. Numbers 1 to 27 and 29 have a text; 28 and every other number have none.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// The text of message `number`, or nullptr when the number has no message.
const char* NumberedMessage(int number);

// `text` with every "%1" replaced by `value` (the inserted value is not scanned again).
std::string FillMessage(std::string_view text, std::string_view value);

// NumberedMessage(number) filled with `value`; empty when the number has no message.
std::string FormatMessage(int number, std::string_view value);

}  // namespace zelto
