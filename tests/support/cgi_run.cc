/*
 * Joins a child process to the test by two pipes, moves input and output through one poll loop,
 * then reaps the child and splits its output into header and body. The loop ends at end of output,
 * at the deadline or on an error. If the pipes or the fork fail, the answer returns with its
 * defaults: exit code -1 and empty strings.
 */
#include "tests/support/cgi_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelto::testing {

CgiAnswer RunCgi(const std::string& program, const std::vector<std::string>& environment,
                 const std::string& input, int killAfterSeconds) {
  CgiAnswer answer;
  std::signal(SIGPIPE, SIG_IGN);  // a program that exits early must not end the test
  std::vector<std::string> env = environment;
  for (const char* inherited : {"LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(inherited))
      env.push_back(std::string(inherited) + "=" + value);
  }
  // These pointers lead into the strings of `env`, so `env` must not change from here until execve
  // has used them.
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string programCopy = program;
  char* argv[] = {programCopy.data(), nullptr};

  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return answer;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return answer;
  }
  // Standard error goes to a file of its own, read once the program has ended.
  std::FILE* errors = std::tmpfile();
  pid_t pid = fork();
  if (pid == 0) {
    // dup2 leaves descriptors 0 and 1 open across execve, while the original pipe ends close
    // there. A copy of toChild[1] left in the program would keep its standard input from ever
    // ending.
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    if (errors != nullptr) dup2(fileno(errors), 2);
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  // The parent's copy of fromChild[1] has to go, or read would never report the end of the output.
  close(toChild[0]);
  close(fromChild[1]);
  if (pid < 0) {
    close(toChild[1]);
    close(fromChild[0]);
    if (errors != nullptr) std::fclose(errors);
    return answer;
  }

  // Feed the body and read the answer together, so that neither side can block the other.
  std::size_t written = 0;
  bool inputOpen = true;
  if (input.empty()) {
    close(toChild[1]);
    inputOpen = false;
  }
  char buffer[65536];
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(killAfterSeconds);
  bool killed = false;
  for (;;) {
    int wait = -1;
    if (killAfterSeconds > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          giveUp - std::chrono::steady_clock::now());
      // A negative timeout makes poll wait forever, so a deadline already passed becomes 0. With 2
      // seconds allowed and 1.5 gone, `wait` is 500.
      wait = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }
    // poll ignores a negative descriptor, which switches the input slot off once the input is
    // closed.
    pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {inputOpen ? toChild[1] : -1, POLLOUT, 0}};
    const int ready = poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == input.size()) {
        close(toChild[1]);
        inputOpen = false;
      }
    }
    // The end of the output can arrive as POLLHUP without POLLIN; read then returns 0 and the loop
    // ends.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(fromChild[0], buffer, sizeof buffer);
      if (n > 0) {
        answer.raw.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  if (inputOpen) close(toChild[1]);
  close(fromChild[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  answer.exitCode = WIFEXITED(status) && !killed ? WEXITSTATUS(status) : -1;
  if (errors != nullptr) {
    std::rewind(errors);
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, errors)) > 0)
      answer.errorLog.append(buffer, n);
    std::fclose(errors);
    if (!answer.errorLog.empty())
      std::fwrite(answer.errorLog.data(), 1, answer.errorLog.size(), stderr);
  }
  // "A: b\n\nhi" gives header "A: b" and body "hi"; without a blank line everything counts as
  // header.
  std::size_t end = answer.raw.find("\n\n");
  if (end == std::string::npos) {
    answer.header = answer.raw;
  } else {
    answer.header = answer.raw.substr(0, end);
    answer.body = answer.raw.substr(end + 2);
  }
  return answer;
}

}  // namespace zelto::testing
