// Runs a built program the way spawn-fcgi, a web server's FastCGI module or systemd socket
// activation runs it: one long-lived process whose standard input is a listening Unix socket,
// with the environment given (nothing inherited but the sanitizer settings of the test process).
// Requests go to it over the FastCGI protocol, each on a connection of its own, with the CGI
// variables as the request's parameters and the body as its standard input; the answer comes
// back as the program wrote it on its FastCGI standard output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/cgi_run.h"

namespace zelto::testing {

class FastCgiProgram {
 public:
  // Starts `program` on a socket of its own below `socketDirectory`.
  FastCgiProgram(const std::string& program, const std::vector<std::string>& environment,
                 const std::string& socketDirectory);
  // Ends the process (SIGTERM, then SIGKILL after a while) unless Stop ended it.
  ~FastCgiProgram();
  FastCgiProgram(const FastCgiProgram&) = delete;
  FastCgiProgram& operator=(const FastCgiProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& socketPath() const { return socketPath_; }

  // One request: `variables` (NAME=value) as its parameters, `body` as its standard input.
  // exitCode is the application status of the request's end record, -1 when the connection ended
  // without one; header and body split the standard output as RunCgi does; errorLog is what the
  // request wrote on its FastCGI error stream.
  CgiAnswer Ask(const std::vector<std::string>& variables, const std::string& body = "") const;
  // Everything the program wrote on FastCGI standard error during the last Ask.
  const std::string& lastErrors() const { return errors_; }

  // Sends SIGTERM and waits: the process's exit status, -1 when it did not exit normally.
  int Stop();

 private:
  std::string socketPath_;
  pid_t pid_ = -1;
  mutable std::string errors_;
};

// The resident memory of a process in KiB (VmRSS), or -1.
long ResidentKib(pid_t pid);

}  // namespace zelto::testing
