// The part of `zelto-project check` that asks the project's data source: it connects as the
// search server would, runs one statement per column the search reads (the project's columns and
// the link columns it adds), and reports every statement the database refuses with the driver's
// own words. For text columns a second statement looks for markup (a value holding "<" followed
// by a letter, "/" or "!"), which the pages write as it stands unless the administrator's
// `Escape Database Values` is on; that one is asked only while escaping is off.
#pragma once

#include <string>
#include <vector>

#include "model/zelto_doc.h"

namespace zelto {

struct DatabaseCheckOptions {
  std::string userId;    // the project's when empty and not `userGiven`
  std::string password;  // the project's when not `passwordGiven`
  bool userGiven = false;
  bool passwordGiven = false;
  bool escapingOn = false;  // the administrator's Escape Database Values
};

struct DatabaseCheck {
  std::vector<std::string> errors;    // a refused connection, table or column
  std::vector<std::string> warnings;  // markup in text columns while escaping is off
};

DatabaseCheck CheckDatabase(const CR7zeltoDoc& project, const DatabaseCheckOptions& options);

}  // namespace zelto
