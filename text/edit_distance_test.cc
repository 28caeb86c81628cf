/*
 * Runs a table of text pairs through EditDistanceIgnoringCase, among them equal texts, texts
 * differing in case and an empty side.
 */
#include "text/edit_distance.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

TEST(EditDistanceTest, CountsEditsWithoutRegardToCase) {
  // "Frod" and "Ford" are 2 apart, as swapped neighbours cost two edits.
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  } cases[] = {
      {"Toyota", "Toyota", 0}, {"toyota", "TOYOTA", 0},  {"Toyta", "Toyota", 1},
      {"Frod", "Ford", 2},     {"", "Ford", 4},          {"Ford", "", 4},
      {"Honda", "Hyundai", 3}, {"kitten", "sitting", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistanceIgnoringCase(c.a, c.b), c.distance) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace zelto
