/*
 * Starts a program on a listening Unix socket and speaks the web server's side of FastCGI to it.
 * The constructor binds and listens before it forks, so connections can queue while the program is
 * still starting. Ask builds a whole request in memory through AppendRecord and AppendLength, then
 * sends it while it reads records back until the end record. Stop ends and reaps the process, and
 * the destructor calls it if a process is still held. A pid_ that is not positive means there is
 * no process to signal or wait for.
 */
#include "tests/support/fastcgi_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zelto::testing {
namespace {

// Record types and the responder role of the FastCGI protocol.
constexpr unsigned char kBeginRequest = 1;
constexpr unsigned char kEndRequest = 3;
constexpr unsigned char kParams = 4;
constexpr unsigned char kStdin = 5;
constexpr unsigned char kStdout = 6;
constexpr unsigned char kStderr = 7;
// Each connection carries a single request, so one fixed id is enough.
constexpr int kRequestId = 1;

// Splits content into records of at most 65535 bytes, the most the two length bytes can hold, and
// pads each to a multiple of 8. 70000 bytes become records of 65535 and 4465 bytes with 1 and 7
// bytes of padding. The loop body runs once even for empty content, because an empty record is
// what ends a stream.
void AppendRecord(std::string& out, unsigned char type, std::string_view content) {
  do {
    const std::size_t length = std::min<std::size_t>(content.size(), 65535);
    const std::size_t padding = (8 - length % 8) % 8;
    const unsigned char header[8] = {1,
                                     type,
                                     0,
                                     kRequestId,
                                     static_cast<unsigned char>(length >> 8),
                                     static_cast<unsigned char>(length & 0xff),
                                     static_cast<unsigned char>(padding),
                                     0};
    out.append(reinterpret_cast<const char*>(header), sizeof header);
    out.append(content.substr(0, length));
    out.append(padding, '\0');
    content.remove_prefix(length);
  } while (!content.empty());
}

// Lengths below 128 take one byte; longer ones take four, high byte first, with the top bit set as
// the mark. 300 becomes 0x80, 0, 1, 44.
void AppendLength(std::string& out, std::size_t length) {
  if (length < 128) {
    out += static_cast<char>(length);
    return;
  }
  out += static_cast<char>(0x80 | ((length >> 24) & 0x7f));
  out += static_cast<char>((length >> 16) & 0xff);
  out += static_cast<char>((length >> 8) & 0xff);
  out += static_cast<char>(length & 0xff);
}

// A read may return fewer bytes than asked for, so this loops until `count` have come; false means
// the stream ended or failed first.
bool ReadExactly(int fd, char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Checks every 10 ms, 100 times per second allowed. -2 means still running, which Stop must tell
// apart from -1, an abnormal end or a failed waitpid.
int WaitFor(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0) return -1;
    ::usleep(10000);
  }
  return -2;
}

}  // namespace

FastCgiProgram::FastCgiProgram(const std::string& program,
                               const std::vector<std::string>& environment,
                               const std::string& socketDirectory) {
  static int counter = 0;
  // The process id separates test processes that share a directory, the counter separates programs
  // within one process.
  socketPath_ = socketDirectory + "/fcgi-" + std::to_string(::getpid()) + "-" +
                std::to_string(++counter) + ".sock";
  ::unlink(socketPath_.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // `>=` keeps room for the terminating zero that strcpy writes after the path.
  if (socketPath_.size() >= sizeof address.sun_path) {
    ::close(listener);
    return;
  }
  std::strcpy(address.sun_path, socketPath_.c_str());
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0) {
    ::close(listener);
    return;
  }
  std::vector<std::string> env = environment;
  for (const char* inherited : {"LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(inherited)) {
      env.push_back(std::string(inherited) + "=" + value);
    }
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string programCopy = program;
  char* argv[] = {programCopy.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(listener, 0);
    // Answers travel over the socket, so plain standard output is discarded. Standard error stays
    // the test's own.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    ::close_range(3, ~0U, 0);
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(listener);
  // A positive value only shows that fork worked; a failed execve appears as the child's exit
  // status 127.
  pid_ = pid;
}

FastCgiProgram::~FastCgiProgram() {
  if (pid_ <= 0) return;
  Stop();
  ::unlink(socketPath_.c_str());
}

int FastCgiProgram::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int code = WaitFor(pid_, 20);
  if (code == -2) {
    ::kill(pid_, SIGKILL);
    code = WaitFor(pid_, 20);
  }
  // The process id may be reused once the child is reaped, so forgetting it keeps a second Stop
  // from signalling a stranger.
  pid_ = -1;
  return code;
}

CgiAnswer FastCgiProgram::Ask(const std::vector<std::string>& variables,
                              const std::string& body) const {
  CgiAnswer answer;
  // lastErrors covers one request only, even when this one fails to connect.
  errors_.clear();
  std::signal(SIGPIPE, SIG_IGN);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return answer;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath_.c_str());
  bool connected = false;
  // 500 tries with 10 ms pauses give up after about five seconds, with exit code -1.
  for (int attempt = 0; attempt < 500 && !connected; ++attempt) {
    connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected) ::usleep(10000);  // the program is still starting
  }
  if (!connected) {
    ::close(fd);
    return answer;
  }
  std::string request;
  const char begin[8] = {0, 1, 0, 0, 0, 0, 0, 0};  // the responder role, connection not kept
  AppendRecord(request, kBeginRequest, std::string_view(begin, sizeof begin));
  std::string params;
  for (const std::string& variable : variables) {
    // Only the first '=' separates: "A=b=c" gives name "A" and value "b=c". An entry without '='
    // becomes a name with an empty value.
    const std::size_t equals = variable.find('=');
    const std::string name = variable.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : variable.substr(equals + 1);
    AppendLength(params, name.size());
    AppendLength(params, value.size());
    params += name;
    params += value;
  }
  // Empty parameters are skipped here because AppendRecord would write an empty record, and the
  // next line already writes the one that ends the stream. The body below follows the same rule.
  if (!params.empty()) AppendRecord(request, kParams, params);
  AppendRecord(request, kParams, "");
  if (!body.empty()) AppendRecord(request, kStdin, body);
  AppendRecord(request, kStdin, "");

  // Send and read together: an answer may come before the whole body has gone.
  std::size_t sent = 0;
  std::string received;
  bool ended = false;
  while (!ended) {
    // POLLOUT is requested only while bytes remain; an idle socket is nearly always writable, and
    // the loop would spin.
    pollfd poll_fd{fd, static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
    if (::poll(&poll_fd, 1, 120000) <= 0) break;
    if ((poll_fd.revents & POLLOUT) != 0) {
      const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else {
        sent = request.size();  // the program stopped reading: the answer may still come
      }
    }
    // With nothing to read yet, ReadExactly would block while part of the request may still be
    // unsent.
    if ((poll_fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char header[8];
    if (!ReadExactly(fd, header, sizeof header)) break;
    // The length is stored high byte first: bytes 1 and 44 make 300. Padding must be read too, or
    // the next header would start in the wrong place.
    const std::size_t length =
        (static_cast<unsigned char>(header[4]) << 8) | static_cast<unsigned char>(header[5]);
    const std::size_t padding = static_cast<unsigned char>(header[6]);
    std::string content(length + padding, '\0');
    if (!ReadExactly(fd, content.data(), content.size())) break;
    content.resize(length);
    const auto type = static_cast<unsigned char>(header[1]);
    if (type == kStdout) {
      answer.raw += content;
    } else if (type == kStderr) {
      errors_ += content;
    } else if (type == kEndRequest && content.size() >= 5) {
      // The first four bytes hold the application status, high byte first: 0, 0, 0, 3 gives 3.
      answer.exitCode = (static_cast<unsigned char>(content[0]) << 24) |
                        (static_cast<unsigned char>(content[1]) << 16) |
                        (static_cast<unsigned char>(content[2]) << 8) |
                        static_cast<unsigned char>(content[3]);
      ended = true;
    }
  }
  ::close(fd);
  answer.errorLog = errors_;
  const std::size_t end = answer.raw.find("\n\n");
  if (end == std::string::npos) {
    answer.header = answer.raw;
  } else {
    answer.header = answer.raw.substr(0, end);
    answer.body = answer.raw.substr(end + 2);
  }
  return answer;
}

// Finds the line starting with "VmRSS:" and reads the number after those six characters; "VmRSS:
// 1234 kB" gives 1234. A process that no longer exists has no status file, so the result is -1.
long ResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      std::istringstream fields(line.substr(6));
      long kib = -1;
      fields >> kib;
      return kib;
    }
  }
  return -1;
}

}  // namespace zelto::testing
