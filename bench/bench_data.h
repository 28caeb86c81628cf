// The benchmark's table: cars for sale with a number (Price), a date (Listed), a text searched by
// exact match (Colour) and a text searched through a value map (Make), plus an id and a title that
// are shown but not searched. Rows come from a fixed seed, so the same row count always gives the
// same table, on SQLite and PostgreSQL alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelto::bench {

struct BenchRow {
  int id = 0;          // 1..rows
  int price = 0;       // whole units, 500..95000
  std::string listed;  // YYYY-MM-DD, 2005-01-01 .. 2024-02-29
  std::string colour;  // one of kColours
  std::string make;    // one of kMakes (display spelling)
  std::string title;   // make + model
};

struct MakeEntry {
  const char* name;  // as stored in the table
  const char* key;   // value-map key (upper case)
  int x, y;          // value-map point
  int weight;        // relative frequency
  int basePrice;
};

struct ColourEntry {
  const char* name;
  int weight;
};

extern const std::vector<MakeEntry> kMakes;
extern const std::vector<ColourEntry> kColours;

// Row `id` (1-based) of the table made from `seed`; independent of the row count.
BenchRow MakeRow(int id, std::uint64_t seed);

inline constexpr std::uint64_t kBenchSeed = 0x5A17C0DEull;

// The statement that creates the table `Cars` (works on SQLite and PostgreSQL).
extern const char* const kCreateTable;

// The indexes on the searched columns.
extern const std::vector<std::string> kIndexStatements;

// The value map of the Make column as the JSON that `zelto-project build` reads.
std::string ValueMapJson();

}  // namespace zelto::bench
