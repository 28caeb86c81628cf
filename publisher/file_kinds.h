// The kinds of file the design tool publishes ("type"): the directory each kind goes to and the
// directories made before one is written, each with the answer word when it cannot be made.
#pragma once

#include <string>
#include <string_view>

#include "publisher/publish_request.h"

namespace zelto {

enum class KindDirectory { kProject, kIcons, kCgi, kProjectWeb, kGraphics };

struct CreatedDirectory {
  KindDirectory directory;
  const char* errorWord;
};

struct FileKind {
  const char* word;  // compared without regard to case
  KindDirectory target;
  CreatedDirectory created[2];
  int createdCount;
};

// The kind named by `type` (any case), or nullptr for a word that names no kind.
const FileKind* FindFileKind(std::string_view type);

// The path of one of the five project directories of the request (set by SetProjectDirectories).
const std::string& DirectoryPath(const CPublishRequest& request, KindDirectory which);

}  // namespace zelto
