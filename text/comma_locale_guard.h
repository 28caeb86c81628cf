// For tests: switches the process's LC_NUMERIC to a locale whose decimal separator is a comma
// (de_DE.UTF-8) for one scope, and back to "C" at its end. When the system has no such locale it
// is built with localedef into a private directory (named by LOCPATH while the guard lives); when
// that cannot be done either, active() is false and the test skips.
#pragma once

#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <string>

namespace zelto {

class CommaLocaleGuard {
 public:
  CommaLocaleGuard() {
    active_ = Switch();
    if (!active_) {
      // A directory of this process's own, so that tests running side by side do not share one.
      dir_ = "/tmp/zelto-locale-" + std::to_string(static_cast<long>(getpid()));
      const std::string command = "mkdir -p " + dir_ + " && localedef -i de_DE -f UTF-8 " + dir_ +
                                  "/de_DE.UTF-8 >/dev/null 2>&1";
      if (std::system(command.c_str()) == 0) {
        setenv("LOCPATH", dir_.c_str(), 1);
        active_ = Switch();
      }
    }
  }
  ~CommaLocaleGuard() {
    std::setlocale(LC_NUMERIC, "C");
    if (!dir_.empty()) {
      unsetenv("LOCPATH");
      std::system(("rm -rf " + dir_).c_str());
    }
  }
  CommaLocaleGuard(const CommaLocaleGuard&) = delete;
  CommaLocaleGuard& operator=(const CommaLocaleGuard&) = delete;

  // Whether LC_NUMERIC now has a comma as its decimal separator.
  bool active() const { return active_; }

 private:
  static bool Switch() {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) return false;
    const std::lconv* conventions = std::localeconv();
    return conventions != nullptr && std::string(conventions->decimal_point) == ",";
  }
  bool active_ = false;
  std::string dir_;  // the private locale directory, or ""
};

}  // namespace zelto
