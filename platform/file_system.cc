/*
 * Reads, writes, lists and creates files, and inspects path text without touching the disk.
 * Functions that reach the disk pass their path through NativePath, so both separators work and
 * pinned links apply. Content goes through env::Current(), while metadata and listings come
 * straight from the system. Failures are reported as false or an empty optional.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/environment.h"
#include "platform/file_links.h"

namespace zelto::fs {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Reads up to `limit` bytes from an open descriptor; false on a read error.
bool ReadDescriptor(int fd, std::size_t limit, std::string& out) {
  char buffer[65536];
  while (out.size() < limit) {
    // Never asks for more than is still wanted: a limit of 70000 gives at most 65536 bytes first
    // and then the rest, so `out` cannot exceed the limit.
    std::size_t want = std::min(sizeof buffer, limit - out.size());
    long got = env::Current().Read(fd, buffer, want);
    if (got < 0) {
      // A signal arriving before any data is no failure; the same read is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

std::string NativePath(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return PinnedPath(std::move(native));
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b". The leading separator is lost as well,
// and a caller that needs it has to add it back, as CreateDirectories does.
std::vector<std::string> PathComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

bool IsAbsoluteOrDrive(std::string_view path) {
  if (!path.empty() && IsSeparator(path.front())) return true;
  // A colon anywhere counts, not just after a drive letter: "C:x" and "a/b:c" both give true.
  return path.find(':') != std::string_view::npos;
}

bool HasParentComponent(std::string_view path) {
  for (const std::string& part : PathComponents(path)) {
    // Compares whole components, so "a/../b" matches but "a..b" does not.
    if (part == "..") return true;
  }
  return false;
}

std::optional<std::string> ReadFilePrefix(std::string_view path, std::size_t limit) {
  int fd = env::Current().Open(NativePath(path), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // Checking the open descriptor rather than the path guarantees that type and size belong to the
  // very file being read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    env::Current().Close(fd);
    return std::nullopt;
  }
  std::string bytes;
  // Reserving the smaller value matters for ReadFile, whose limit is huge. The size is only a
  // hint: reading goes on to the limit or the end of the file.
  bytes.reserve(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size)));
  bool ok = ReadDescriptor(fd, limit, bytes);
  env::Current().Close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::string> ReadFile(std::string_view path) {
  // The cast of -1 gives the largest std::size_t, in effect no limit.
  return ReadFilePrefix(path, static_cast<std::size_t>(-1));
}

bool FileExists(std::string_view path) {
  struct stat info {};
  // stat follows links, so a link to a regular file counts as one and a dangling link does not.
  return ::stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat info {};
  return ::stat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::int64_t> ModificationTime(std::string_view path) {
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtime);
}

bool SetModificationTime(std::string_view path, std::int64_t secondsSinceEpoch) {
  // Entry 0 is the access time and entry 1 the modification time; both are set, with the
  // microseconds left at zero.
  struct timeval times[2] = {};
  times[0].tv_sec = static_cast<time_t>(secondsSinceEpoch);
  times[1].tv_sec = static_cast<time_t>(secondsSinceEpoch);
  return ::utimes(NativePath(path).c_str(), times) == 0;
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(std::string_view path) {
  std::string native = NativePath(path);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The directory flag follows links, so a link to a directory has it too; CopyTree therefore
    // asks LinkTarget first.
    entries.push_back({name, DirectoryExists(native + "/" + name)});
  }
  ::closedir(dir);
  // readdir promises no order; sorting by name makes the result repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

bool CreateDirectory(std::string_view path) {
  std::string native = NativePath(path);
  if (env::Current().MakeDirectory(native, 0755) == 0) return true;
  // A directory that is already there, perhaps just made by another process, is a success; a file
  // of that name is not.
  return errno == EEXIST && DirectoryExists(native);
}

bool CreateDirectories(std::string_view path) {
  std::string native = NativePath(path);
  std::string prefix = (!native.empty() && native.front() == '/') ? "/" : "";
  // Grows the prefix one part at a time: "/a/b" tries "/a" and then "/a/b". Directories made
  // before a failure stay.
  for (const std::string& part : PathComponents(native)) {
    prefix += part;
    if (!DirectoryExists(prefix) && !CreateDirectory(prefix)) return false;
    prefix += "/";
  }
  return DirectoryExists(native.empty() ? "." : native);
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes) {
  std::string target = NativePath(path);
  // The temporary file sits beside the target because rename cannot cross file systems.
  std::string temporary = target + ".tmp-XXXXXX";
  env::Environment& environment = env::Current();
  int fd = environment.CreateTemporary(temporary);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    // A write may take only part of the bytes, so `done` advances by what was accepted and the
    // loop sends the rest.
    long put = environment.Write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(put);
  }
  // mkstemp creates the file with mode 0600, so others could not read it without fchmod. Syncing
  // before the rename keeps a crash from leaving the final name on unwritten data.
  ok = ok && ::fchmod(fd, 0644) == 0 && environment.Sync(fd) == 0;
  // Close stands on the left so that the descriptor is released even after an earlier failure, and
  // its own error counts too.
  ok = (environment.Close(fd) == 0) && ok;
  // The rename replaces an old target in one step; until then that file is untouched, and on
  // failure only the temporary one is removed.
  if (ok && environment.Rename(temporary, target) == 0) return true;
  environment.Remove(temporary);
  return false;
}

bool RenameFile(std::string_view from, std::string_view to) {
  return env::Current().Rename(NativePath(from), NativePath(to)) == 0;
}

bool RemoveEmptyDirectory(std::string_view path) { return ::rmdir(NativePath(path).c_str()) == 0; }

bool HasHiddenComponent(std::string_view path) {
  for (const std::string& part : PathComponents(path)) {
    // front() is valid because PathComponents never yields an empty part. "." and ".." count as
    // hidden too.
    if (part.front() == '.') return true;
  }
  return false;
}

bool RemoveFile(std::string_view path) { return env::Current().Remove(NativePath(path)) == 0; }

// The cast drops the [[nodiscard]]-style result on purpose, so the caller does not learn whether a
// file was removed.
void DiscardFile(std::string_view path) { static_cast<void>(RemoveFile(path)); }

}  // namespace zelto::fs
