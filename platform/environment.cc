/*
 * Routes operating-system calls through virtual methods, with Current() choosing the object that
 * answers them. UseEnvironment and ClockReading each save the previous global value and restore it
 * on destruction, so scopes of one kind must end in the reverse order of their start.
 * FaultyEnvironment's operations ask Fails() first, then either report a failure or hand the call
 * to the base class. The globals are shared without locking.
 */
#include "platform/environment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zelto::env {
namespace {

// A function-local static is built on first use, so Current() also works while other files'
// statics are still being initialized.
Environment& SystemEnvironment() {
  static Environment system;
  return system;
}

// Not owned; null means that SystemEnvironment() answers.
Environment* g_current = nullptr;
// The frozen time in seconds; while empty, Now() asks the clock on every call.
std::optional<std::int64_t> g_reading;

}  // namespace

std::optional<std::string> Environment::Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // Null means unset; a variable set to the empty string comes back as an empty string, not as
  // nothing.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int Environment::Open(const std::string& path, int flags, unsigned mode) {
  return ::open(path.c_str(), flags, static_cast<mode_t>(mode));
}

// mkstemp replaces the trailing XXXXXX in place, so on success the caller's string holds the name
// of the new file. That is why the parameter is a mutable reference.
int Environment::CreateTemporary(std::string& pathTemplate) {
  return ::mkstemp(pathTemplate.data());
}

// As with read(2), the count may be smaller than `size` without any error, so callers have to
// loop.
long Environment::Read(int fd, char* buffer, std::size_t size) {
  return static_cast<long>(::read(fd, buffer, size));
}

long Environment::Write(int fd, const char* bytes, std::size_t size) {
  return static_cast<long>(::write(fd, bytes, size));
}

int Environment::Sync(int fd) { return ::fsync(fd); }

int Environment::Close(int fd) { return ::close(fd); }

int Environment::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int Environment::Remove(const std::string& path) { return ::unlink(path.c_str()); }

int Environment::MakeDirectory(const std::string& path, unsigned mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode));
}

int Environment::RemoveDirectory(const std::string& path) { return ::rmdir(path.c_str()); }

int Environment::MakeLink(const std::string& target, const std::string& path) {
  return ::symlink(target.c_str(), path.c_str());
}

int Environment::Exchange(const std::string& first, const std::string& second) {
  return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
}

std::optional<std::string> Environment::HostAddress(const std::string& name) {
  if (name.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> address;
  for (addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) address = text;
    // The first IPv4 entry decides, even if its conversion to text failed; breaking instead of
    // returning lets the list still be freed.
    break;
  }
  ::freeaddrinfo(result);
  return address;
}

bool Environment::AddressHasName(const std::string& address) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  // inet_pton returns 1 for a well-formed address, 0 for malformed text and -1 for an error, hence
  // the comparison with 1.
  if (::inet_pton(AF_INET, address.c_str(), &in.sin_addr) != 1) return false;
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes a nameless address an error; without it getnameinfo would succeed by
  // returning the number itself as text.
  return ::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host, sizeof host,
                       nullptr, 0, NI_NAMEREQD) == 0;
}

std::int64_t Environment::ClockNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

Environment& Current() { return g_current != nullptr ? *g_current : SystemEnvironment(); }

UseEnvironment::UseEnvironment(Environment& environment) : outer_(g_current) {
  g_current = &environment;
}

UseEnvironment::~UseEnvironment() { g_current = outer_; }

std::int64_t Now() { return g_reading ? *g_reading : Current().ClockNow(); }

// The outer reading is saved before Now() runs. Inside another reading Now() returns that frozen
// value, so a nested scope keeps the same instant instead of taking a newer one.
ClockReading::ClockReading() : outer_(g_reading) { g_reading = Now(); }

ClockReading::~ClockReading() { g_reading = outer_; }

// Replaces an earlier fault for the same operation, countdown included; the call counts stay as
// they are.
void FaultyEnvironment::Fail(Operation operation, int error, int after) {
  faults_[operation] = Fault{error, after};
}

void FaultyEnvironment::Heal(Operation operation) { faults_.erase(operation); }

int FaultyEnvironment::Calls(Operation operation) const {
  auto it = calls_.find(operation);
  return it == calls_.end() ? 0 : it->second;
}

// After Fail(kWrite, ENOSPC, 2) the first two writes take `after` from 2 to 1 to 0 and go through;
// the third and later ones fail until Heal. Calls are counted whether or not a fault is set.
bool FaultyEnvironment::Fails(Operation operation) {
  ++calls_[operation];
  auto it = faults_.find(operation);
  if (it == faults_.end()) return false;
  if (it->second.after > 0) {
    --it->second.after;
    return false;
  }
  errno = it->second.error;
  return true;
}

std::optional<std::string> FaultyEnvironment::Variable(const std::string& name) {
  // Once `variables` is set, the process's real environment is hidden: a name missing from the map
  // counts as unset.
  if (!variables) return Environment::Variable(name);
  auto it = variables->find(name);
  if (it == variables->end()) return std::nullopt;
  return it->second;
}

int FaultyEnvironment::Open(const std::string& path, int flags, unsigned mode) {
  return Fails(Operation::kOpen) ? -1 : Environment::Open(path, flags, mode);
}

int FaultyEnvironment::CreateTemporary(std::string& pathTemplate) {
  return Fails(Operation::kCreateTemporary) ? -1 : Environment::CreateTemporary(pathTemplate);
}

long FaultyEnvironment::Read(int fd, char* buffer, std::size_t size) {
  return Fails(Operation::kRead) ? -1 : Environment::Read(fd, buffer, size);
}

long FaultyEnvironment::Write(int fd, const char* bytes, std::size_t size) {
  return Fails(Operation::kWrite) ? -1 : Environment::Write(fd, bytes, size);
}

int FaultyEnvironment::Sync(int fd) { return Fails(Operation::kSync) ? -1 : Environment::Sync(fd); }

int FaultyEnvironment::Close(int fd) {
  if (!Fails(Operation::kClose)) return Environment::Close(fd);
  // The real close may overwrite errno, so the injected error is kept aside and put back for the
  // caller.
  int error = errno;
  Environment::Close(fd);
  errno = error;
  return -1;
}

int FaultyEnvironment::Rename(const std::string& from, const std::string& to) {
  return Fails(Operation::kRename) ? -1 : Environment::Rename(from, to);
}

int FaultyEnvironment::Remove(const std::string& path) {
  return Fails(Operation::kRemove) ? -1 : Environment::Remove(path);
}

int FaultyEnvironment::MakeDirectory(const std::string& path, unsigned mode) {
  return Fails(Operation::kMakeDirectory) ? -1 : Environment::MakeDirectory(path, mode);
}

int FaultyEnvironment::RemoveDirectory(const std::string& path) {
  return Fails(Operation::kRemoveDirectory) ? -1 : Environment::RemoveDirectory(path);
}

int FaultyEnvironment::MakeLink(const std::string& target, const std::string& path) {
  return Fails(Operation::kMakeLink) ? -1 : Environment::MakeLink(target, path);
}

int FaultyEnvironment::Exchange(const std::string& first, const std::string& second) {
  return Fails(Operation::kExchange) ? -1 : Environment::Exchange(first, second);
}

std::optional<std::string> FaultyEnvironment::HostAddress(const std::string& name) {
  // Forward and reverse lookups share kHostLookup, so they also share one call count and one
  // countdown.
  if (Fails(Operation::kHostLookup)) return std::nullopt;
  return Environment::HostAddress(name);
}

bool FaultyEnvironment::AddressHasName(const std::string& address) {
  return !Fails(Operation::kHostLookup) && Environment::AddressHasName(address);
}

// A live ClockReading still wins in Now(), so changing `now` during such a scope shows up there
// only after it ends.
std::int64_t FaultyEnvironment::ClockNow() { return now ? *now : Environment::ClockNow(); }

}  // namespace zelto::env
