#include "cgi/fastcgi_responder.h"

#include <fastcgi.h>
#include <fcgiapp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/listening_socket.h"

namespace zelto {
namespace {

// Names the request's environment takes from the process when the request does not carry them.
constexpr const char* kProcessSettings[] = {"ZELTO_CONFIG", "ODBCSYSINI", "ODBCINI", "TZ"};

// Bytes of a request body left unread by the answer that are still taken off the connection
// before it is closed, so that the web server is never cut off while it sends them; beyond this
// the connection is simply closed.
constexpr int kBodyLeftToDrain = 1 << 20;

// The environment variable that counts how often the process started afresh (in its own
// environment only; requests never see it).
constexpr const char kGeneration[] = "ZELTO_FASTCGI_GENERATION";
// How many processes serve the socket (1 when not set): more make this process their supervisor.
constexpr const char kWorkers[] = "ZELTO_FASTCGI_WORKERS";

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_tidyDue = 0;

void OnStop(int) { g_stop = 1; }
void OnAlarm(int) { g_tidyDue = 1; }

// Installs `handler` for `signal` without SA_RESTART, so that a wait for the next request ends.
void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

// The signals that end the process or wake it, held back while a request is being answered so
// that no system call of the answer (a database read) is interrupted by them.
sigset_t WakingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGALRM);
  return set;
}

// A request body as a ByteSource.
class FastCgiInput : public cgienv::ByteSource {
 public:
  explicit FastCgiInput(FCGX_Stream* stream) : stream_(stream) {}
  std::size_t Read(char* buffer, std::size_t limit) override {
    const int count = static_cast<int>(std::min<std::size_t>(limit, INT_MAX));
    if (count == 0) return 0;
    const int got = FCGX_GetStr(buffer, count, stream_);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

 private:
  FCGX_Stream* stream_;
};

void WriteAll(std::string_view bytes, FCGX_Stream* stream) {
  while (!bytes.empty()) {
    const int count = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    if (FCGX_PutStr(bytes.data(), count, stream) != count) return;  // the web server went away
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void PutError(void* stream, std::string_view bytes) {
  WriteAll(bytes, static_cast<FCGX_Stream*>(stream));
}

void DrainBody(FCGX_Stream* stream) {
  char buffer[8192];
  for (int left = kBodyLeftToDrain; left > 0;) {
    const int got = FCGX_GetStr(buffer, static_cast<int>(sizeof buffer), stream);
    if (got <= 0) return;
    left -= got;
  }
}

// While alive, the process's TZ is the request's (local time is converted by the C library, which
// reads the process environment); afterwards it is the process's own again.
class RequestTimeZone {
 public:
  explicit RequestTimeZone(const cgienv::Variables& variables) {
    if (const char* own = std::getenv("TZ")) own_ = own;
    auto it = variables.find("TZ");
    std::optional<std::string> wanted;
    if (it != variables.end()) wanted = it->second;
    changed_ = wanted != own_;
    if (!changed_) return;
    if (wanted) {
      ::setenv("TZ", wanted->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }
  ~RequestTimeZone() {
    if (!changed_) return;
    if (own_) {
      ::setenv("TZ", own_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }
  RequestTimeZone(const RequestTimeZone&) = delete;
  RequestTimeZone& operator=(const RequestTimeZone&) = delete;

 private:
  std::optional<std::string> own_;
  bool changed_ = false;
};

// One request on an accepted connection: answered exactly as a CGI process answers it.
void AnswerRequest(FCGX_Request& request, const RequestFunction& answer, KeptState& kept,
                   AdministratorSettings& settings) {
  if (request.role != FCGI_RESPONDER) {
    // Authorizer and filter roles are not this program's: the web server gets no answer.
    FCGX_SetExitStatus(1, request.out);
    return;
  }
  const cgienv::Variables variables = RequestVariables(request.envp);
  cgienv::ScopedEnvironment environment(variables);
  cgienv::ScopedErrorLog errorLog(&PutError, request.err);
  RequestTimeZone timeZone(variables);
  FastCgiInput input(request.in);
  const ProgramOutput output = answer(input);
  WriteAll(output.headerBlock, request.out);
  WriteAll(output.body, request.out);
  DrainBody(request.in);
  // The settings as this request saw them decide what is kept and for how long.
  settings = ReadAdministratorSettings();
  kept.RequestDone(settings);
}

// Executes the program again on the same socket, one generation on. Returns only on failure.
void StartAfresh(char** argv) {
  std::int64_t generation = 0;
  if (const char* text = std::getenv(kGeneration)) generation = std::strtoll(text, nullptr, 10);
  ::setenv(kGeneration, std::to_string(generation + 1).c_str(), 1);
  // Nothing but the standard descriptors (the socket is standard input) goes over.
  ::close_range(3, ~0U, 0);
  ::execv("/proc/self/exe", argv);
  cgienv::WriteErrorLog(std::string(argv[0]) +
                        ": could not start afresh: " + std::to_string(errno));
}

enum class LoopEnd { kStopped, kRecycle, kFailed };

LoopEnd ServeLoop(const RequestFunction& answer, KeptState& kept) {
  if (FCGX_Init() != 0) return LoopEnd::kFailed;
  FCGX_Request request;
  if (FCGX_InitRequest(&request, 0, FCGI_FAIL_ACCEPT_ON_INTR) != 0) return LoopEnd::kFailed;
  const sigset_t waking = WakingSignals();
  std::int64_t served = 0;
  LoopEnd end = LoopEnd::kStopped;
  while (g_stop == 0) {
    g_tidyDue = 0;
    const int wait = kept.SecondsUntilTidy();
    if (wait > 0) ::alarm(static_cast<unsigned>(wait));
    sigprocmask(SIG_UNBLOCK, &waking, nullptr);
    const int accepted = g_stop != 0 ? -EINTR : FCGX_Accept_r(&request);
    sigprocmask(SIG_BLOCK, &waking, nullptr);
    ::alarm(0);
    if (accepted < 0) {
      if (accepted != -EINTR) {
        end = LoopEnd::kFailed;
        break;
      }
      if (g_tidyDue != 0) kept.Tidy();
      continue;
    }
    AdministratorSettings settings;
    AnswerRequest(request, answer, kept, settings);
    FCGX_Finish_r(&request);
    ++served;
    if (settings.requestsPerProcess > 0 && served >= settings.requestsPerProcess) {
      end = LoopEnd::kRecycle;
      break;
    }
  }
  FCGX_Free(&request, 1);
  kept.Release();
  return end;
}

void SetUpSignals() {
  signal(SIGPIPE, SIG_IGN);  // a web server that went away is a failed write, not an end
  Catch(SIGTERM, OnStop);
  Catch(SIGINT, OnStop);
  Catch(SIGALRM, OnAlarm);
  const sigset_t waking = WakingSignals();
  sigprocmask(SIG_BLOCK, &waking, nullptr);
}

// Runs `workers` processes that each serve the socket, starting a new one whenever one ends
// (after its requests per process, or by a fault), until SIGTERM or SIGINT, which it passes on.
int Supervise(int workers, const RequestFunction& answer, KeptState& kept) {
  Catch(SIGTERM, OnStop);
  Catch(SIGINT, OnStop);
  std::vector<pid_t> children;
  auto start = [&]() {
    const pid_t child = ::fork();
    if (child == 0) {
      SetUpSignals();
      const LoopEnd end = ServeLoop(answer, kept);
      ::_exit(end == LoopEnd::kFailed ? 1 : 0);
    }
    if (child > 0) children.push_back(child);
    return child > 0;
  };
  while (g_stop == 0) {
    while (static_cast<int>(children.size()) < workers && g_stop == 0) {
      if (!start()) break;
    }
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0) {
      if (errno == EINTR) continue;
      if (children.empty()) ::sleep(1);  // none could be started: try again in a while
      continue;
    }
    children.erase(std::remove(children.begin(), children.end(), ended), children.end());
    // A worker that failed is started again only after a pause, so that a broken socket does
    // not turn into a busy loop.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ::sleep(1);
  }
  for (pid_t child : children) ::kill(child, SIGTERM);
  for (pid_t child : children) ::waitpid(child, nullptr, 0);
  return 0;
}

}  // namespace

cgienv::Variables RequestVariables(const char* const* requestVariables) {
  cgienv::Variables variables;
  for (const char* const* entry = requestVariables; entry != nullptr && *entry != nullptr;
       ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  for (const char* name : kProcessSettings) {
    if (variables.count(name) != 0) continue;
    if (const char* value = std::getenv(name)) variables.emplace(name, value);
  }
  return variables;
}

bool StartedForFastCgi() {
  // systemd's own way: the socket is descriptor 3, announced in LISTEN_PID and LISTEN_FDS.
  const char* pid = std::getenv("LISTEN_PID");
  const char* fds = std::getenv("LISTEN_FDS");
  if (pid != nullptr && fds != nullptr && std::strtol(pid, nullptr, 10) == ::getpid() &&
      std::string_view(fds) == "1" && platform::IsListeningSocket(3) &&
      ::dup2(3, STDIN_FILENO) == STDIN_FILENO) {
    ::close(3);
    for (const char* name : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"}) ::unsetenv(name);
  }
  return platform::IsListeningSocket(STDIN_FILENO);
}

int ServeFastCgi(char** argv, const RequestFunction& answer, KeptState& kept) {
  int workers = 1;
  if (const char* text = std::getenv(kWorkers)) workers = std::atoi(text);
  if (workers > 1) {
    // The workers' own processes neither supervise nor start afresh by executing: each simply
    // ends, and its supervisor starts a new one.
    ::unsetenv(kWorkers);
    return Supervise(std::min(workers, 256), answer, kept);
  }
  SetUpSignals();
  const LoopEnd end = ServeLoop(answer, kept);
  if (end == LoopEnd::kRecycle) StartAfresh(argv);
  return end == LoopEnd::kFailed ? 1 : 0;
}

}  // namespace zelto
