#include "model/column_names.h"

#include <cstddef>

#include "platform/ascii_text.h"

namespace zelto {
namespace {

template <std::size_t N>
int Lookup(const std::array<std::string_view, N>& table, std::string_view name, int missing) {
  for (std::size_t i = 0; i < N; ++i) {
    if (EqualsIgnoreCase(table[i], name)) return static_cast<int>(i);
  }
  return missing;
}

}  // namespace

int TargetKindNameCode(std::string_view name) { return Lookup(kTargetKindNames, name, -1); }
int FormatNameCode(std::string_view name) { return Lookup(kFormatNames, name, -1); }

}  // namespace zelto
