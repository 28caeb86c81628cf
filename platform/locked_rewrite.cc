#include "platform/locked_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/environment.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace zelto::fs {
namespace {

// How often the lock is taken afresh because the file was replaced while this process waited.
constexpr int kLockAttempts = 1000;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file to rewrite: the target of a link, or the path itself when nothing is there yet.
std::string ResolvedPath(std::string_view path) {
  std::string native = NativePath(path);
  std::optional<std::string> resolved = CanonicalPath(native);
  return resolved ? *resolved : native;
}

// The directory part of a native path ("." for a bare name).
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An exclusive lock on the file that `path` names now, creating it (empty, `mode`) when it is
// missing: the open descriptor, or -1. `created` says whether this call made the file.
int LockCurrentFile(const std::string& path, unsigned mode, bool& created) {
  env::Environment& environment = env::Current();
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    created = false;
    int fd = environment.Open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0 && errno == ENOENT) {
      fd = environment.Open(path, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd < 0 && errno == EEXIST) continue;  // made by another process meanwhile
      created = fd >= 0;
      if (created && ::fchmod(fd, mode) != 0) {
        environment.Close(fd);
        environment.Remove(path);
        return -1;
      }
    }
    if (fd < 0) return -1;
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat held {};
    struct stat named {};
    if (locked == 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        SameFile(held, named)) {
      return fd;
    }
    environment.Close(fd);
    if (locked != 0) return -1;
    // The file was replaced (or removed) while this process waited: lock the new one.
  }
  return -1;
}

// Reads the whole file from its open descriptor.
std::optional<std::string> ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    long got = env::Current().Read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    long put = env::Current().Write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Removes the temporary files that killed rewrites of this file left (the caller holds the lock,
// so no other rewrite is writing one now).
void RemoveLeftovers(const std::string& directory, const std::string& stem) {
  std::optional<std::vector<DirectoryEntry>> entries = ListDirectory(directory);
  if (!entries) return;
  for (const DirectoryEntry& entry : *entries) {
    if (!entry.isDirectory && entry.name.starts_with(stem)) {
      env::Current().Remove(directory + "/" + entry.name);
    }
  }
}

// Writes `text` into a new file beside `path` with the mode and owner of `old`, and renames it
// over `path`. False (and no new file left) on any failure.
bool ReplaceWith(const std::string& path, const struct stat& old, std::string_view text) {
  env::Environment& environment = env::Current();
  const std::string directory = DirectoryOf(path);
  const std::string stem = "." + NameOf(path) + ".new-";
  RemoveLeftovers(directory, stem);
  std::string temporary = directory + "/" + stem + "XXXXXX";
  int fd = environment.CreateTemporary(temporary);
  if (fd < 0) return false;
  // Owner first (a change of owner may clear mode bits), then the mode, then the bytes.
  struct stat fresh {};
  bool ok = ::fstat(fd, &fresh) == 0;
  if (ok && (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)) {
    ok = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  }
  ok = ok && ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, text) && environment.Sync(fd) == 0;
  ok = environment.Close(fd) == 0 && ok;
  if (ok && environment.Rename(temporary, path) == 0) {
    // The rename itself reaches the disk with the directory.
    int directoryFd = environment.Open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (directoryFd >= 0) {
      environment.Sync(directoryFd);
      environment.Close(directoryFd);
    }
    return true;
  }
  environment.Remove(temporary);
  return false;
}

}  // namespace

bool RewriteFileLocked(std::string_view path, unsigned newFileMode,
                       const std::function<std::string(std::string_view current)>& change) {
  const std::string target = ResolvedPath(path);
  // Releases the lock on every way out; a file made only to hold the lock goes again when
  // nothing took its place.
  struct HeldLock {
    const std::string& path;
    int fd = -1;
    bool created = false;
    bool replaced = false;
    ~HeldLock() {
      if (fd < 0) return;
      if (!replaced && created) env::Current().Remove(path);
      env::Current().Close(fd);
    }
  } lock{target};
  lock.fd = LockCurrentFile(target, newFileMode, lock.created);
  if (lock.fd < 0) return false;
  struct stat old {};
  std::optional<std::string> current =
      ::fstat(lock.fd, &old) == 0 ? ReadAll(lock.fd) : std::nullopt;
  lock.replaced = current && ReplaceWith(target, old, change(*current));
  return lock.replaced;
}

}  // namespace zelto::fs
