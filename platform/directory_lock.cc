/*
 * Locks a directory by calling flock on a descriptor that the constructor opens and the destructor
 * closes; a failed open leaves it negative and both requests then return false.
 */
#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"

namespace zelto::fs {
namespace {

int Flock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

// The lock belongs to the open file description, so without O_CLOEXEC a program started by exec
// could keep it held.
DirectoryLock::DirectoryLock(std::string_view directory)
    : fd_(::open(NativePath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DirectoryLock::TryExclusive() { return fd_ >= 0 && Flock(fd_, LOCK_EX | LOCK_NB) == 0; }

bool DirectoryLock::Shared() { return fd_ >= 0 && Flock(fd_, LOCK_SH) == 0; }

}  // namespace zelto::fs
