// Runs a built CGI program the way a web server does: a fresh process with only the CGI variables
// and the settings the server passes on (configuration file, ODBC configuration), the request body
// on standard input, and everything it writes on standard output collected. What it writes on
// standard error (the web server's error log) is collected too, and also copied to the test's own
// standard error, where sanitizer reports are looked for.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelto::testing {

struct CgiAnswer {
  int exitCode = -1;     // the program's exit code; -1 when it did not exit normally
  std::string header;    // the header block without the blank line that ends it
  std::string body;      // everything after the blank line
  std::string raw;       // the whole output
  std::string errorLog;  // everything written on standard error
};

// Runs `program` with `environment` (NAME=value entries, nothing inherited except the sanitizer
// settings of the test process) and `input` on standard input. With `killAfterSeconds` above 0 a
// program still running after that long is killed (exit code -1), as a web server's CGI time-out
// does: for programs that must not wait for what they may wait for without end.
CgiAnswer RunCgi(const std::string& program, const std::vector<std::string>& environment,
                 const std::string& input = "", int killAfterSeconds = 0);

}  // namespace zelto::testing
