// Streamed file access for files that are not held whole: a reader that hands out a file's bytes
// in blocks, a writer that appends, and a new file under a name no other process holds. Paths are
// taken as the file-system layer takes them (`\` and `/` both separate). Failures are results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelto::fs {

// Reads one regular file from its start.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens the file; false if it cannot be opened or is not a regular file.
  bool Open(std::string_view path);
  // Reads up to `limit` bytes into `buffer`: the count read, 0 at the end, -1 on a read error.
  long Read(char* buffer, std::size_t limit);
  void Close();

 private:
  int fd_ = -1;
};

// Writes one file from its start.
class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Opens the file for writing, creating it (mode 0644 less the umask) or emptying it; false if
  // it cannot be opened.
  bool Open(std::string_view path);
  // Appends all bytes; false if they could not all be written (the disk full, for instance).
  bool Append(std::string_view bytes);
  // Empties the file and writes on from its start; false on failure.
  bool Truncate();
  // Flushes the file to the disk and closes it; false if any of that failed.
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Creates an empty file in `directory` named `stem` followed by six characters that make the name
// unique, readable by others (0644), and returns its path (`directory` + "/" + name); nothing if
// no file can be created there.
std::optional<std::string> CreateUniqueFile(std::string_view directory, std::string_view stem);

// The size in bytes of a regular file, or nothing if there is none.
std::optional<std::int64_t> FileSize(std::string_view path);

// The path with every symbolic link and "."/".." resolved, or nothing if it does not exist.
std::optional<std::string> CanonicalPath(std::string_view path);

}  // namespace zelto::fs
