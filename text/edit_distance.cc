#include "text/edit_distance.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/ascii_text.h"

namespace zelto {

std::size_t EditDistanceIgnoringCase(std::string_view a, std::string_view b) {
  // One row of the distance table at a time: row[j] is the distance of a[0..i) and b[0..j).
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = ToUpperAscii(a[i - 1]) == ToUpperAscii(b[j - 1]);
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace zelto
