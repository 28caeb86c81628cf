#include "model/column_names.h"

namespace zelto {

std::optional<std::uint16_t> ImportanceWeightOf(std::string_view name) {
  const std::optional<std::size_t> index = kImportanceNames.Find(name);
  if (!index) return std::nullopt;
  return kImportanceWeights[*index];
}

}  // namespace zelto
