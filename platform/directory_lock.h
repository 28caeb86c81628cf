// An advisory lock (flock(2)) on a directory, shared or exclusive, held while the object lives.
// Processes that write temporary files into one directory hold it shared; a process that holds it
// exclusively knows that no such writer is at work there. The kernel drops the lock of a process
// that dies, so a killed writer never keeps it.
#pragma once

#include <string_view>

namespace zelto::fs {

class DirectoryLock {
 public:
  // Opens the directory; no lock is held yet. A directory that cannot be opened gives a lock
  // whose every request fails.
  explicit DirectoryLock(std::string_view directory);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the lock exclusively if nobody holds it; true when it is held so now (never waits).
  [[nodiscard]] bool TryExclusive();
  // Holds the lock shared, waiting while someone holds it exclusively (a lock held exclusively
  // by this object becomes shared); true when it is held so now.
  [[nodiscard]] bool Shared();

 private:
  int fd_ = -1;
};

}  // namespace zelto::fs
