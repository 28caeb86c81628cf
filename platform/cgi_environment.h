// The CGI program's view of its process: environment variables, standard input and standard
// output. Everything above this layer reads the CGI variables through `GetEnvironment`, so a test
// can install a table of variables instead of the real environment; the body comes through a
// `ByteSource`, so a test can hand in a string instead of standard input.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::cgienv {

using Variables = std::map<std::string, std::string>;

// The value of an environment variable, or nothing if it is not set. Reads the table installed by
// a live `ScopedEnvironment` when there is one, else the environment seam (platform/environment.h).
std::optional<std::string> GetEnvironment(std::string_view name);

// Every variable as a "NAME=value" string, in the process environment's order (or the installed
// table's name order).
std::vector<std::string> EnvironmentStrings();

// While alive, `GetEnvironment` answers from `variables` alone (a name not in the table is not
// set). Scopes nest; the innermost one wins. Single-threaded use only (as a CGI process is).
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(Variables variables);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  Variables variables_;
  const ScopedEnvironment* outer_;
  friend std::optional<std::string> GetEnvironment(std::string_view name);
  friend std::vector<std::string> EnvironmentStrings();
};

// A source of request-body bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most `limit` bytes into `buffer`. Returns the count read; 0 means end of input (or
  // a read error, which the intake treats the same way). Never reads more than `limit` bytes from
  // the underlying input, so nothing past the bytes asked for is consumed.
  virtual std::size_t Read(char* buffer, std::size_t limit) = 0;
};

// Standard input, read without any user-space buffering (plain read(2) calls).
class StandardInput : public ByteSource {
 public:
  std::size_t Read(char* buffer, std::size_t limit) override;
};

// A fixed text, for tests; optionally delivers at most `chunk` bytes per call.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::size_t chunk = 0)
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t limit) override;
  // How many bytes have been taken so far.
  std::size_t consumed() const { return position_; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

// Writes all bytes to standard output with raw write(2) calls (no translation, no buffering),
// retrying after interruptions and short writes. False if the output failed.
bool WriteStandardOutput(std::string_view bytes);

// Writes `line` and a line feed to standard error, which the web server keeps in its error log:
// the detail of a failure whose page says less. Control characters (line feeds included) are
// written as '?', so that one call is one line whatever a file or a visitor put into it. Never
// fails visibly.
void WriteErrorLog(std::string_view line);

// While alive, WriteErrorLog hands each line (line feed included) to `sink` instead of writing it
// to standard error: a FastCGI request's error stream, which the web server logs as it logs a CGI
// program's standard error. Scopes nest; single-threaded use only.
class ScopedErrorLog {
 public:
  using Sink = void (*)(void* context, std::string_view bytes);
  ScopedErrorLog(Sink sink, void* context);
  ~ScopedErrorLog();
  ScopedErrorLog(const ScopedErrorLog&) = delete;
  ScopedErrorLog& operator=(const ScopedErrorLog&) = delete;

 private:
  Sink sink_;
  void* context_;
  const ScopedErrorLog* outer_;
  friend void WriteErrorLog(std::string_view line);
};

}  // namespace zelto::cgienv
