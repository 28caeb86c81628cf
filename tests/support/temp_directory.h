// A fresh directory for one test: created under /tmp with a unique name, removed with everything
// in it when the helper goes out of scope.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zelto::testing {

class TempDirectory {
 public:
  // `stem` starts the directory's name: /tmp/STEM-XXXXXX.
  explicit TempDirectory(std::string_view stem = "zelto-test") {
    std::string pattern = "/tmp/" + std::string(stem) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot create a temporary directory " << pattern;
      return;
    }
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // The directory, without a final separator.
  const std::string& path() const { return path_; }
  // `name` inside the directory.
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Removes `name` inside the directory with everything in it; nothing happens when it is missing.
  void Remove(std::string_view name) const {
    std::error_code ignored;
    std::filesystem::remove_all(Path(name), ignored);
  }

 private:
  std::string path_;
};

}  // namespace zelto::testing
