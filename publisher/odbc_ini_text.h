// The text of an ODBC data-source file (odbc.ini): `[NAME]` lines open the section of a data
// source, `KEY = VALUE` lines inside it are its attributes. Changing one data source keeps every
// other line of the file byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto {

using IniEntries = std::vector<std::pair<std::string, std::string>>;

// The names of the sections of `text`, in order: the text between the '[' that starts a line
// (after blanks) and the first ']' after it, blanks around it dropped.
std::vector<std::string> IniSectionNames(std::string_view text);

// `text` without the sections named `name` (compared without regard to case; a section runs up
// to the next section line) and with the section `[name]` holding `entries` as `KEY = VALUE`
// lines at its end, after a blank line.
std::string WithIniSection(std::string_view text, std::string_view name, const IniEntries& entries);

}  // namespace zelto
