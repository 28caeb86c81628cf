// zelto-sample-cars --db FILE [--rows N]: writes the bundled sample's used-car table into a new
// SQLite database file. --help and --version say what it is.
#include <charconv>
#include <iostream>
#include <string>

#include "cgi/info_pages.h"
#include "tools/sample_cars/cars_generator.h"

// Reads the options in order, so --help or --version answers at once unless a bad argument came
// earlier, and the last of a repeated option counts. Exits with 0 on success, 1 when the database
// cannot be written and 2 for bad arguments.
int main(int argc, char** argv) {
  std::string db;
  std::size_t rows = zelto::sample::kDefaultCarRows;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << "usage: zelto-sample-cars --db FILE [--rows N]\n"
                   "       zelto-sample-cars --help | --version\n"
                   "Writes the bundled sample's table Cars of N generated used cars (default "
                << zelto::sample::kDefaultCarRows << ") into a new SQLite database FILE.\n";
      return 0;
    }
    if (a == "--version" || a == "-V") {
      std::cout << "zelto-sample-cars " << zelto::kZeltoVersion << "\n";
      return 0;
    }
    // An option given last, without its value, fails this test and gets the usage message.
    if ((a == "--db" || a == "--rows") && i + 1 < argc) {
      std::string value = argv[++i];
      if (a == "--db") {
        db = value;
      } else {
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rows);
        // Rejects text after the digits (12x), a sign, a number too large for the type and zero.
        if (ec != std::errc() || end != value.data() + value.size() || rows == 0) {
          std::cerr << "zelto-sample-cars: --rows needs a positive number, not " << value << "\n";
          return 2;
        }
      }
    } else {
      std::cerr << "usage: zelto-sample-cars --db FILE [--rows N]\n";
      return 2;
    }
  }
  // An empty value for --db counts as missing.
  if (db.empty()) {
    std::cerr << "usage: zelto-sample-cars --db FILE [--rows N]\n";
    return 2;
  }
  std::string error;
  if (!zelto::sample::WriteCarsDatabase(db, zelto::sample::GenerateCars(rows), error)) {
    std::cerr << "zelto-sample-cars: " << error << "\n";
    return 1;
  }
  return 0;
}
