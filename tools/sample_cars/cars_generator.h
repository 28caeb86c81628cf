// The bundled sample's data: a table of used cars for sale, made up from a fixed seed so that
// every run gives the same rows, and written into an SQLite database file. Some rows carry a small
// GIF picture of the car, a few leave the mileage or the colour unknown (NULL), and some dealer and
// model names hold apostrophes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::sample {

struct CarRow {
  int id = 0;
  std::string make;
  std::string model;
  int price = 0;  // whole dollars
  int year = 0;
  std::optional<int> mileage;  // miles; unknown for a few cars
  std::optional<std::string> colour;
  std::string zipCode;      // five digits, leading zeros kept
  std::string listingDate;  // YYYY-MM-DD
  std::string dealer;
  std::optional<std::string> photo;  // GIF bytes
};

inline constexpr std::size_t kDefaultCarRows = 5000;
inline constexpr std::uint64_t kDefaultSeed = 20240607;

// The rows of the sample, ids 1..rows. The same arguments always give the same rows.
std::vector<CarRow> GenerateCars(std::size_t rows = kDefaultCarRows,
                                 std::uint64_t seed = kDefaultSeed);

// A width x height GIF picture (GIF89a, 128-colour palette) of a car in the colour (r, g, b).
std::string CarPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The statement that creates the table `Cars`.
extern const char* const kCreateCarsTable;

// Writes the rows as table Cars into a new SQLite database at `path`, replacing any file there.
// The database is built in a temporary file beside it and renamed when complete, so a failure
// leaves no half-written database. False with a message on failure.
bool WriteCarsDatabase(std::string_view path, const std::vector<CarRow>& rows, std::string& error);

}  // namespace zelto::sample
