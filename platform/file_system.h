// The file-system layer. Paths that the rest of the system builds use `\` (the texts also show in
// messages and links); when a path reaches the disk, both `\` and `/` separate its components.
// Every operation reports failure as a result, never by exception.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::fs {

// The path as the operating system wants it: every `\` becomes `/`. Nothing else changes.
std::string NativePath(std::string_view path);

// Splits a path into its components at `\` and `/`; empty components are dropped.
std::vector<std::string> PathComponents(std::string_view path);

// True if the path names a drive ("C:...") or is absolute (starts with a separator).
bool IsAbsoluteOrDrive(std::string_view path);

// True if some component of the path is "..".
bool HasParentComponent(std::string_view path);

// The whole file, or nothing if it cannot be opened or read.
[[nodiscard]] std::optional<std::string> ReadFile(std::string_view path);

// At most `limit` bytes of the file from its start, or nothing if it cannot be opened.
[[nodiscard]] std::optional<std::string> ReadFilePrefix(std::string_view path, std::size_t limit);

bool FileExists(std::string_view path);       // a regular file
bool DirectoryExists(std::string_view path);  // a directory

// Seconds since the Unix epoch of the last modification, or nothing if the file is missing.
std::optional<std::int64_t> ModificationTime(std::string_view path);

// Sets the modification (and access) time; false on failure.
[[nodiscard]] bool SetModificationTime(std::string_view path, std::int64_t secondsSinceEpoch);

struct DirectoryEntry {
  std::string name;  // the entry's own name, without its directory
  bool isDirectory = false;
};

// The entries of a directory, without "." and "..", sorted by name; nothing if it cannot be read.
[[nodiscard]] std::optional<std::vector<DirectoryEntry>> ListDirectory(std::string_view path);

// Creates one directory (its parent must exist); true if it exists afterwards.
[[nodiscard]] bool CreateDirectory(std::string_view path);

// Creates the directory and all missing parents; true if it exists afterwards.
[[nodiscard]] bool CreateDirectories(std::string_view path);

// Writes the file through a temporary file in the same directory that is then renamed over the
// target, so the target is either the old file or the whole new one. True on success.
[[nodiscard]] bool WriteFileAtomic(std::string_view path, std::string_view bytes);

// Renames a file, replacing an existing target. True on success.
[[nodiscard]] bool RenameFile(std::string_view from, std::string_view to);

// Deletes a directory if it is empty. True if it was deleted.
[[nodiscard]] bool RemoveEmptyDirectory(std::string_view path);

// True if some component of the path begins with '.' (".", "..", ".name"): a hidden name.
bool HasHiddenComponent(std::string_view path);

// Deletes a file. True if it was deleted.
[[nodiscard]] bool RemoveFile(std::string_view path);

// Best-effort clean-up: deletes the file if it is there and can be deleted, and otherwise leaves
// it; for leftovers whose removal no result depends on.
void DiscardFile(std::string_view path);

}  // namespace zelto::fs
