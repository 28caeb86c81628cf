// zelto-load-peak-rss: stands in for a CGI program and records the real program's peak memory.
//
// Installed in a CGI directory under the program's name (DIR/cgi-bin/ZeltoSrv.exe), it runs
// DIR/measured/ZeltoSrv.exe (same name, the sibling folder "measured" of its own folder) with its
// own arguments, environment, standard input and output, waits for it, and appends one line to
// DIR/measured/peak-rss.log:
//   <program name> <command word> <peak resident KiB (ru_maxrss of the child)> <exit status>
// The command word is QUERY_STRING up to its first '&' ("-" when empty). Each line is one write
// to a file opened for appending, so lines of programs running at the same time never mix.
// Exits with the program's exit status (126 when it cannot be started). It ignores SIGTERM
// itself (the program does not), so that the line is written even when the web server ends the
// process it started after a complete answer.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// The path of this program, resolved through /proc.
std::string OwnPath() {
  std::array<char, 4096> buffer{};
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

std::string CommandWord() {
  const char* query = std::getenv("QUERY_STRING");
  std::string word = query == nullptr ? "" : query;
  word = word.substr(0, word.find('&'));
  for (char& c : word) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') c = '_';
  }
  return word.empty() ? "-" : word.substr(0, 64);
}

}  // namespace

int main(int /*argc*/, char** argv) {
  const std::string self = OwnPath();
  const std::size_t slash = self.rfind('/');
  const std::size_t parent =
      slash == std::string::npos || slash == 0 ? std::string::npos : self.rfind('/', slash - 1);
  if (parent == std::string::npos) return 126;
  const std::string name = self.substr(slash + 1);
  const std::string measured = self.substr(0, parent) + "/measured/";
  const std::string program = measured + name;

  std::string programArgument = program;  // argv[0] of the real program: its own path
  argv[0] = programArgument.data();
  // A web server ends a CGI process that is still running once its answer is complete (an
  // answer with Content-Length); this stand-in outlives the program to log it, so it takes no
  // SIGTERM, and the program gets the default action back.
  std::signal(SIGTERM, SIG_IGN);
  posix_spawnattr_t attributes;
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigdefault(&attributes, &terminate);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return 126;
  // The answer ends when the program closes its output, as without the stand-in.
  close(STDIN_FILENO);
  close(STDOUT_FILENO);
  int status = 0;
  struct rusage usage {};
  pid_t waited = 0;
  do {
    waited = wait4(child, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) return 126;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  const std::string line = name + " " + CommandWord() + " " + std::to_string(usage.ru_maxrss) +
                           " " + std::to_string(code) + "\n";
  int log =
      open((measured + "peak-rss.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log >= 0) {
    ssize_t ignored = write(log, line.data(), line.size());
    (void)ignored;
    close(log);
  }
  return code;
}
