#include "model/column_names.h"

#include <cstddef>

namespace zelto {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

template <std::size_t N>
int Lookup(const std::array<std::string_view, N>& table, std::string_view name, int missing) {
  for (std::size_t i = 0; i < N; ++i) {
    if (EqualsIgnoringCase(table[i], name)) return static_cast<int>(i);
  }
  return missing;
}

}  // namespace

int TargetKindNameCode(std::string_view name) { return Lookup(kTargetKindNames, name, -1); }
int FormatNameCode(std::string_view name) { return Lookup(kFormatNames, name, -1); }

}  // namespace zelto
