#include "model/column_names.h"

namespace zelto {

std::optional<std::uint16_t> ImportanceWeightOf(std::string_view name) {
  const std::optional<std::size_t> index = kImportanceNames.Find(name);
  if (!index) return std::nullopt;
  return kImportanceWeights[*index];
}

const char* ImportanceName(std::int16_t weight) {
  for (std::size_t i = 0; i < kImportanceWeights.size(); ++i) {
    // The names are literals, so their views end with a NUL.
    if (kImportanceWeights[i] == weight) return kImportanceNames.names()[i].data();
  }
  return kImportanceNames.Name(2).data();
}

}  // namespace zelto
