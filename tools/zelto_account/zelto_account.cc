/*
 * Sets one publisher account in a configuration file from the command line. RunZeltoAccount checks
 * the arguments and the name before it asks for a password, so a usage error reads no input.
 * ReadPassword then takes one line from a pipe or file, or two hidden ones from a terminal, and
 * the password is hashed before the file is touched. The new text is worked out inside the locked
 * rewrite, so a refusal before that step leaves the file as it was.
 */
#include "tools/zelto_account/zelto_account.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <ostream>

#include "cgi/info_pages.h"
#include "platform/cgi_environment.h"
#include "platform/config_store.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/locked_rewrite.h"
#include "publisher/password_hash.h"
#include "tools/zelto_account/account_file.h"

namespace zelto {
namespace {

constexpr char kUsage[] =
    "usage: zelto-account [--config FILE] NAME\n"
    "       zelto-account --help | --version\n"
    "Adds or changes the publisher account NAME in the [Publishers] section of the server's\n"
    "configuration file (FILE, else ZELTO_CONFIG, else /etc/zelto/zelto.conf): the password is\n"
    "read from standard input (asked twice on a terminal) and only its hash is stored.\n";

// One line from `input` without its line end; nothing at the end of input before any byte.
std::optional<std::string> ReadLine(int input) {
  // Reads a byte at a time so that nothing past the line end is consumed. An empty line gives an
  // empty text, while the end of input gives nothing; a read error counts as the end.
  std::string line;
  char c;
  for (;;) {
    ssize_t got = ::read(input, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (c == '\n') return line;
    line.push_back(c);
  }
  if (line.empty()) return std::nullopt;
  return line;
}

// Reads a line from a terminal with echo turned off, after `prompt` on standard error.
std::optional<std::string> ReadHidden(int input, const char* prompt, std::ostream& err) {
  err << prompt << std::flush;
  termios saved{};
  bool restore = ::tcgetattr(input, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // With echo off, ECHONL still shows the line end, so the next message starts on a new line.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(input, TCSAFLUSH, &quiet);
  }
  std::optional<std::string> line = ReadLine(input);
  if (restore) ::tcsetattr(input, TCSAFLUSH, &saved);
  return line;
}

std::optional<std::string> ReadPassword(int input, std::ostream& err) {
  if (!::isatty(input)) {
    std::optional<std::string> line = ReadLine(input);
    // Input with CRLF line ends would otherwise leave the carriage return in the password.
    if (line && !line->empty() && line->back() == '\r') line->pop_back();
    return line;
  }
  std::optional<std::string> first = ReadHidden(input, "Password: ", err);
  if (!first) return std::nullopt;
  std::optional<std::string> again = ReadHidden(input, "Password again: ", err);
  // Input that ends at the second prompt also counts as a difference, as an empty optional is
  // unequal to a password.
  if (again != first) {
    err << "zelto-account: the passwords differ\n";
    return std::nullopt;
  }
  return first;
}

}  // namespace

int RunZeltoAccount(const std::vector<std::string>& args, int input, std::ostream& out,
                    std::ostream& err) {
  std::optional<std::string> config;
  std::optional<std::string> name;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config" && i + 1 < args.size()) {
      config = args[++i];
    } else if (args[i] == "-h" || args[i] == "--help") {
      out << kUsage;
      return 0;
    } else if (args[i] == "-V" || args[i] == "--version") {
      out << "zelto-account " << kZeltoVersion << "\n";
      return 0;
    } else if (!name && !args[i].starts_with("-")) {
      name = args[i];
    } else {
      err << kUsage;
      return 2;
    }
  }
  if (!name) {
    err << kUsage;
    return 2;
  }
  if (!IsValidAccountName(*name)) {
    err << "zelto-account: an account name is 1 to 64 letters, digits, '.', '_' and '-'\n";
    return 2;
  }
  std::string path = config.value_or(
      cgienv::GetEnvironment("ZELTO_CONFIG").value_or(std::string(config::kDefaultConfigPath)));
  // The rewrite ends in a rename, which on a symbolic link would replace the link and not the file
  // it points to. A path that does not resolve is kept as given, so a new file can still be made.
  if (std::optional<std::string> resolved = fs::CanonicalPath(path)) path = *resolved;

  std::optional<std::string> password = ReadPassword(input, err);
  if (!password || password->empty()) {
    err << "zelto-account: no password given\n";
    return 1;
  }
  // Publisher requests carry values as sent: '&' would end the value and '+' arrives as a space.
  if (password->find_first_of("&+") != std::string::npos) {
    err << "zelto-account: a password cannot hold '&' or '+'\n";
    return 1;
  }
  std::optional<std::string> hash = HashPassword(*password);
  if (!hash) {
    err << "zelto-account: the password could not be hashed\n";
    return 1;
  }
  // A missing path passes, since the rewrite can create the file; something there that is not a
  // file, such as a directory, is refused.
  if (::access(path.c_str(), F_OK) == 0 && !fs::FileExists(path)) {
    err << "zelto-account: " << path << " is not a file\n";
    return 1;
  }
  // The file is changed under its lock and replaced whole, its mode and owner kept; a new one
  // is readable by its owner and group only.
  if (!fs::RewriteFileLocked(path, fs::kPrivateFileMode, [&](std::string_view current) {
        return SetAccountLine(current, *name, *hash);
      })) {
    err << "zelto-account: cannot write " << path << "\n";
    return 1;
  }
  out << "zelto-account: account " << *name << " written to " << path << "\n";
  return 0;
}

}  // namespace zelto
