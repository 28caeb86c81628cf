// The text of a configuration file with one publisher account set: the line `NAME = HASH` in
// section [Publishers], every other line kept byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// True for an account name that the publisher's requests and the file's syntax carry unchanged:
// 1 to 64 letters, digits, '.', '_' and '-'.
bool IsValidAccountName(std::string_view name);

// `text` with the account `name` set to `hash`. Every line of that name in a [Publishers] section
// (names compared without regard to case, as the configuration store does) becomes
// `name = hash`; when there is none, the line goes after the last line of the last [Publishers]
// section that is not blank, or a new section is appended at the end.
std::string SetAccountLine(std::string_view text, std::string_view name, std::string_view hash);

}  // namespace zelto
