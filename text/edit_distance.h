// The edit distance of two texts: the fewest single-character insertions, deletions and
// substitutions that turn one into the other, with ASCII letters compared without regard to case.
#pragma once

#include <cstddef>
#include <string_view>

namespace zelto {

std::size_t EditDistanceIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zelto
