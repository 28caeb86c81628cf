// The temporary files of an upload: the stored upload text (".upload-" + six characters) and the
// decoder's output (".$$$$$$$$." + six characters). Both lie in the target directory, so that the
// last rename stays on one file system, and their names begin with '.', which no command of
// either program serves. A publisher killed during its upload leaves them behind; the next upload
// into that directory removes them.
#pragma once

#include <string>
#include <string_view>

#include "platform/directory_lock.h"

namespace zelto {

inline constexpr std::string_view kUploadTextStem = ".upload-";
inline constexpr std::string_view kDecodedUploadStem = ".$$$$$$$$.";

// True for the name of an upload's temporary file.
bool IsUploadTemporaryName(std::string_view name);

// Held by every upload while its temporary files exist in `directory`: the directory's lock,
// shared. An upload that finds no other upload holding it first removes every temporary file
// there (each one a leftover of an upload that was killed).
class UploadDirectory {
 public:
  explicit UploadDirectory(const std::string& directory);

 private:
  fs::DirectoryLock lock_;
};

}  // namespace zelto
