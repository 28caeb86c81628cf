/*
 * Builds the benchmark's car rows from two weighted tables and a hash-based generator, and writes
 * the matching value map. MakeRow starts a generator from the seed and the id, then draws make,
 * colour, age, price spread and model in that order, so adding or moving a draw changes the fields
 * drawn after it. kMakes feeds both the rows and ValueMapJson, which keeps stored names and map
 * keys in step.
 */
#include "bench/bench_data.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace zelto::bench {

// Weighted walks the entries in order, so reordering them or changing a weight gives other rows
// for the same seed. The weights add up to 1225, so Volkswagen's 120 is about one row in ten.
const std::vector<MakeEntry> kMakes = {
    {"Audi", "AUDI", 6000, 6500, 60, 26000},
    {"BMW", "BMW", 6400, 6900, 60, 28000},
    {"Mercedes", "MERCEDES", 7000, 7200, 55, 30000},
    {"Volvo", "VOLVO", 5200, 5000, 40, 24000},
    {"Volkswagen", "VOLKSWAGEN", 4200, 4000, 120, 18000},
    {"Skoda", "SKODA", 3200, 3000, 70, 14000},
    {"Seat", "SEAT", 3000, 3300, 50, 13000},
    {"Ford", "FORD", 3500, 2800, 110, 14000},
    {"Opel", "OPEL", 3300, 2600, 80, 12000},
    {"Renault", "RENAULT", 2800, 3000, 70, 12000},
    {"Peugeot", "PEUGEOT", 2900, 3100, 70, 12500},
    {"Citroen", "CITROEN", 2700, 2900, 50, 11500},
    {"Fiat", "FIAT", 2000, 2000, 50, 9000},
    {"Dacia", "DACIA", 1200, 800, 40, 8000},
    {"Toyota", "TOYOTA", 4500, 4200, 90, 17000},
    {"Honda", "HONDA", 4300, 4400, 40, 16000},
    {"Mazda", "MAZDA", 4000, 4500, 35, 16500},
    {"Nissan", "NISSAN", 3600, 3400, 45, 14500},
    {"Kia", "KIA", 2600, 2500, 45, 13000},
    {"Hyundai", "HYUNDAI", 2700, 2600, 45, 13500},
};

const std::vector<ColourEntry> kColours = {
    {"Black", 22}, {"White", 20}, {"Silver", 16}, {"Grey", 14},  {"Blue", 10}, {"Red", 7},
    {"Green", 3},  {"Yellow", 1}, {"Brown", 2},   {"Orange", 1}, {"Beige", 2}, {"Purple", 1},
};

// The column order is a contract: WriteSqlite inserts by position and WriteCsv writes its fields
// in the same order.
const char* const kCreateTable =
    "CREATE TABLE Cars (Id INTEGER PRIMARY KEY, Price INTEGER, Listed DATE, Colour VARCHAR(20), "
    "Make VARCHAR(20), Title VARCHAR(40))";

const std::vector<std::string> kIndexStatements = {
    "CREATE INDEX CarsPrice ON Cars (Price)",
    "CREATE INDEX CarsListed ON Cars (Listed)",
    "CREATE INDEX CarsColour ON Cars (Colour)",
    "CREATE INDEX CarsMake ON Cars (Make)",
};

namespace {

// SplitMix64: one well-mixed 64-bit number per (seed, id, draw), so a row does not depend on
// the rows before it.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

class RowRandom {
 public:
  // The inner Mix scatters the id before the seed is joined in; with a bare xor, seed 4 with id 1
  // and seed 5 with id 0 would start alike.
  RowRandom(std::uint64_t seed, int id) : state_(Mix(seed ^ Mix(static_cast<std::uint64_t>(id)))) {}
  std::uint64_t Next() { return state_ = Mix(state_); }
  // Uniform in [0, n).
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  std::uint64_t state_;
};

// Takes one draw below the sum of the weights and subtracts weights until it falls inside an
// entry. For the colours, 45 less Black's 22 and White's 20 leaves 3, which is below 16, so
// Silver. The sum must be positive, because Below divides by it.
template <typename Entry>
const Entry& Weighted(const std::vector<Entry>& entries, RowRandom& random) {
  int total = 0;
  for (const Entry& e : entries) total += e.weight;
  int pick = random.Below(total);
  for (const Entry& e : entries) {
    if (pick < e.weight) return e;
    pick -= e.weight;
  }
  return entries.back();
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
std::string DateText(long days) {
  // Counts from 1 March of year 0, so that a leap day is the last day of its year. Day 12784
  // becomes 732252: era 5, day 1767 of the era, year 4, day 306, month 10 after March, hence
  // 2005-01-01.
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char text[72];  // room for three longs of any size: the compiler checks it
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", y, m, d);
  return text;
}

constexpr long kFirstDay = 12784;  // 2005-01-01
constexpr long kDays = 7000;       // up to 2024-02-29

}  // namespace

BenchRow MakeRow(int id, std::uint64_t seed) {
  RowRandom random(seed, id);
  BenchRow row;
  row.id = id;
  const MakeEntry& make = Weighted(kMakes, random);
  row.make = make.name;
  row.colour = Weighted(kColours, random).name;
  const long age = random.Below(static_cast<int>(kDays));
  row.listed = DateText(kFirstDay + kDays - 1 - age);
  // Newer listings and some models cost more; the spread keeps every price in 500..95000.
  const double ageFactor = 1.25 - 0.9 * static_cast<double>(age) / kDays;
  const double spread = 0.55 + 0.9 * random.Unit();
  int price = static_cast<int>(make.basePrice * ageFactor * spread);
  // With the present base prices the product runs from about 1540 (8000 * 0.35 * 0.55) to about
  // 54375 (30000 * 1.25 * 1.45); the limits hold the range if makes far outside these are added.
  if (price < 500) price = 500;
  if (price > 95000) price = 95000;
  row.price = price;
  static const char* const kModels[] = {"Compact", "Estate", "Saloon", "Coupe", "SUV",
                                        "Van",     "Cabrio", "Hatch",  "Sport", "Family"};
  // The bound 10 must equal the number of models in kModels.
  row.title = std::string(make.name) + " " + kModels[random.Below(10)];
  return row;
}

std::string ValueMapJson() {
  nlohmann::ordered_json map;
  map["file"] = "valueMap";
  map["version"] = 6;
  map["mapTexts"] = {"Makes", "cheap", "dear", "", "", ""};
  map["unplacedNames"] = nlohmann::ordered_json::array();
  map["pointsVersion"] = 4;
  nlohmann::ordered_json points = nlohmann::ordered_json::array();
  for (const MakeEntry& m : kMakes) {
    // A braced list of pairs that each start with a string becomes a JSON object, not an array.
    points.push_back({{"key", m.key}, {"x", m.x}, {"y", m.y}, {"listFlag", 1}});
  }
  map["points"] = points;
  map["trailerWords"] = std::vector<int>(11, 0);
  map["trailerTexts"] = {"", "", ""};
  map["trailerEndWords"] = {0, 1, 0, 1};
  return map.dump(2) + "\n";
}

}  // namespace zelto::bench
