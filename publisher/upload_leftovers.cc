#include "publisher/upload_leftovers.h"

#include <optional>
#include <vector>

#include "platform/file_system.h"

namespace zelto {

bool IsUploadTemporaryName(std::string_view name) {
  return name.starts_with(kUploadTextStem) || name.starts_with(kDecodedUploadStem);
}

UploadDirectory::UploadDirectory(const std::string& directory) : lock_(directory) {
  if (lock_.TryExclusive()) {
    std::optional<std::vector<fs::DirectoryEntry>> entries = fs::ListDirectory(directory);
    for (const fs::DirectoryEntry& entry : entries.value_or(std::vector<fs::DirectoryEntry>{})) {
      if (!entry.isDirectory && IsUploadTemporaryName(entry.name)) {
        fs::DiscardFile(directory + "/" + entry.name);
      }
    }
  }
  // Without the lock (a directory that cannot be opened) the upload goes on unguarded.
  static_cast<void>(lock_.Shared());
}

}  // namespace zelto
