/*
 * Makes the rows of a used-car table from one seeded number stream and stores them in an SQLite
 * file. GenerateCars draws the fields of a car one after another from a single Random, with
 * weighted odds for colours and zip code areas and even odds for models and dealers. CarPicture
 * turns a colour into GIF bytes and draws no numbers. WriteCarsDatabase takes the finished rows,
 * fills a temporary database in one transaction and renames it over the target. Changing a table
 * or the order of draws changes the rows that a seed gives.
 */
#include "tools/sample_cars/cars_generator.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/file_system.h"

namespace zelto::sample {

namespace {

// SplitMix64: small, fast, and the same on every platform (the standard distributions are not).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number in [lo, hi].
  int Between(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // True with the given chance in percent.
  bool Percent(int chance) { return static_cast<int>(Next() % 100) < chance; }

 private:
  std::uint64_t state_;
};

struct Model {
  const char* make;
  const char* name;
  int newPrice;  // dollars, when new
};

constexpr std::array<Model, 30> kModels = {{
    {"Ford", "Fiesta", 17000},
    {"Ford", "Focus", 22000},
    {"Ford", "Mustang", 38000},
    {"Ford", "F-150", 42000},
    {"Toyota", "Corolla", 23000},
    {"Toyota", "Yaris", 18000},
    {"Toyota", "Camry", 28000},
    {"Toyota", "RAV4", 31000},
    {"Volkswagen", "Golf", 25000},
    {"Volkswagen", "Polo", 19000},
    {"Volkswagen", "Passat", 30000},
    {"Honda", "Civic", 24000},
    {"Honda", "Accord", 29000},
    {"Honda", "Jazz", 18500},
    {"BMW", "3 Series", 45000},
    {"BMW", "5 Series", 58000},
    {"BMW", "X3", 50000},
    {"Mercedes-Benz", "C-Class", 47000},
    {"Mercedes-Benz", "E-Class", 60000},
    {"Mercedes-Benz", "A-Class", 36000},
    {"Renault", "Clio", 17500},
    {"Renault", "Megane", 22500},
    {"Fiat", "500", 16500},
    {"Fiat", "Panda", 14000},
    {"Chevrolet", "Malibu", 26000},
    {"Chevrolet", "Silverado", 40000},
    {"Nissan", "Micra", 15500},
    {"Nissan", "Qashqai", 28000},
    {"Morgan", "Plus Four", 70000},
    {"Land Rover", "Defender 110 'Heritage'", 65000},
}};

struct Colour {
  const char* name;
  std::uint8_t r, g, b;
  int weight;  // how common the colour is
};

// The weights add up to 100, so each is the colour's chance in percent; Weighted works with any
// positive total.
constexpr std::array<Colour, 16> kColours = {{
    {"Black", 20, 20, 20, 14},
    {"White", 245, 245, 245, 14},
    {"Silver", 192, 192, 192, 12},
    {"Grey", 128, 128, 128, 10},
    {"Red", 200, 20, 20, 9},
    {"Dark Blue", 20, 30, 120, 7},
    {"Blue", 30, 80, 200, 7},
    {"Light Blue", 130, 180, 230, 3},
    {"Green", 30, 150, 50, 4},
    {"Dark Green", 10, 70, 30, 3},
    {"Orange", 240, 130, 20, 3},
    {"Yellow", 240, 220, 40, 2},
    {"Pink", 240, 150, 180, 1},
    {"Purple", 110, 40, 140, 2},
    {"Brown", 110, 70, 30, 4},
    {"Beige", 220, 200, 160, 5},
}};

constexpr std::array<const char*, 10> kDealers = {
    "O'Brien's Motors",   "D'Arcy Cars",           "Kelly's Autos", "Smith & Sons",
    "Main Street Garage", "Lakeside Car Sales",    "Mo's Wheels",   "The Car People",
    "Hilltop Motors",     "Ann O'Neill Used Cars",
};

// Zip code areas around a few cities: first three digits and how many cars come from there.
struct ZipArea {
  int prefix;
  int weight;
};
constexpr std::array<ZipArea, 10> kZipAreas = {{
    {21, 12},
    {100, 15},
    {191, 8},
    {303, 9},
    {331, 7},
    {606, 12},
    {752, 9},
    {802, 6},
    {900, 14},
    {981, 8},
}};

// Picks an item with a chance in proportion to its weight. With kColours, a pick of 30 goes to 16
// after Black, 2 after White and -10 after Silver, so Silver is returned. The result refers into
// `items`, which must outlive it.
template <typename T, std::size_t N>
const T& Weighted(Random& random, const std::array<T, N>& items) {
  int total = 0;
  for (const T& item : items) total += item.weight;
  int pick = random.Between(1, total);
  for (const T& item : items) {
    pick -= item.weight;
    if (pick <= 0) return item;
  }
  return items.back();
}

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Takes a day counted from 0, in the range 0 to 365. Day 60 loses 31 for January and 29 for
// February, which leaves 0 in month 2 and reads 2024-03-01. Day 366 would step past the end of
// kMonthDays.
std::string DateText(int dayOfYear2024) {
  static constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (dayOfYear2024 >= kMonthDays[month]) dayOfYear2024 -= kMonthDays[month++];
  return "2024-" + TwoDigits(month + 1) + "-" + TwoDigits(dayOfYear2024 + 1);
}

// Appends the low 16 bits, low byte first as GIF stores its numbers: 32 becomes the bytes 32 and
// 0.
void PutWord(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

// WriteCarsDatabase inserts by position without naming columns, so the order here must match its
// parameters 1 to 11. ZipCode is text, which keeps the leading zero of a code such as 02107.
const char* const kCreateCarsTable =
    "CREATE TABLE Cars (Id INTEGER PRIMARY KEY, Make VARCHAR(20), Model VARCHAR(40), "
    "Price INTEGER, Year INTEGER, Mileage INTEGER, Colour VARCHAR(20), ZipCode VARCHAR(5), "
    "ListingDate DATE, Dealer VARCHAR(40), Photo BLOB)";

// Each car uses exactly thirteen draws, whatever comes out of them, so a smaller `rows` gives the
// first rows of a larger run with the same seed.
std::vector<CarRow> GenerateCars(std::size_t rows, std::uint64_t seed) {
  Random random(seed);
  std::vector<CarRow> cars;
  cars.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    CarRow car;
    car.id = static_cast<int>(i + 1);
    const Model& model = kModels[random.Next() % kModels.size()];
    car.make = model.make;
    car.model = model.name;
    car.year = random.Between(2006, 2024);
    int age = 2024 - car.year;
    int miles = age * random.Between(6000, 16000) + random.Between(0, 3000);
    // The draw decides only whether the mileage is recorded; the price below still counts the
    // miles of a car whose mileage stays empty.
    if (!random.Percent(3)) car.mileage = miles;
    // About 12% a year off the new price, less for high mileage, never below 800 dollars.
    double value = model.newPrice;
    // A 23000 dollar model two years old comes to 17811.2 here. With 24000 miles the next step
    // takes 4% off (30% at most), leaving 17098.75; a neutral 1.0 for the last factor then gives
    // 17050 after rounding down to a multiple of 50.
    for (int y = 0; y < age; ++y) value *= 0.88;
    value *= 1.0 - std::min(0.3, miles / 600000.0);
    value *= 0.9 + random.Between(0, 20) / 100.0;
    car.price = std::max(800, static_cast<int>(value / 50) * 50);
    const Colour& colour = Weighted(random, kColours);
    // A car of unknown colour still keeps the drawn one for its picture below.
    if (!random.Percent(2)) car.colour = colour.name;
    const ZipArea& area = Weighted(random, kZipAreas);
    char zip[8];
    std::snprintf(zip, sizeof zip, "%03d%02d", area.prefix, random.Between(1, 99));
    car.zipCode = zip;
    car.listingDate = DateText(random.Between(0, 365));
    car.dealer = kDealers[random.Next() % kDealers.size()];
    if (random.Percent(20)) car.photo = CarPicture(32, 20, colour.r, colour.g, colour.b);
    cars.push_back(std::move(car));
  }
  return cars;
}

// Paints one palette index per pixel, then writes the pixels as GIF codes. Width and height must
// be positive and fit in 16 bits, since the header stores them as words.
std::string CarPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Palette: 0 sky, 1 road, 2 the car, 3 tyres, 4 windows; the rest black.
  std::array<std::array<std::uint8_t, 3>, 128> palette{};
  palette[0] = {200, 225, 245};
  palette[1] = {110, 110, 110};
  palette[2] = {r, g, b};
  palette[3] = {25, 25, 25};
  palette[4] = {170, 210, 235};

  std::vector<std::uint8_t> pixels(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  auto at = [&](int x, int y) -> std::uint8_t& {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t p = 0;
      double fy = static_cast<double>(y) / height, fx = static_cast<double>(x) / width;
      if (fy >= 0.85)
        p = 1;  // road
      else if (fy >= 0.45 && fy < 0.75 && fx >= 0.08 && fx < 0.92)
        p = 2;  // body
      else if (fy >= 0.2 && fy < 0.45 && fx >= 0.28 && fx < 0.72) {
        p = (fx >= 0.33 && fx < 0.67 && fy >= 0.25) ? 4 : 2;  // cabin, windows
      }
      at(x, y) = p;
    }
  }
  // Painted last so that they cover the body and the road: at 32 x 20 the wheels centre on columns
  // 8 and 24 and fill rows 14 to 17, two columns to each side.
  for (int wheel : {width / 4, (3 * width) / 4}) {  // tyres
    for (int y = (7 * height) / 10; y < height * 9 / 10 && y < height; ++y) {
      for (int x = wheel - width / 12; x <= wheel + width / 12; ++x) {
        if (x >= 0 && x < width) at(x, y) = 3;
      }
    }
  }

  std::string gif = "GIF89a";
  PutWord(gif, width);
  PutWord(gif, height);
  gif.push_back(static_cast<char>(0xF6));  // global palette of 128 colours, 8-bit resolution
  gif.push_back(0);                        // background colour
  gif.push_back(0);                        // pixel aspect
  for (const auto& rgb : palette) {
    for (std::uint8_t c : rgb) gif.push_back(static_cast<char>(c));
  }
  gif.push_back(',');
  PutWord(gif, 0);
  PutWord(gif, 0);
  PutWord(gif, width);
  PutWord(gif, height);
  gif.push_back(0);  // no local palette, not interlaced
  // Image data without compression: minimum code size 7 gives 8-bit codes, one per pixel, and a
  // clear code often enough that the code table never grows past 8 bits.
  constexpr std::uint8_t kClear = 128, kEnd = 129;
  std::string codes;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Code 130 is the first free entry after a clear code, and 100 pixels add at most 99 entries,
    // up to 228. That stays below 256, where a decoder would switch to 9-bit codes and a byte
    // would no longer be one code.
    if (i % 100 == 0) codes.push_back(static_cast<char>(kClear));
    codes.push_back(static_cast<char>(pixels[i]));
  }
  codes.push_back(static_cast<char>(kEnd));
  gif.push_back(7);
  // Image data goes in blocks of at most 255 bytes, each led by its length. A 32 x 20 picture has
  // 640 pixels, 7 clear codes and an end code: 648 bytes in blocks of 255, 255 and 138.
  for (std::size_t i = 0; i < codes.size(); i += 255) {
    std::size_t n = std::min<std::size_t>(255, codes.size() - i);
    gif.push_back(static_cast<char>(n));
    gif.append(codes, i, n);
  }
  gif.push_back(0);
  gif.push_back(';');
  return gif;
}

bool WriteCarsDatabase(std::string_view path, const std::vector<CarRow>& rows, std::string& error) {
  const std::string target(path);
  const std::string temporary = target + ".tmp";
  fs::DiscardFile(temporary);
  // A journal left from an interrupted run could be taken by SQLite as belonging to the new
  // database and rolled back into it.
  fs::DiscardFile(temporary + "-journal");
  sqlite3* db = nullptr;
  // Reads the message before closing the handle that owns it, and returns false so that callers
  // can return its result. SQLite can hand out a handle even when opening fails, so that case
  // closes it as well.
  auto fail = [&](const std::string& what) {
    error = target + ": " + what + (db != nullptr ? std::string(": ") + sqlite3_errmsg(db) : "");
    if (db != nullptr) sqlite3_close(db);
    db = nullptr;
    fs::DiscardFile(temporary);
    return false;
  };
  if (sqlite3_open_v2(fs::NativePath(temporary).c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    return fail("cannot create the database");
  }
  if (sqlite3_exec(db, kCreateCarsTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail("cannot create table Cars");
  }
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO Cars VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                         nullptr) != SQLITE_OK) {
    return fail("cannot prepare the insert");
  }
  auto text = [&](int index, const std::string& value) {
    sqlite3_bind_text(insert, index, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
  };
  for (const CarRow& car : rows) {
    sqlite3_reset(insert);
    // sqlite3_reset keeps old bindings. Without clearing them, a car of unknown mileage or colour,
    // or without a photo, would take the value of a car before it; a parameter left unbound is
    // stored as NULL.
    sqlite3_clear_bindings(insert);
    sqlite3_bind_int(insert, 1, car.id);
    text(2, car.make);
    text(3, car.model);
    sqlite3_bind_int(insert, 4, car.price);
    sqlite3_bind_int(insert, 5, car.year);
    if (car.mileage) sqlite3_bind_int(insert, 6, *car.mileage);
    if (car.colour) text(7, *car.colour);
    text(8, car.zipCode);
    text(9, car.listingDate);
    text(10, car.dealer);
    if (car.photo) {
      sqlite3_bind_blob(insert, 11, car.photo->data(), static_cast<int>(car.photo->size()),
                        SQLITE_TRANSIENT);
    }
    if (sqlite3_step(insert) != SQLITE_DONE) {
      // An unfinalized statement would make sqlite3_close refuse to close the database.
      sqlite3_finalize(insert);
      return fail("cannot insert car " + std::to_string(car.id));
    }
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail("cannot commit the rows");
  }
  if (sqlite3_close(db) != SQLITE_OK) return fail("cannot close the database");
  db = nullptr;
  if (!fs::RenameFile(temporary, target)) {
    fs::DiscardFile(temporary);
    error = target + ": cannot move the finished database into place";
    return false;
  }
  return true;
}

}  // namespace zelto::sample
