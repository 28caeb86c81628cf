// Letter case and blanks of 8-bit text, for the words the system compares and the names it
// upper-cases: command words, parameter and column names, type, kind and format names, option
// words. Only the ASCII letters a-z and A-Z have a case here; every other byte, bytes from 0x80 up
// included, stays as it is and compares by its value, whatever the process locale says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelto {

// 'a'-'z' to 'A'-'Z'; any other byte unchanged.
constexpr char ToUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// 'A'-'Z' to 'a'-'z'; any other byte unchanged.
constexpr char ToLowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `a` and `b` have the same length and their bytes are equal after ToUpperAscii.
// Defined here so that the row scoring, which compares every cell, can inline it.
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  }
  return true;
}

// Copies of `text` with ToUpperAscii / ToLowerAscii applied to every byte.
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

// `text` without the spaces and tabs at its start and its end (no other byte counts as blank).
std::string_view TrimSpacesAndTabs(std::string_view text);

// Writes ToUpperAscii of `text` into `out`, replacing its contents and reusing its capacity.
void ToUpperAsciiInto(std::string_view text, std::string& out);

}  // namespace zelto
