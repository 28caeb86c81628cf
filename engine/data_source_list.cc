/*
 * Splits a connection setting at its commas into trimmed names, giving at least one entry even for
 * blank input.
 */
#include "engine/data_source_list.h"

#include "platform/ascii_text.h"

namespace zelto {

std::vector<std::string> DataSourceList(std::string_view dsn) {
  if (dsn.find(',') == std::string_view::npos) return {std::string(dsn)};
  std::vector<std::string> names;
  std::size_t start = 0;
  // With <= a trailing comma still yields its empty last piece; start then passes size() and the
  // loop ends.
  while (start <= dsn.size()) {
    std::size_t comma = dsn.find(',', start);
    if (comma == std::string_view::npos) comma = dsn.size();
    std::string_view name = TrimSpacesAndTabs(dsn.substr(start, comma - start));
    if (!name.empty()) names.emplace_back(name);
    start = comma + 1;
  }
  if (names.empty()) names.emplace_back();
  return names;
}

}  // namespace zelto
