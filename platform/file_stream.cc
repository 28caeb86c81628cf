/*
 * Wraps a file descriptor in a reader and a writer that each own it, with helpers for unique
 * files, sizes and resolved paths. Opening, reading, writing, syncing and closing go through
 * `env::Current()`, while metadata, truncation and seeking call the system directly. An `fd_` of
 * -1 means closed. A writer confirms that its data reached the disk only through `Close()`; its
 * destructor neither syncs nor reports.
 */
#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/environment.h"
#include "platform/file_system.h"

namespace zelto::fs {

FileReader::~FileReader() { Close(); }

bool FileReader::Open(std::string_view path) {
  // Reopening releases the earlier file first, so it is gone even if the new open fails.
  Close();
  fd_ = env::Current().Open(NativePath(path), O_RDONLY | O_CLOEXEC, 0);
  if (fd_ < 0) return false;
  struct stat info {};
  // Checks the open descriptor rather than the path, so the file tested is the one that will be
  // read.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    Close();
    return false;
  }
  return true;
}

long FileReader::Read(char* buffer, std::size_t limit) {
  if (fd_ < 0) return -1;
  for (;;) {
    long got = env::Current().Read(fd_, buffer, limit);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

void FileReader::Close() {
  if (fd_ >= 0) env::Current().Close(fd_);
  // Without this reset, the destructor would close the number again, by then perhaps another
  // file's.
  fd_ = -1;
}

FileWriter::~FileWriter() {
  if (fd_ >= 0) env::Current().Close(fd_);
}

bool FileWriter::Open(std::string_view path) {
  if (fd_ >= 0) env::Current().Close(fd_);
  fd_ = env::Current().Open(NativePath(path), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

bool FileWriter::Append(std::string_view bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part: if 4 of 10 bytes go through, the next round sends 6 from offset
    // 4.
    long put = env::Current().Write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since the loop would otherwise not advance.
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool FileWriter::Truncate() {
  // ftruncate leaves the offset where it was; without the seek, the next append would leave a gap
  // of zero bytes before it.
  return fd_ >= 0 && ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

bool FileWriter::Close() {
  if (fd_ < 0) return false;
  bool ok = env::Current().Sync(fd_) == 0;
  // The close stands left of `&&` so that it runs even after a failed sync.
  ok = env::Current().Close(fd_) == 0 && ok;
  fd_ = -1;
  return ok;
}

std::optional<std::string> CreateUniqueFile(std::string_view directory, std::string_view stem) {
  std::string path = NativePath(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += stem;
  path += "XXXXXX";
  int fd = env::Current().CreateTemporary(path);
  if (fd < 0) return std::nullopt;
  // mkstemp creates the file with mode 0600, and fchmod, unlike open, ignores the umask.
  bool ok = ::fchmod(fd, 0644) == 0;
  ok = env::Current().Close(fd) == 0 && ok;
  if (!ok) {
    env::Current().Remove(path);
    return std::nullopt;
  }
  return path;
}

std::optional<std::int64_t> FileSize(std::string_view path) {
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

std::optional<std::string> CanonicalPath(std::string_view path) {
  // With a null buffer, realpath allocates the result, which is why it is freed below.
  char* resolved = ::realpath(NativePath(path).c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

}  // namespace zelto::fs
