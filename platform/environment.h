// The seam between the programs and the operating system: environment variables, reading and
// writing files and directories, host-name lookup and the clock. Everything in platform/ that
// touches these goes through `env::Current()`, so a test can install an environment of its own
// (`UseEnvironment`) and make one operation fail on demand: a disk that fills up, a directory
// that is read-only, a rename that is refused, a host that does not resolve, a fixed clock.
//
// Contract of the file operations: they take native paths ('/'-separated, as fs::NativePath gives
// them) and behave exactly as the POSIX call named in their comment: -1 on failure with errno
// saying why. File metadata (stat, utimes, directory listings, realpath) is read directly and is
// not part of the seam. Single-threaded use, as a CGI process is.
//
// Typical test:
//   env::FaultyEnvironment faults;
//   faults.Fail(env::Operation::kRename, EROFS);
//   env::UseEnvironment use(faults);
//   EXPECT_FALSE(fs::WriteFileAtomic(path, "new"));  // the old file is untouched
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zelto::env {

// The system's own environment; a test derives from it and overrides what it needs.
class Environment {
 public:
  virtual ~Environment() = default;

  // getenv(3): the value of an environment variable, or nothing when it is not set.
  virtual std::optional<std::string> Variable(const std::string& name);

  virtual int Open(const std::string& path, int flags, unsigned mode);       // open(2)
  virtual int CreateTemporary(std::string& pathTemplate);                    // mkstemp(3)
  virtual long Read(int fd, char* buffer, std::size_t size);                 // read(2)
  virtual long Write(int fd, const char* bytes, std::size_t size);           // write(2)
  virtual int Sync(int fd);                                                  // fsync(2)
  virtual int Close(int fd);                                                 // close(2)
  virtual int Rename(const std::string& from, const std::string& to);        // rename(2)
  virtual int Remove(const std::string& path);                               // unlink(2)
  virtual int MakeDirectory(const std::string& path, unsigned mode);         // mkdir(2)
  virtual int RemoveDirectory(const std::string& path);                      // rmdir(2)
  virtual int MakeLink(const std::string& target, const std::string& path);  // symlink(2)
  // renameat2(2) with RENAME_EXCHANGE: the two paths trade places in one step.
  virtual int Exchange(const std::string& first, const std::string& second);

  // The first IPv4 address of a host name in dotted-decimal form, or nothing (getaddrinfo).
  virtual std::optional<std::string> HostAddress(const std::string& name);
  // True if a reverse lookup of a dotted-decimal IPv4 address finds a name (getnameinfo).
  virtual bool AddressHasName(const std::string& address);

  // time(2): seconds since the Unix epoch.
  virtual std::int64_t ClockNow();
};

// The environment in use: the innermost live UseEnvironment's, else the system's.
Environment& Current();

// While alive, Current() is `environment` (which must outlive it). Scopes nest.
class UseEnvironment {
 public:
  explicit UseEnvironment(Environment& environment);
  ~UseEnvironment();
  UseEnvironment(const UseEnvironment&) = delete;
  UseEnvironment& operator=(const UseEnvironment&) = delete;

 private:
  Environment* outer_;
};

// The clock as the programs read it: Current().ClockNow(), or the reading a live ClockReading took.
std::int64_t Now();

// While alive, Now() answers the instant it showed when the scope began, so that everything one
// request derives from the clock ("today") belongs to one moment. Scopes nest.
class ClockReading {
 public:
  ClockReading();
  ~ClockReading();
  ClockReading(const ClockReading&) = delete;
  ClockReading& operator=(const ClockReading&) = delete;

 private:
  std::optional<std::int64_t> outer_;
};

// The operations a FaultyEnvironment can make fail.
enum class Operation {
  kOpen,
  kCreateTemporary,
  kRead,
  kWrite,
  kSync,
  kClose,
  kRename,
  kRemove,
  kMakeDirectory,
  kRemoveDirectory,
  kMakeLink,
  kExchange,
  kHostLookup,
};

// The system's environment with faults on demand, for tests. An operation set to fail returns -1
// with the given errno (nothing / false for a host lookup) once it has succeeded `after` more
// times; a failing Close still closes the descriptor, so nothing leaks. `variables`, when set,
// answers Variable alone; `now`, when set, is the clock.
class FaultyEnvironment : public Environment {
 public:
  void Fail(Operation operation, int error, int after = 0);
  void Heal(Operation operation);
  // How often the operation was called so far, failed calls included.
  int Calls(Operation operation) const;

  std::optional<std::map<std::string, std::string>> variables;
  std::optional<std::int64_t> now;

  std::optional<std::string> Variable(const std::string& name) override;
  int Open(const std::string& path, int flags, unsigned mode) override;
  int CreateTemporary(std::string& pathTemplate) override;
  long Read(int fd, char* buffer, std::size_t size) override;
  long Write(int fd, const char* bytes, std::size_t size) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int MakeDirectory(const std::string& path, unsigned mode) override;
  int RemoveDirectory(const std::string& path) override;
  int MakeLink(const std::string& target, const std::string& path) override;
  int Exchange(const std::string& first, const std::string& second) override;
  std::optional<std::string> HostAddress(const std::string& name) override;
  bool AddressHasName(const std::string& address) override;
  std::int64_t ClockNow() override;

 private:
  struct Fault {
    int error = 0;
    int after = 0;
  };
  // Counts the call; true (errno set) if this call is to fail.
  bool Fails(Operation operation);

  std::map<Operation, Fault> faults_;
  std::map<Operation, int> calls_;
};

}  // namespace zelto::env
